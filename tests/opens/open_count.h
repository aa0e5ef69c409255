// The openat calls of this process, counted since it started: the test executable that links
// open_count.cpp takes openat's place in front of the C library.
#pragma once

#include <cstdint>

namespace talvek::test {

uint64_t OpenatCalls();

}  // namespace talvek::test
