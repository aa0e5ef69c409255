// Which entries the exclusions leave out, and the shell patterns behind them. Runs on every
// platform: the cases hold for fnmatch and for the Windows matcher alike.

#include "scan/exclusions.h"
#include "platform/platform.h"
#include "scan/walk_options.h"

#include <gtest/gtest.h>

namespace talvek {
namespace {

TEST(Glob, ShellPatterns) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"*.iso", "disk.iso", true},
        {"*.iso", "disk.iso.part", false},
        {"*.iso", ".iso", true},  // a leading dot is no exception
        {"node_modules", "node_modules", true},
        {"node_modules", "node_modules2", false},
        {"?x", "ax", true},
        {"?x", "x", false},
        {"[ab]*", "b1", true},
        {"[ab]*", "c1", false},
        {"[a-c]z", "bz", true},
        {"[!a-c]z", "bz", false},
        {"[!a-c]z", "dz", true},
        {"[]x]", "]", true},
        {"[x", "[x", true},  // no closing bracket: an ordinary character
        {"*a*b*c", "xaybzc", true},
        {"*a*b*c", "xaybzcd", false},
        {"", "", true},
        {"*", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MatchGlob(c.pattern, c.text), c.match)
            << c.pattern << " against " << c.text;
}

TEST(Exclusions, ByNameAndByPathBelowTheRoot) {
    const std::string sep(1, platform::kSeparator);
    Exclusions x({"node_modules", "*.iso", ".git/objects", "*/cache/*.tmp", "build/", "/"});
    EXPECT_TRUE(x.ByPath());
    struct Case {
        std::string dir, name;
        bool excluded;
    } cases[] = {
        {"", "node_modules", true},
        {"a" + sep + "b" + sep, "node_modules", true},  // a name pattern holds at any depth
        {"a" + sep, "x.iso", true},
        {"a" + sep, "x.isox", false},
        {".git" + sep, "objects", true},
        {"x" + sep + ".git" + sep, "objects", false},  // a path pattern starts at the root
        {"", "objects", false},
        {"a" + sep + "cache" + sep, "f.tmp", true},  // "*" spans separators
        {"a" + sep + "b" + sep + "cache" + sep, "f.tmp", true},
        {"cache" + sep, "f.tmp", false},
        {"src" + sep, "build", true},  // a trailing separator only marks a directory name
        {"", "other", false},
    };
    for (const Case& c : cases) EXPECT_EQ(x.Excluded(c.dir, c.name), c.excluded) << c.dir << c.name;
    EXPECT_FALSE(Exclusions({"*.iso"}).ByPath());
    EXPECT_TRUE(Exclusions(std::vector<std::string>{"/"}).empty());
}

// A pattern without wildcards is looked up rather than matched; the answer must be the matcher's
// for every pattern and name, whatever the platform folds (case on Windows) or escapes (POSIX).
TEST(Exclusions, LookedUpPatternsAnswerAsTheMatcher) {
    const char* patterns[] = {"node_modules", "Node_Modules", "a\\b", "a.b", "[x", "x]",
                              "caf\xc3\xa9",  "bad\xff",      "a b",  "-",   "a*", "a?b"};
    const char* names[] = {
        "node_modules", "NODE_MODULES", "node_modules2", "a\\b",    "ab",  "a.b", "axb", "[x",
        "x]",           "caf\xc3\xa9",  "CAF\xc3\xa9",   "bad\xff", "a b", "-",   "a",   "a?b"};
    for (const char* p : patterns)
        for (const char* n : names)
            EXPECT_EQ(Exclusions({p}).Excluded("", n), platform::MatchGlob(p, n))
                << p << " against " << n;
    const std::string sep(1, platform::kSeparator);
    for (const char* p : {"src/build", "SRC/build", "src\\build"})
        for (const std::string& dir : {"src" + sep, "SRC" + sep, "x" + sep})
            EXPECT_EQ(Exclusions({p}).Excluded(dir, "build"), platform::MatchGlob(p, dir + "build"))
                << p << " against " << dir;
}

TEST(Exclusions, ThousandsOfNamesAreLookedUpNotMatchedOneByOne) {
    std::vector<std::string> patterns;
    for (int i = 0; i < 10000; ++i) patterns.push_back("name" + std::to_string(i));
    patterns.insert(patterns.end(), {"*.iso", "cache/*.tmp", "top/dir"});
    Exclusions x(patterns);
    EXPECT_EQ(x.Matched(), 2u);
    const std::string sep(1, platform::kSeparator);
    EXPECT_TRUE(x.Excluded("a" + sep, "name9999"));
    EXPECT_FALSE(x.Excluded("a" + sep, "name10000"));
    EXPECT_TRUE(x.Excluded("", "x.iso"));
    EXPECT_TRUE(x.Excluded("top" + sep, "dir"));
    EXPECT_FALSE(x.Excluded("a" + sep + "top" + sep, "dir"));
    EXPECT_TRUE(x.Excluded("cache" + sep, "f.tmp"));
}

TEST(Exclusions, SizesLineNamesWhatIsInForce) {
    WalkOptions o;
    EXPECT_EQ(SizesLine(o), "");
    o.excludes = {"a"};
    EXPECT_EQ(SizesLine(o), "Sizes: 1 exclusion");
    o.diskUsage = o.linksOnce = o.oneFileSystem = true;
    o.excludes.push_back("b");
    EXPECT_EQ(SizesLine(o), "Sizes: on disk, hard links once, one file system, 2 exclusions");
}

}  // namespace
}  // namespace talvek
