// The poll allocates nothing: counted by replacing the global allocation functions in this
// test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "FakeSerialLibrary.h"
#include "VirtualTime.h"
#include "cComm.h"

namespace {
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return ::operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++gAllocations;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return ::operator new(n, t);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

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

    const long before = gAllocations.load();
    vt.advance(2000);  // idle ticks, receiving ticks, a full block and its OnComm
    const long during = gAllocations.load() - before;

    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(comm.DataLen(), 3500);
    EXPECT_EQ(during, 0);
}

}  // namespace
}  // namespace kx72::test
