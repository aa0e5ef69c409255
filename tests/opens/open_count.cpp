// openat and its fortified and 64-bit names, defined in the executable so that they come before
// the C library's for every caller linked into it: each counts the call and makes it with the
// system call itself.

#include "tests/opens/open_count.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>

namespace {

std::atomic<uint64_t> calls{0};

int Openat(int at, const char* path, int flags, mode_t mode) {
    calls.fetch_add(1, std::memory_order_relaxed);
    return static_cast<int>(syscall(SYS_openat, at, path, flags, mode));
}

bool TakesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

}  // namespace

extern "C" {

int openat(int at, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (TakesMode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    return Openat(at, path, flags, mode);
}

// The same functions under their 64-bit names (one and the same on 64-bit systems).
int openat64(int at, const char* path, int flags, ...) __attribute__((alias("openat"), nothrow));

int __openat_2(int at, const char* path, int flags) { return Openat(at, path, flags, 0); }
int __openat64_2(int at, const char* path, int flags) __attribute__((alias("__openat_2"), nothrow));

}  // extern "C"

namespace talvek::test {

uint64_t OpenatCalls() { return calls.load(std::memory_order_relaxed); }

}  // namespace talvek::test
