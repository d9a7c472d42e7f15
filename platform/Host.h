#pragma once
#include "Dialogs.h"
#include "Runtime.h"
#include "Shell.h"

namespace kx72 {

// The runtime with the desktop's message boxes and shell: production uses Qt (QtHost), tests
// use virtual time.
class Host : public Runtime {
public:
    virtual Dialogs& dialogs() = 0;
    virtual Shell& shell() = 0;
};

}  // namespace kx72
