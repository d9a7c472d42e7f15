#pragma once
// The speed of a terminal line in bit/s, read and set as a number. Apart from the module's
// logic because on Linux it goes through the kernel's termios2, whose header cannot be mixed
// with <termios.h>: that is what lets a pseudo-terminal carry 56000 bit/s, a rate the classic
// speed codes lack.

#include <cstdint>

namespace kx72::sim {

// The rate the line is set to; 0 when it cannot be read or input and output differ.
std::int32_t ReadLineRate(int fd);
// Sets both directions to rate; false when the line refuses it.
bool SetLineRate(int fd, std::int32_t rate);

}  // namespace kx72::sim
