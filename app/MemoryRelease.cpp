/*
 * Trims the heap where glibc is in use, then walks the process's own memory map and drops the
 * pages of font files mapped there; outside Linux it does nothing and returns 0.
 */
#include "MemoryRelease.h"

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#endif

namespace kx72 {

#if defined(__linux__)
namespace {

// Compares from the last dot on, ignoring case, so "A.TTF" matches.
bool IsFontFile(const char* path) {
    const char* dot = std::strrchr(path, '.');
    if (!dot)
        return false;
    for (const char* ext : {".ttc", ".otc", ".otf", ".ttf", ".pfb"})
        if (strcasecmp(dot, ext) == 0)
            return true;
    return false;
}

// Font files mapped read-only and private (as the font library maps them) drop their pages;
// a mapping that could hold a written page is left alone.
long ReleaseFontPages() {
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return 0;
    long released = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        std::uintptr_t from = 0, to = 0;
        char perms[5] = {};
        int pathAt = 0;
        // %n is not counted in the result, so a full match gives 3; pathAt stays 0 when matching
        // stopped short of the path.
        if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &from, &to, perms, &pathAt) < 3 ||
            pathAt == 0)
            continue;
        char* path = line + pathAt;
        path[std::strcspn(path, "\n")] = '\0';
        if (std::strcmp(perms, "r--p") != 0 || !IsFontFile(path))
            continue;
        // Counts the whole mapping, whether or not its pages were in memory: 0x5000 bytes add 20
        // KiB.
        if (madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) == 0)
            released += static_cast<long>((to - from) / 1024);
    }
    std::fclose(maps);
    return released;
}

}  // namespace

long ReleaseUnusedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    return ReleaseFontPages();
}

#else

long ReleaseUnusedMemory() {
    return 0;
}

#endif

}  // namespace kx72
