/*
 * Hands out whole pages from VirtualAlloc and trims the C runtime's heap. A block may have inner
 * pages discarded or be moved to a larger one, and FreePages must get its base address.
 */
#include "platform/platform.h"

#include <malloc.h>
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace talvek::platform {

void* AllocatePages(size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void DiscardPages(void* from, size_t bytes) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const uintptr_t page = info.dwPageSize;
    // Rounded inwards to spare partly covered pages: with 4096-byte pages, address 5000 and 8000
    // bytes give 8192 to 12288, one page.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(from) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(from) + bytes) / page * page;
    if (begin < end) VirtualFree(reinterpret_cast<void*>(begin), end - begin, MEM_DECOMMIT);
}

void FreePages(void* pages, size_t bytes) {
    (void)bytes;  // a release frees the whole reservation
    VirtualFree(pages, 0, MEM_RELEASE);
}

void* GrowPages(void* pages, size_t bytes, size_t larger) {
    void* p = AllocatePages(larger);
    // The old block stays valid and the caller's.
    if (!p) return nullptr;
    std::memcpy(p, pages, bytes);
    FreePages(pages, bytes);
    return p;
}

void ReturnFreedHeap() { _heapmin(); }

void TrimFreedHeap() { _heapmin(); }

}  // namespace talvek::platform
