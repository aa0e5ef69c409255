#include "platform/platform.h"

#include <sys/mman.h>

namespace talvek::platform {

void* AllocatePages(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void FreePages(void* pages, size_t bytes) { munmap(pages, bytes); }

}  // namespace talvek::platform
