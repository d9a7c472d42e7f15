#pragma once
// The simulated module's registers and answers (kx72_simcore) behind a port of the scripted
// library, on virtual time: a request's reply starts after the request's line time and the
// module's reply delay, and comes in bursts of 16 bytes, each when its last byte would be in
// at the line's rate, as a USB adapter delivers them.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "FakeSerialLibrary.h"
#include "SimModule.h"

namespace kx72::test {

class SimulatedModule {
public:
    SimulatedModule(FakeSerialLibrary& library, VirtualTime& time, int port,
                    sim::ModuleState initial = {}, sim::Faults faults = {});

    sim::SimModule& module() { return module_; }
    const sim::ModuleState& state() const { return module_.state(); }

    std::uint64_t replyDelayMs = 10;
    // Off the line: it hears nothing and says nothing (a module taken off a tray).
    bool present = true;
    // Frames it heard at its own rate, in order.
    std::vector<ByteArray> heard;
    // Single writes to these registers are refused with this exception code (reads work).
    std::map<std::uint16_t, std::uint8_t> refuseWrites;
    // Asked about each request heard at the module's rate, before anything else answers it: a
    // code above 0 refuses it with that exception (its function plus 80 hex), 0 lets it be.
    std::function<std::uint8_t(const ByteArray& request)> refuse;
    // What channel 1 or 2 measures at a moment (virtual ms), in tenths before its offset;
    // -2048 is a broken sensor (read as such, whatever the offset). Unset: the module's own.
    std::function<int(int channel, std::uint64_t nowMs)> measured;
    // Asked about each reply before it goes: yes loses it on the line (the request still
    // acts); the change the request makes after its reply may be altered.
    std::function<bool(const ByteArray& request, sim::PendingChange& change)> loseReply;

private:
    std::vector<FakeSerialLibrary::Arrival> answer(const ByteArray& frame, int rate);

    VirtualTime& time_;
    sim::SimModule module_;
};

}  // namespace kx72::test
