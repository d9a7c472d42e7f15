#pragma once
#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FrameCodec.h"

namespace kx72::test {

// The tool's side of the simulated line, in plain POSIX: a raw 8N1 terminal at a rate.
class TestLine {
public:
    TestLine() = default;
    ~TestLine();
    TestLine(const TestLine&) = delete;
    TestLine& operator=(const TestLine&) = delete;

    bool open(const std::string& path, speed_t speed, std::string* error = nullptr);
    void close();
    bool setSpeed(speed_t speed);
    // Any rate in bit/s, as the port library sets one the classic speed codes lack.
    bool setRate(std::int32_t rate);
    bool send(const ByteArray& bytes);

    struct Piece {
        double atMs;  // when it was read, from the call
        ByteArray bytes;
    };
    // Reads until `count` bytes have come or limitMs passed; the pieces as they were read.
    std::vector<Piece> receivePieces(std::size_t count, int limitMs);
    ByteArray receive(std::size_t count, int limitMs);
    // Waits up to limitMs for the other side to go away: true on end of file or an error
    // (as when an adapter is pulled out).
    bool waitForHangup(int limitMs);

    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

}  // namespace kx72::test
