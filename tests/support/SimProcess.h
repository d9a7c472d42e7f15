#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "ChildProcess.h"

namespace kx72::test {

// Runs kx72sim on a pseudo-terminal for a test and stops it by its own process id.
class SimProcess {
public:
    // args: the options after --link and --log (for instance {"--baud", "9600"}). link: where
    // the link goes (empty: a folder of its own), so that a module can be replaced by another
    // at the same place, as an adapter re-plugged.
    explicit SimProcess(std::vector<std::string> args = {}, std::string link = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the sim and waits (up to 10 s) until its link exists. False with *error set
    // when it could not be started.
    bool start(std::string* error = nullptr);
    // SIGTERM, then waits for the process; harmless when not running.
    void stop();

    const std::string& link() const { return link_; }
    const std::string& logPath() const { return log_; }
    // The sim's process id while it runs, else -1.
    pid_t pid() const;
    bool running() const;
    // The lines of --log written so far.
    std::vector<std::string> logLines() const;
    // What the sim printed (stdout and stderr) so far.
    std::string output() const;

    static std::string executable();

private:
    std::vector<std::string> args_;
    std::string dir_, link_, log_, out_;
    bool ownLink_ = true;
    // Mutable: asking whether the sim still runs reaps it once it has ended.
    mutable ChildProcess child_;
};

}  // namespace kx72::test
