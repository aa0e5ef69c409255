// The Errors tab's lines as rescans follow a scan: the lines of a rescanned subtree replaced by
// the rescan's own, a stopped rescan changing nothing, another scan starting afresh.

#include "results/current_errors.h"
#include "scan/scan_run.h"
#include "scan/walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvek {
namespace {

TEST(CurrentErrors, ARescanReplacesTheLinesOfItsSubtreeOnly) {
    const std::string a = ErrorLine(13, "/r/a/"), ab = ErrorLine(13, "/r/a/b/"),
                      ax = ErrorLine(2, "/r/ax/"), c = ErrorLine(5, "/r/c/");
    std::vector<std::string> protocol = {"start", "/r/", a, ab, ax, c, "stamp", TotalLine(10)};
    CurrentErrors errors;
    std::vector<std::string> none;
    errors.Follow("scan 1", protocol, none);
    EXPECT_EQ(errors.Lines(), (std::vector<std::string>{a, ab, ax, c}));

    struct Step {
        std::vector<std::string> rescanned;
        std::vector<std::string> added;  // the rescans' lines, before their total
        bool total;
        std::vector<std::string> expected;
    };
    const std::vector<Step> steps = {
        // /r/a/ read again: /r/a/b/ fails again, /r/a/ does not; /r/ax/ is no part of it.
        {{"/r/a/"}, {ab}, true, {ax, c, ab}},
        // A stopped rescan writes nothing, not even its total: the request waits.
        {{"/r/c/"}, {}, false, {ax, c, ab}},
        // A refresh's line is no rescan's end either.
        {{}, {"Sorting done."}, false, {ax, c, ab}},
        // Its total comes with the next batch, and /r/c/ is read now.
        {{"/r/ax/"}, {ax}, true, {ab, ax}},
        // The root: every line before goes.
        {{"/r/"}, {ErrorLine(13, "/r/new/")}, true, {ErrorLine(13, "/r/new/")}},
    };
    std::vector<std::string> pending;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        pending.insert(pending.end(), steps[i].rescanned.begin(), steps[i].rescanned.end());
        protocol.insert(protocol.end(), steps[i].added.begin(), steps[i].added.end());
        if (steps[i].total) protocol.push_back(TotalLine(static_cast<int64_t>(i)));
        errors.Follow("scan 1", protocol, pending);
        EXPECT_EQ(errors.Lines(), steps[i].expected);
        EXPECT_EQ(pending.empty(), steps[i].total);
    }
}

TEST(CurrentErrors, AnotherProtocolStartsAfresh) {
    const std::string a = ErrorLine(13, "/r/a/"), b = ErrorLine(13, "/r/b/");
    CurrentErrors errors;
    std::vector<std::string> pending = {"/r/a/"};
    errors.Follow("scan 1", {"start", a, TotalLine(1)}, pending);
    EXPECT_EQ(errors.Lines(), std::vector<std::string>{a});
    EXPECT_TRUE(pending.empty());  // nothing to apply them to: they are of the last scan
    struct Case {
        std::string scan;
        std::vector<std::string> protocol;
    };
    const std::vector<Case> cases = {
        {"scan 2", {"start", a, TotalLine(1), b}},  // another scan with the same first lines
        {"scan 1", {"other", b}},                   // shorter: not the one grown
        {"scan 1", {"start", a, TotalLine(2), b}},  // the line last seen differs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scan + " " + c.protocol.back());
        CurrentErrors fresh;
        std::vector<std::string> p;
        fresh.Follow("scan 1", {"start", a, TotalLine(1)}, p);
        p = {"/r/a/"};
        fresh.Follow(c.scan, c.protocol, p);
        std::vector<std::string> all;
        for (const std::string& line : c.protocol)
            if (line.starts_with(kErrorLinePrefix)) all.push_back(line);
        EXPECT_EQ(fresh.Lines(), all);
    }
}

TEST(CurrentErrors, ARescanSinceTheWalkIsOneTotalLineMore) {
    const std::string total = TotalLine(5);
    EXPECT_FALSE(RescannedSinceWalk({}));
    EXPECT_FALSE(RescannedSinceWalk({"start", total, "Sorting done."}));
    EXPECT_TRUE(RescannedSinceWalk({"start", total, "Sorting done.", total, "Sorting done."}));
    EXPECT_FALSE(RescannedSinceWalk({"start", "Total: 5", total}));  // not the total's line
}

}  // namespace
}  // namespace talvek
