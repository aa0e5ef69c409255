// Move to Trash while another thread keeps exchanging the item's directory, or its parent, with a
// link to a directory outside the tree: whatever the timing, nothing outside is moved.

#include "platform/posix/trash.h"
#include "tests/trash/trash_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

namespace talvek {
namespace {

using platform::posix::Resolve;
using test::HomeTrash;

// Calls per case: at least kMinCalls (each writes and syncs an info file), then on until each
// outcome was seen kEachOutcome times or kMaxTime has passed: on a loaded machine the swapper may
// be kept off the processor for a long while.
constexpr int kMinCalls = 300;
constexpr auto kMaxTime = std::chrono::seconds(10);
constexpr int kEachOutcome = 30;
constexpr int kVictimFiles = 20;

struct RaceCase {
    const char* name;
    bool swapParent;  // exchange root/p with the link, else root/p/d
    Resolve how;
};

// Names the case in test listings (and keeps its pointer out of them).
void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

class TrashRace : public testing::TestWithParam<RaceCase> {};

INSTANTIATE_TEST_SUITE_P(Swaps, TrashRace,
                         testing::Values(RaceCase{"DirKernel", false, Resolve::Kernel},
                                         RaceCase{"ParentKernel", true, Resolve::Kernel},
                                         RaceCase{"DirWalk", false, Resolve::Walk},
                                         RaceCase{"ParentWalk", true, Resolve::Walk}),
                         [](const auto& info) { return std::string(info.param.name); });

// The item is root/p/d. The victim has the same shape outside the root: victim/p/d with files,
// which a move that followed the link would take away.
TEST_P(TrashRace, TheVictimKeepsEverything) {
    const RaceCase& c = GetParam();
    HomeTrash s;
    const std::string root = s / "root/";
    const std::string row = root + "p/d/";
    s.Dir("root/p/d");
    s.Dir("victim/p/d");
    for (int i = 0; i < kVictimFiles; ++i) s.File("victim/p/d/v" + std::to_string(i));
    // The link sits beside what it is exchanged with.
    const std::string swapped = c.swapParent ? root + "p" : root + "p/d";
    const std::string link = swapped + "-link";
    ASSERT_EQ(symlink((s / (c.swapParent ? "victim/p" : "victim/p/d")).c_str(), link.c_str()), 0);
    // The real directories stay reachable through descriptors whatever their names are now.
    const int parent = open((root + "p").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(parent, 0);

    std::atomic<bool> started{false}, done{false};
    std::atomic<long> exchanges{0};
    std::thread swapper([&] {
        started = true;
        unsigned jitter = 1;
        while (!done) {
            // Fails (ENOENT) while a move has taken the directory and it is not yet back.
            if (renameat2(AT_FDCWD, swapped.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0)
                ++exchanges;
            // A varying pause, so that the exchanges do not fall into step with the calls.
            jitter = jitter * 1103515245u + 12345u;
            for (unsigned spin = (jitter >> 16) % 2048; spin > 0 && !done; --spin) {
            }
        }
    });
    while (!started) std::this_thread::yield();
    // Calls go on until both outcomes were seen often enough (the swapper may be kept off the
    // processor for a while on a busy machine), within a bound.
    int calls = 0, succeeded = 0, refused = 0, other = 0, otherCode = 0;
    const auto deadline = std::chrono::steady_clock::now() + kMaxTime;
    for (; calls < kMinCalls || ((succeeded < kEachOutcome || refused < kEachOutcome) &&
                                 std::chrono::steady_clock::now() < deadline);
         ++calls) {
        // Something for this call to move in the real directory.
        mkdirat(parent, "d", 0755);  // EEXIST while it is there, or the link has its name
        const int code = platform::posix::MoveToTrash(root, row, c.how).error;
        if (code == 0) {
            ++succeeded;
        } else if (code == ENOTDIR) {
            ++refused;  // the link had the name, or took it during the move and went back
        } else {
            ++other;
            otherCode = code;
        }
    }
    done = true;
    swapper.join();
    close(parent);

    int lost = 0;
    for (int i = 0; i < kVictimFiles; ++i) lost += !s.Exists("victim/p/d/v" + std::to_string(i));
    EXPECT_EQ(lost, 0) << "lost from the victim after " << calls << " calls";
    // Both states were met: the race ran, and the real directory was still moved.
    EXPECT_GT(succeeded, 0) << calls << " calls, " << exchanges << " exchanges";
    EXPECT_GT(refused, 0) << calls << " calls, " << exchanges << " exchanges";
    EXPECT_EQ(other, 0) << "last code " << otherCode;
}

}  // namespace
}  // namespace talvek
