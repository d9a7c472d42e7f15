#pragma once
// The measurements of kx72ctl's long work, each against kx72sim on a pseudo-terminal with
// kx72ctl as a whole process: a trim against a module that warms up, and a series of modules
// put on one after the other at the same place. Both print their tables and return 0, or
// non-zero when the work could not be measured as meant.

#include <QString>
#include <string>

namespace kx72::bench {

// runs trims, each against a fresh kx72sim (its drift starts at its start).
int TrimPart(const std::string& ctl, int runs, const QString& tempDir);

// One series of three modules.
int SeriesPart(const std::string& ctl, const QString& tempDir);

}  // namespace kx72::bench
