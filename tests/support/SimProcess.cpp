/*
 * Runs the executable as a child process in a fresh temporary folder and takes the appearance of
 * its link as the sign that it is ready. The folder holds the frame log and the captured output,
 * and the link too unless the caller named one. Once that folder exists, a second start() is
 * refused, even after stop(). Log and output can still be read after stop(), until the destructor
 * deletes them.
 */
#include "SimProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#ifndef KX72SIM_PATH
#define KX72SIM_PATH "kx72sim"
#endif

namespace kx72::test {

// ownLink_ must read the member link_, as the parameter has been moved from by then; this relies
// on link_ being declared before ownLink_.
SimProcess::SimProcess(std::vector<std::string> args, std::string link)
    : args_(std::move(args)), link_(std::move(link)), ownLink_(link_.empty()) {}

SimProcess::~SimProcess() {
    // The process is stopped before its files go, and the files before the folder, since rmdir
    // removes only an empty folder.
    stop();
    if (!dir_.empty()) {
        ::unlink(log_.c_str());
        ::unlink(out_.c_str());
        if (ownLink_)
            ::unlink(link_.c_str());
        ::rmdir(dir_.c_str());
    }
}

std::string SimProcess::executable() {
    if (const char* p = std::getenv("KX72SIM"))
        return p;
    return KX72SIM_PATH;
}

bool SimProcess::start(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!dir_.empty())
        return fail("kx72sim was already started");
    char tmpl[] = "/tmp/kx72sim-test-XXXXXX";
    if (!::mkdtemp(tmpl))
        return fail("mkdtemp failed");
    dir_ = tmpl;
    if (ownLink_)
        link_ = dir_ + "/ttySIM";
    log_ = dir_ + "/frames.log";
    // A file, not a pipe: a sim that runs for half an hour beside a benchmark, its output
    // unread, can never block on it, and the output is there after the sim has gone.
    out_ = dir_ + "/output.txt";

    std::vector<std::string> argv = {executable(), "--link", link_, "--log", log_};
    argv.insert(argv.end(), args_.begin(), args_.end());
    if (!child_.start(argv, out_))
        return fail("kx72sim could not be started");
    // Wait on the condition (the link exists), with a generous limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat st {};
    while (std::chrono::steady_clock::now() < deadline) {
        // lstat looks at the link itself, so what it points to plays no part.
        if (::lstat(link_.c_str(), &st) == 0)
            return true;
        // An early exit ends the wait at once and reports what was printed, instead of using up
        // the 10 seconds.
        if (!running())
            return fail("kx72sim exited: " + output());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop();
    return fail("kx72sim did not create its link in time: " + output());
}

pid_t SimProcess::pid() const {
    return running() ? child_.pid() : -1;
}

bool SimProcess::running() const {
    return child_.running();
}

void SimProcess::stop() {
    child_.terminate(10000);
}

std::vector<std::string> SimProcess::logLines() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string SimProcess::output() const {
    return child_.output();
}

}  // namespace kx72::test
