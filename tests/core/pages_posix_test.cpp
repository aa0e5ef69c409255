// Pages straight from the system: a block keeps its whole range until it is freed, whatever was
// given back inside it (the next mapping of the process must not land in a hole, which the
// block's FreePages would then unmap too), and a grown block keeps what it held.

#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace talvek {
namespace {

const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));

// Whether nothing is mapped at `at` (a page): a fixed mapping there that replaces nothing works.
bool Unmapped(char* at) {
    void* p = mmap(at, kPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) return false;
    munmap(p, kPage);
    return p == at;  // an older kernel takes the address as a hint only
}

TEST(Pages, GivenBackPagesStayTheBlocksAndReadZero) {
    auto* block = static_cast<char*>(platform::AllocatePages(4 * kPage));
    ASSERT_NE(block, nullptr);
    std::memset(block, 'x', 4 * kPage);
    // From inside the first page to inside the last: only the two whole pages between go.
    platform::DiscardPages(block + 10, 3 * kPage);
    EXPECT_FALSE(Unmapped(block + kPage));
    EXPECT_FALSE(Unmapped(block + 2 * kPage));
    EXPECT_EQ(block[kPage - 1], 'x');
    EXPECT_EQ(block[kPage], 0);
    EXPECT_EQ(block[3 * kPage - 1], 0);
    EXPECT_EQ(block[3 * kPage], 'x');
    platform::FreePages(block, 4 * kPage);
    EXPECT_TRUE(Unmapped(block + kPage));
}

TEST(Pages, AGrownBlockKeepsItsBytesAndIsZeroBeyond) {
    auto* block = static_cast<char*>(platform::AllocatePages(kPage));
    ASSERT_NE(block, nullptr);
    std::memset(block, 'y', kPage);
    auto* grown = static_cast<char*>(platform::GrowPages(block, kPage, 64 * kPage));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[0], 'y');
    EXPECT_EQ(grown[kPage - 1], 'y');
    EXPECT_EQ(grown[kPage], 0);
    EXPECT_EQ(grown[64 * kPage - 1], 0);
    platform::FreePages(grown, 64 * kPage);
}

}  // namespace
}  // namespace talvek
