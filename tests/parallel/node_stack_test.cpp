// The stack of directories a worker has yet to read: what it hands over and what it keeps add up
// to what it held, each directory once, and each side still comes off in listing order.

#include "scan/parallel_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvek::ptest {
namespace {

TEST(NodeStack, HandsOverTheOlderHalfAndLosesNothing) {
    struct Case {
        std::vector<size_t> runs;  // pushed in this order, bottom first
    };
    const Case cases[] = {{{2}},    {{3}},    {{50000}},   {{1, 1, 1, 1}},
                          {{5, 1}}, {{1, 5}}, {{4, 4, 4}}, {{7, 2, 9, 1}}};
    for (const Case& c : cases) {
        size_t total = 0;
        for (size_t r : c.runs) total += r;
        std::vector<ParallelNode> nodes(total);
        NodeStack local, shared;
        size_t at = 0;
        for (size_t r : c.runs) {
            local.Push(nodes.data() + at, r);
            at += r;
        }
        local.MoveOlderHalf(shared);
        SCOPED_TRACE(testing::PrintToString(c.runs));
        EXPECT_EQ(shared.size(), total / 2);
        EXPECT_EQ(local.size(), total - total / 2);
        std::vector<int> seen(total, 0);
        // The kept half is the top of the stack: the last run first, each run front to back;
        // within a run, what was kept precedes what was handed over.
        auto drain = [&](NodeStack& s) {
            std::vector<size_t> order;
            while (!s.empty()) order.push_back(static_cast<size_t>(s.Pop() - nodes.data()));
            for (size_t i : order) ++seen[i];
            return order;
        };
        const std::vector<size_t> kept = drain(local);
        drain(shared);
        for (size_t i = 0; i < total; ++i) EXPECT_EQ(seen[i], 1) << i;
        // The kept ones come off as they would have without the hand-over: the first of them is
        // the first of the top run.
        if (!kept.empty()) {
            EXPECT_EQ(kept.front(), total - c.runs.back());
        }
    }
}

}  // namespace
}  // namespace talvek::ptest
