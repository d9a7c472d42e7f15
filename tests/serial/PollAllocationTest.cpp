// The poll allocates nothing: counted by the replaced global allocation functions this test
// program links.
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "FakeSerialLibrary.h"
#include "VirtualTime.h"
#include "cComm.h"

namespace kx72::test {
namespace {

TEST(cCommPoll, TicksAllocateNothingIdleOrReceiving) {
    VirtualTime vt;
    FakeSerialLibrary lib(vt);
    auto timer = vt.createTimer();
    cComm comm(lib, vt);
    comm.InitObject(*timer);
    int blocks = 0;
    QObject::connect(&comm, &cComm::OnComm, [&] { ++blocks; });
    lib.setOpenable(3);
    ASSERT_EQ(comm.OpenComm(3, 9600), 0);
    for (int i = 0; i < 5; ++i) lib.deliver(3, 1000 + 30 * i, ByteArray(700, 0x55));
    vt.advance(50);  // the first tick sets up what a first tick may (the timer's weak ref)

    const long before = AllocationCount();
    vt.advance(2000);  // idle ticks, receiving ticks, a full block and its OnComm
    const long during = AllocationCount() - before;

    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(comm.DataLen(), 3500);
    EXPECT_EQ(during, 0);
}

}  // namespace
}  // namespace kx72::test
