/*
 * Drives one end of a serial line through a single non-blocking descriptor, taken by open() and
 * given back by close() or the destructor. Incoming bytes are gathered by polling against one time
 * limit per call, and receive() joins the pieces that receivePieces() collected. Waiting for a
 * hangup reads from the same descriptor, so bytes arriving meanwhile are gone for later receives.
 */
#include "TestLine.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "LineRate.h"

namespace kx72::test {

namespace {
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}
}  // namespace

TestLine::~TestLine() {
    close();
}

bool TestLine::open(const std::string& path, speed_t speed, std::string* error) {
    close();
    // O_NOCTTY keeps the line from becoming the process's controlling terminal; with O_NONBLOCK,
    // waiting is left to poll() and its timeout.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        return false;
    }
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) {
        if (error)
            *error = std::string("tcgetattr: ") + std::strerror(errno);
        return false;
    }
    t.c_iflag = 0;
    t.c_oflag = 0;
    t.c_lflag = 0;
    // Leaving out PARENB and CSTOPB gives no parity and one stop bit; CLOCAL ignores the modem
    // control lines.
    t.c_cflag = CS8 | CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
        if (error)
            *error = std::string("tcsetattr: ") + std::strerror(errno);
        return false;
    }
    return true;
}

void TestLine::close() {
    if (fd_ >= 0)
        ::close(fd_);
    // Makes a repeated close harmless, as when the destructor follows an explicit one.
    fd_ = -1;
}

bool TestLine::setSpeed(speed_t speed) {
    termios t{};
    if (::tcgetattr(fd_, &t) != 0)
        return false;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    return ::tcsetattr(fd_, TCSANOW, &t) == 0;
}

bool TestLine::setRate(std::int32_t rate) {
    return sim::SetLineRate(fd_, rate);
}

bool TestLine::send(const ByteArray& bytes) {
    // A short write is reported as failure, though part of the bytes has then gone out.
    return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::vector<TestLine::Piece> TestLine::receivePieces(std::size_t count, int limitMs) {
    std::vector<Piece> pieces;
    std::size_t got = 0;
    const auto t0 = Clock::now();
    while (got < count) {
        // The limit covers the whole call, not each wait: with limitMs 100 and 40.7 ms gone, 60
        // remain.
        const int left = limitMs - static_cast<int>(MsSince(t0));
        if (left <= 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0 || !(p.revents & POLLIN))
            break;
        std::uint8_t buf[256];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0)
            break;
        pieces.push_back({MsSince(t0), ByteArray(buf, buf + n)});
        // May pass count, since a read takes up to 256 bytes: asked for 10 with 12 waiting, all 12
        // are returned.
        got += static_cast<std::size_t>(n);
    }
    return pieces;
}

ByteArray TestLine::receive(std::size_t count, int limitMs) {
    ByteArray all;
    for (const auto& p : receivePieces(count, limitMs)) {
        all.insert(all.end(), p.bytes.begin(), p.bytes.end());
    }
    return all;
}

bool TestLine::waitForHangup(int limitMs) {
    const auto t0 = Clock::now();
    for (;;) {
        const int left = limitMs - static_cast<int>(MsSince(t0));
        if (left <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0)
            return false;
        if (p.revents & (POLLHUP | POLLERR))
            return true;
        // Pending input is read and dropped; left unread, it would make each poll return at once.
        std::uint8_t buf[256];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return true;
    }
}

}  // namespace kx72::test
