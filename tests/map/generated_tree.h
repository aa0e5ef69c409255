// Record lists shaped like a walk's, generated without touching the disk.
#pragma once

#include "scan/dirlist.h"

#include <cstdint>
#include <string>

namespace talvek::test {

struct TreeShape {
    uint32_t seed = 1;
    size_t directories = 1000;
    unsigned maxChildren = 6;  // a directory gets 0 .. maxChildren subdirectories
    int64_t maxOwn = 1 << 20;  // own bytes 0 .. maxOwn
    unsigned zeroEvery = 0;    // every n-th directory has no own bytes (0: none forced)
};

// A tree in walk order (paths on entry, records children first) under "/r/"; sizes are
// consistent: every tree size is the own size plus the children's tree sizes.
void Generate(DirList& dirs, const TreeShape& shape);

// A record's full path.
std::string PathOf(const DirList& dirs, size_t slot);

}  // namespace talvek::test
