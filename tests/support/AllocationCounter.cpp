// Replaces the global allocation functions to count allocations; only the programs that link
// kx72_allocation_counter get these.
//
// Qt's containers take their memory with malloc and realloc, not operator new, so on glibc
// the C allocation functions are replaced too: each counts and forwards to glibc's own
// allocator (__libc_malloc & co.), which neither recurses nor needs anything set up first.
// A sanitizer runtime owns malloc itself; under one only operator new is counted.
#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer) || __has_feature(hwaddress_sanitizer)
#define KX72_SANITIZER_OWNS_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_HWADDRESS__)
#define KX72_SANITIZER_OWNS_MALLOC 1
#endif
#if defined(__GLIBC__) && !defined(KX72_SANITIZER_OWNS_MALLOC)
#define KX72_COUNT_MALLOC 1
#endif

namespace {

// Constant-initialised, so already zero for allocations made before main (by the loader,
// static constructors, Qt's start). Relaxed: only the total matters, not its order.
std::atomic<long> gAllocations{0};

inline void Count() {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#ifdef KX72_COUNT_MALLOC

#include <malloc.h>

// glibc's allocator under its own names; no header declares them.
extern "C" {
void* __libc_malloc(std::size_t) noexcept;
void* __libc_calloc(std::size_t, std::size_t) noexcept;
void* __libc_realloc(void*, std::size_t) noexcept;
void* __libc_memalign(std::size_t, std::size_t) noexcept;
void* __libc_valloc(std::size_t) noexcept;
void* __libc_pvalloc(std::size_t) noexcept;
void __libc_free(void*) noexcept;
}

namespace {

bool IsPowerOfTwo(std::size_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

void* RawAlloc(std::size_t n) {
    return __libc_malloc(n);
}
void* RawAlignedAlloc(std::size_t align, std::size_t n) {
    return __libc_memalign(align, n);
}
void RawFree(void* p) {
    __libc_free(p);
}

}  // namespace

extern "C" {

void* malloc(std::size_t n) noexcept {
    Count();
    return __libc_malloc(n);
}

void free(void* p) noexcept {
    __libc_free(p);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    Count();
    return __libc_calloc(count, size);
}

// A realloc is an allocation when it must find room: from nothing, or beyond what the block
// already holds. Shrinking or growing within the block is not.
void* realloc(void* p, std::size_t n) noexcept {
    if (p == nullptr || (n != 0 && n > malloc_usable_size(p)))
        Count();
    return __libc_realloc(p, n);
}

// glibc's own calls its internal realloc, which the one above does not replace.
void* reallocarray(void* p, std::size_t count, std::size_t size) noexcept {
    std::size_t n = 0;
    if (__builtin_mul_overflow(count, size, &n)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, n);
}

void* memalign(std::size_t align, std::size_t n) noexcept {
    Count();
    return __libc_memalign(align, n);
}

void* valloc(std::size_t n) noexcept {
    Count();
    return __libc_valloc(n);
}

void* pvalloc(std::size_t n) noexcept {
    Count();
    return __libc_pvalloc(n);
}

void* aligned_alloc(std::size_t align, std::size_t n) noexcept {
    if (!IsPowerOfTwo(align)) {
        errno = EINVAL;
        return nullptr;
    }
    Count();
    return __libc_memalign(align, n);
}

int posix_memalign(void** out, std::size_t align, std::size_t n) noexcept {
    if (!IsPowerOfTwo(align) || align % sizeof(void*) != 0)
        return EINVAL;
    Count();
    void* p = __libc_memalign(align, n);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

}  // extern "C"

#else  // the sanitizer's (or the platform's) malloc, uncounted

namespace {

void* RawAlloc(std::size_t n) {
    return std::malloc(n);
}
void* RawAlignedAlloc(std::size_t align, std::size_t n) {
    void* p = nullptr;
    return posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align, n) == 0 ? p : nullptr;
}
void RawFree(void* p) {
    std::free(p);
}

}  // namespace

#endif

// operator new counts once and takes its memory from the uncounted allocator, so an
// allocation is never counted twice.
namespace {

void* NewOrNull(std::size_t n) {
    Count();
    return RawAlloc(n ? n : 1);
}

void* AlignedNewOrNull(std::size_t n, std::align_val_t align) {
    Count();
    return RawAlignedAlloc(static_cast<std::size_t>(align), n ? n : 1);
}

}  // namespace

void* operator new(std::size_t n) {
    if (void* p = NewOrNull(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return ::operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return NewOrNull(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return NewOrNull(n);
}
void* operator new(std::size_t n, std::align_val_t align) {
    if (void* p = AlignedNewOrNull(n, align))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t align) {
    return ::operator new(n, align);
}
void* operator new(std::size_t n, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AlignedNewOrNull(n, align);
}
void* operator new[](std::size_t n, std::align_val_t align, const std::nothrow_t&) noexcept {
    return AlignedNewOrNull(n, align);
}

void operator delete(void* p) noexcept {
    RawFree(p);
}
void operator delete[](void* p) noexcept {
    RawFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    RawFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    RawFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    RawFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    RawFree(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    RawFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    RawFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    RawFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    RawFree(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    RawFree(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    RawFree(p);
}

namespace kx72::test {

long AllocationCount() {
    return gAllocations.load(std::memory_order_relaxed);
}

bool CountsMalloc() {
#ifdef KX72_COUNT_MALLOC
    return true;
#else
    return false;
#endif
}

}  // namespace kx72::test
