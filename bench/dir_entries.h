// The listing loop of the bare walks: getdents64 into a caller's buffer, "." and ".." left out.
#pragma once

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

// Calls use(const dirent64&) for every entry of the open directory fd, to the listing's end.
template <class Use>
void ForEachEntry(int fd, char* buffer, size_t size, Use&& use) {
    for (;;) {
        const long n = syscall(SYS_getdents64, fd, buffer, size);
        if (n <= 0) return;
        for (long pos = 0; pos < n;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buffer + pos);
            pos += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            use(*d);
        }
    }
}
