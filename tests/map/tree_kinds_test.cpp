// A subtree's kind and age class from its directories' own mains, by the linear rule of
// results/tree_kinds.h, on hand-made trees where the rule's answer is known; and the legend's
// classes.

#include "results/tree_kinds.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace talvek {
namespace {

// A directory of a hand-made tree: its path below "/r/" ("" for the root), own bytes and main.
struct Dir {
    std::string path;
    int64_t own;
    std::string kind;  // empty: no files of its own
    int age = -1;
};

// Records children first, as a walk leaves them; every tree size is own plus the children's.
struct Built {
    DirList dirs;
    DirKinds mains;
    std::map<std::string, MapTree::Node> nodes;
};

void Build(const std::vector<Dir>& tree, Built& b) {
    std::map<std::string, DirList::PathId> ids;
    std::map<std::string, int64_t> sizes;
    for (const Dir& d : tree) {  // parents are listed before their children
        if (d.path.empty()) {
            ids[""] = b.dirs.AddPath(DirList::kNoPath, "/r/");
        } else {
            const size_t cut = d.path.rfind('/', d.path.size() - 2);
            const std::string parent = cut == std::string::npos ? "" : d.path.substr(0, cut + 1);
            ids[d.path] = b.dirs.AddPath(ids.at(parent), d.path.substr(parent.size()));
        }
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        int64_t size = it->own;
        for (const Dir& c : tree)
            if (c.path.size() > it->path.size() && c.path.starts_with(it->path) &&
                c.path.find('/', it->path.size()) == c.path.size() - 1)
                size += sizes.at(c.path);
        sizes[it->path] = size;
        b.dirs.PushDir(ids.at(it->path), it->own, size);
        if (!it->kind.empty())
            b.mains.Set(ids.at(it->path),
                        {b.mains.Number(it->kind), static_cast<uint8_t>(it->age)});
    }
}

std::map<std::string, std::string> Kinds(const std::vector<Dir>& dirs) {
    Built b;
    Build(dirs, b);
    const MapTree tree(b.dirs);
    const std::vector<uint16_t> kinds = SubtreeKinds(tree, b.mains);
    std::map<std::string, std::string> out;
    for (size_t n = 0; n < tree.Records(); ++n)
        out[tree.PathText(static_cast<MapTree::Node>(n)).substr(3)] =
            kinds[n] == kNoKindNumber ? "-" : std::string(b.mains.Name(kinds[n]));
    return out;
}

TEST(TreeKinds, SubtreeKindsByTheLinearRule) {
    struct Case {
        const char* name;
        std::vector<Dir> dirs;
        std::map<std::string, std::string> want;
    };
    const std::vector<Case> cases = {
        {"a leaf keeps its own",
         {{"", 0, ""}, {"a/", 10, ".jpg", 1}},
         {{"", ".jpg"}, {"a/", ".jpg"}}},
        // b/ weighs .mp4 250 against c/'s .txt 200; the root then .txt 100, .jpg 300 and b/'s
        // 450 as .mp4. Exact sums would give .jpg (300) over .txt (300) and .mp4 (250): the
        // approximation weighs a subdirectory as one kind.
        {"a parent weighs its children's kinds by tree size",
         {{"", 100, ".txt", 1},
          {"a/", 300, ".jpg", 1},
          {"b/", 250, ".mp4", 1},
          {"b/c/", 200, ".txt", 1}},
         {{"", ".mp4"}, {"a/", ".jpg"}, {"b/", ".mp4"}, {"b/c/", ".txt"}}},
        {"equal sums: the first kind in byte order",
         {{"", 0, ""}, {"x/", 70, ".zip", 1}, {"y/", 70, ".avi", 1}},
         {{"", ".avi"}, {"x/", ".zip"}, {"y/", ".avi"}}},
        {"no files below: none; no own files: the children's",
         {{"", 0, ""}, {"e/", 0, ""}, {"e/f/", 0, ""}, {"g/", 0, ""}, {"g/h/", 5, ".c", 1}},
         {{"", ".c"}, {"e/", "-"}, {"e/f/", "-"}, {"g/", ".c"}, {"g/h/", ".c"}}},
        {"own files of no bytes still name a kind, of no weight",
         {{"", 0, "(none)", 1}, {"a/", 9, ".o", 1}},
         {{"", ".o"}, {"a/", ".o"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Kinds(c.dirs), c.want);
    }
}

TEST(TreeKinds, SubtreeAgesAndTheirTies) {
    Built b;
    Build({{"", 10, ".a", 6}, {"new/", 40, ".a", 0}, {"old/", 40, ".a", 6}, {"mid/", 5, ".a", 3}},
          b);
    const MapTree tree(b.dirs);
    const std::vector<uint8_t> ages = SubtreeAges(tree, b.mains);
    // Older: 10 + 40 against Day: 40: older wins; were they equal the younger would.
    EXPECT_EQ(ages[tree.Root()], 6);
    EXPECT_EQ(ages[tree.FindPath("/r/mid/")], 3);
    Built tie;
    Build({{"", 0, ""}, {"new/", 40, ".a", 0}, {"old/", 40, ".a", 6}}, tie);
    const MapTree tied(tie.dirs);
    EXPECT_EQ(SubtreeAges(tied, tie.mains)[tied.Root()], 0);
}

TEST(TreeKinds, LegendClassesAreTheLargestKindsAndTheRest) {
    FileTally t;
    for (int i = 0; i < 13; ++i)
        t.SetKind("." + std::string(1, static_cast<char>('a' + i)), {1, 1000 * (i + 1), 0});
    const std::vector<LegendClass> kinds = KindClasses(t, 10);
    ASSERT_EQ(kinds.size(), 11U);
    EXPECT_EQ(kinds.front().kind, ".m");
    EXPECT_EQ(kinds[9].kind, ".d");
    EXPECT_EQ(kinds.back().kind, "");
    EXPECT_EQ(kinds.back().bytes, 1000 + 2000 + 3000);
    EXPECT_EQ(kinds.back().label, "other  5.86 KB");
    // No "other" when every kind has an entry.
    EXPECT_EQ(KindClasses(t, 13).size(), 13U);
    const std::vector<LegendClass> ages = AgeClasses(t);
    ASSERT_EQ(ages.size(), kAgeClasses);
    EXPECT_TRUE(ages.front().label.starts_with("< 1 day"));
}

}  // namespace
}  // namespace talvek
