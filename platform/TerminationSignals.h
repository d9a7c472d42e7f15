#pragma once
#include <cstdint>
#include <functional>

namespace kx72 {

// SIGTERM, SIGINT and SIGHUP are handed to a handler in the event loop, as an event like any
// other (the signal handler itself only writes to a pipe). Needs a QCoreApplication.
//
// The handler called is the newest TerminationSignalScope still alive, else the program's own
// handler of OnTerminationSignals. A signal is handed on when the event loop reads it, so one
// that came while a scope lived but is read after the scope went goes to the handler in place
// then: a handler is never called once its scope has gone.

// The program's own handler, for the program's whole life: it may refer only to what lives as
// long as the program. A later call replaces it.
void OnTerminationSignals(std::function<void(int signal)> handler);

// A handler for as long as this object lives; it may refer to what lives as long as the scope.
// When the scope goes, the handler before it is in place again, and once no handler is left
// the signals have the actions they had before the first one came.
class TerminationSignalScope {
public:
    explicit TerminationSignalScope(std::function<void(int signal)> handler);
    ~TerminationSignalScope();
    TerminationSignalScope(const TerminationSignalScope&) = delete;
    TerminationSignalScope& operator=(const TerminationSignalScope&) = delete;

private:
    std::uint64_t id_;
};

}  // namespace kx72
