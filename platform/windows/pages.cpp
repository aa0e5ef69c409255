#include "platform/platform.h"

#include <windows.h>

namespace talvek::platform {

void* AllocatePages(size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreePages(void* pages, size_t bytes) {
    (void)bytes;  // a release frees the whole reservation
    VirtualFree(pages, 0, MEM_RELEASE);
}

}  // namespace talvek::platform
