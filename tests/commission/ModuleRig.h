#pragma once
// A module link on virtual time: the scripted port library with the simulated module on COM1,
// the port object open at the rate, and the link over it.

#include <gtest/gtest.h>

#include <memory>

#include "FakeSerialLibrary.h"
#include "ModuleLink.h"
#include "SimulatedModule.h"
#include "Timer.h"
#include "VirtualTime.h"
#include "cComm.h"

namespace kx72::test {

struct ModuleRig {
    explicit ModuleRig(sim::ModuleState state = {}, sim::Faults faults = {}, int rate = 9600)
        : module(lib, vt, 1, state, faults) {
        comm.InitObject(*poll);
        lib.setOpenable(1);
        EXPECT_EQ(comm.OpenComm(1, rate), 0);
        link = std::make_unique<commission::ModuleLink>(comm, vt);
    }

    VirtualTime vt;
    FakeSerialLibrary lib{vt};
    std::unique_ptr<Timer> poll = vt.createTimer();
    cComm comm{lib, vt};
    SimulatedModule module;
    std::unique_ptr<commission::ModuleLink> link;
};

}  // namespace kx72::test
