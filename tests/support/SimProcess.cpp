#include "SimProcess.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef KX72SIM_PATH
#define KX72SIM_PATH "kx72sim"
#endif

namespace kx72::test {

SimProcess::SimProcess(std::vector<std::string> args) : args_(std::move(args)) {}

SimProcess::~SimProcess() {
    stop();
    if (!dir_.empty()) {
        ::unlink(log_.c_str());
        ::unlink(out_.c_str());
        ::unlink(link_.c_str());
        ::rmdir(dir_.c_str());
    }
}

std::string SimProcess::executable() {
    if (const char* p = std::getenv("KX72SIM")) return p;
    return KX72SIM_PATH;
}

bool SimProcess::start(std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    char tmpl[] = "/tmp/kx72sim-test-XXXXXX";
    if (!::mkdtemp(tmpl)) return fail("mkdtemp failed");
    dir_ = tmpl;
    link_ = dir_ + "/ttySIM";
    log_ = dir_ + "/frames.log";
    out_ = dir_ + "/output.txt";

    std::vector<std::string> argv_s = {executable(), "--link", link_, "--log", log_};
    argv_s.insert(argv_s.end(), args_.begin(), args_.end());
    std::vector<char*> argv;
    for (auto& s : argv_s) argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) return fail("fork failed");
    if (pid_ == 0) {
        FILE* f = std::freopen(out_.c_str(), "w", stdout);
        (void)f;
        ::dup2(::fileno(stdout), 2);
        ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    // Wait on the condition (the link exists), with a generous limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat st {};
    while (std::chrono::steady_clock::now() < deadline) {
        if (::lstat(link_.c_str(), &st) == 0) return true;
        if (!running()) return fail("kx72sim exited: " + output());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop();
    return fail("kx72sim did not create its link in time: " + output());
}

bool SimProcess::running() const {
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        const_cast<SimProcess*>(this)->pid_ = -1;
        return false;
    }
    return r == 0;
}

void SimProcess::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
}

std::vector<std::string> SimProcess::logLines() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string SimProcess::output() const {
    std::ifstream in(out_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace kx72::test
