/*
 * Reads and sets the bit rate of an open terminal descriptor. On Linux termios2 carries the rate
 * as a plain number; elsewhere only the rates in kSpeedCodes can be read or set. Both readers give
 * 0 when the call fails or the two directions run at different speeds.
 */
#include "LineRate.h"

#include <sys/ioctl.h>
#if defined(__linux__)
#include <asm/termbits.h>
#else
#include <termios.h>
#endif

namespace kx72::sim {

namespace {

struct SpeedCode {
    speed_t code;
    std::int32_t rate;
};
const SpeedCode kSpeedCodes[] = {
    {B50, 50},       {B75, 75},         {B110, 110},      {B134, 134},     {B150, 150},
    {B200, 200},     {B300, 300},       {B600, 600},      {B1200, 1200},   {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},    {B19200, 19200}, {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};

bool CodeOfRate(std::int32_t rate, speed_t* code) {
    for (const auto& s : kSpeedCodes) {
        if (s.rate == rate) {
            *code = s.code;
            return true;
        }
    }
    return false;
}

}  // namespace

#if defined(__linux__)

std::int32_t ReadLineRate(int fd) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    // The kernel keeps both speeds as numbers, whatever way they were set; an input speed of
    // 0 means "as the output".
    if (t.c_ispeed != 0 && t.c_ispeed != t.c_ospeed)
        return 0;
    return static_cast<std::int32_t>(t.c_ospeed);
}

bool SetLineRate(int fd, std::int32_t rate) {
    if (rate <= 0)
        return false;
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return false;
    // Both speed fields are cleared first, since bits left over would mix with the code or'ed in
    // below; an input code of 0 follows the output.
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    // A classic code where there is one, so that a reader with cfgetospeed() sees it too.
    speed_t code = 0;
    // 9600 goes in as B9600; 250000 has no code, so BOTHER tells the kernel to take the number
    // from c_ospeed.
    t.c_cflag |= CodeOfRate(rate, &code) ? code : BOTHER;
    t.c_ispeed = t.c_ospeed = static_cast<speed_t>(rate);
    if (::ioctl(fd, TCSETS2, &t) != 0)
        return false;
    // A driver may settle on another rate although the call succeeded, so the rate is read back.
    return ReadLineRate(fd) == rate;
}

#else

std::int32_t ReadLineRate(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return 0;
    const speed_t out = ::cfgetospeed(&t);
    const speed_t in = ::cfgetispeed(&t);
    // An input speed of B0 stands for the output speed, so it is no mismatch.
    if (in != out && in != B0)
        return 0;
    for (const auto& s : kSpeedCodes) {
        if (s.code == out)
            return s.rate;
    }
    return 0;
}

bool SetLineRate(int fd, std::int32_t rate) {
    speed_t code = 0;
    termios t{};
    if (!CodeOfRate(rate, &code) || ::tcgetattr(fd, &t) != 0)
        return false;
    ::cfsetispeed(&t, code);
    ::cfsetospeed(&t, code);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

#endif

}  // namespace kx72::sim
