#include "platform/platform.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace talvek::platform {

void* AllocatePages(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void FreePages(void* pages, size_t bytes) { munmap(pages, bytes); }

void* GrowPages(void* pages, size_t bytes, size_t larger) {
    void* p = mremap(pages, bytes, larger, MREMAP_MAYMOVE);
    return p == MAP_FAILED ? nullptr : p;
}

void DiscardPages(void* from, size_t bytes) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(from) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(from) + bytes) / page * page;
    // Advised away, not unmapped: the pages go back at once, and the range stays this block's.
    // A hole would let the next mapping of the process land there, and FreePages unmaps the
    // whole block later.
    if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

void ReturnFreedHeap() {
    // glibc's own starting thresholds, fixed: no longer raised by the sizes freed.
    constexpr int kBig = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kBig);
    mallopt(M_TRIM_THRESHOLD, kBig);
    malloc_trim(0);
}

void TrimFreedHeap() { malloc_trim(0); }

}  // namespace talvek::platform
