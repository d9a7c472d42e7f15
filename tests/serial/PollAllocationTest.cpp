// The poll allocates nothing: counted by the replaced global allocation functions this test
// program links. The counter itself is checked first, so that a counter that sees nothing
// cannot make the poll look clean.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "AllocationCounter.h"
#include "FakeSerialLibrary.h"
#include "VirtualTime.h"
#include "cComm.h"

namespace kx72::test {
namespace {

// Hides the pointer's fate from the optimiser, which may otherwise drop an allocation whose
// memory is freed unused.
template <class T>
T* Escape(T* p) {
    asm volatile("" : : "r"(p) : "memory");
    return p;
}

constexpr const char* kNoMalloc =
    "a sanitizer runtime owns malloc in this build: the counter counts only operator new here, "
    "so it sees neither malloc nor what Qt's containers allocate";

struct alignas(64) Wide {
    char bytes[64];
};

// One allocation call, with what it needs made beforehand (uncounted) and undone afterwards.
struct AllocCase {
    const char* name;
    long expected;  // allocations the call makes
    std::function<void*()> before;
    std::function<void*(void*)> call;
    std::function<void(void*)> release;
};

void* None() {
    return nullptr;
}
void* Malloc16() {
    return Escape(std::malloc(16));
}
void Free(void* p) {
    std::free(Escape(p));
}

long CountOf(const AllocCase& c) {
    void* prepared = c.before();
    const long before = AllocationCount();
    void* made = Escape(c.call(prepared));
    const long counted = AllocationCount() - before;
    c.release(made);
    return counted;
}

void RunCases(const std::vector<AllocCase>& cases) {
    for (const AllocCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountOf(c), c.expected);
    }
}

TEST(AllocationCounter, CountsEachFormOfOperatorNewOnce) {
    RunCases({
        {"new", 1, None, [](void*) -> void* { return new int(1); },
         [](void* p) { delete static_cast<int*>(p); }},
        {"new[]", 1, None, [](void*) -> void* { return new int[100]; },
         [](void* p) { delete[] static_cast<int*>(p); }},
        {"new nothrow", 1, None, [](void*) -> void* { return new (std::nothrow) int(1); },
         [](void* p) { delete static_cast<int*>(p); }},
        {"new[] nothrow", 1, None, [](void*) -> void* { return new (std::nothrow) int[100]; },
         [](void* p) { delete[] static_cast<int*>(p); }},
        {"aligned new", 1, None, [](void*) -> void* { return new Wide; },
         [](void* p) { delete static_cast<Wide*>(p); }},
        {"aligned new[]", 1, None, [](void*) -> void* { return new Wide[4]; },
         [](void* p) { delete[] static_cast<Wide*>(p); }},
        {"aligned new nothrow", 1, None, [](void*) -> void* { return new (std::nothrow) Wide; },
         [](void* p) { delete static_cast<Wide*>(p); }},
        {"aligned new[] nothrow", 1, None,
         [](void*) -> void* { return new (std::nothrow) Wide[4]; },
         [](void* p) { delete[] static_cast<Wide*>(p); }},
    });
}

TEST(AllocationCounter, AlignedNewIsAligned) {
    Wide* w = Escape(new Wide[3]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&w[i]) % 64, 0u);
    delete[] w;
}

TEST(AllocationCounter, CountsEachCAllocationOnceAndNothingElse) {
    if (!CountsMalloc())
        GTEST_SKIP() << kNoMalloc;
    RunCases({
        {"malloc", 1, None, [](void*) { return std::malloc(100); }, Free},
        {"calloc", 1, None, [](void*) { return std::calloc(10, 10); }, Free},
        {"realloc from nothing", 1, None, [](void*) { return std::realloc(nullptr, 100); }, Free},
        {"realloc beyond the block", 1, Malloc16, [](void* p) { return std::realloc(p, 4096); },
         Free},
        {"realloc within the block", 0, Malloc16,
         [](void* p) { return std::realloc(p, malloc_usable_size(p)); }, Free},
        {"realloc shrinking", 0, [] { return Escape(std::malloc(4096)); },
         [](void* p) { return std::realloc(p, 16); }, Free},
        {"free", 0, Malloc16,
         [](void* p) -> void* {
             std::free(p);
             return nullptr;
         },
         Free},
        {"reallocarray", 1, None, [](void*) { return reallocarray(nullptr, 10, 10); }, Free},
        {"posix_memalign", 1, None,
         [](void*) -> void* {
             void* p = nullptr;
             return posix_memalign(&p, 64, 100) == 0 ? p : nullptr;
         },
         Free},
        {"aligned_alloc", 1, None, [](void*) { return std::aligned_alloc(64, 128); }, Free},
        {"memalign", 1, None, [](void*) { return memalign(64, 100); }, Free},
        {"valloc", 1, None, [](void*) { return valloc(100); }, Free},
        {"pvalloc", 1, None, [](void*) { return pvalloc(100); }, Free},
    });
}

// Qt's containers take their data with malloc and realloc: on the stack here, so nothing
// but Qt's own code allocates.
TEST(AllocationCounter, SeesWhatQtContainersAllocate) {
    if (!CountsMalloc())
        GTEST_SKIP() << kNoMalloc;
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"QByteArray of 1000 bytes", [] { Escape(QByteArray(1000, 'x').data()); }},
        {"QByteArray growing past its block",
         [] {
             QByteArray bytes(16, 'x');
             Escape(bytes.data());
             const long before = AllocationCount();
             bytes.append(QByteArray(5000, 'y'));
             EXPECT_GE(AllocationCount() - before, 2);  // the appended one and the growth
         }},
        {"QString of 1000 characters", [] { Escape(QString(1000, QLatin1Char('x')).data()); }},
        {"QList reserving 1000",
         [] {
             QList<int> list;
             list.reserve(1000);
             Escape(list.data());
         }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        const long before = AllocationCount();
        make();
        EXPECT_GE(AllocationCount() - before, 1);
    }
}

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
    // The scripted library's arrival notices run on timers of its own, which are not the
    // poll's cost; nobody here listens to them.
    lib.setArrivalNotice(3, {});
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
