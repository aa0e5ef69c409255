// The browser's tree index against the map's tree (built another way, sorted) on generated
// record lists, and on lists that are not one walk's.
#include "tui/tree_index.h"
#include "results/treemap_tree.h"
#include "tests/map/generated_tree.h"
#include "tui/diff_source.h"
#include "tui/scan_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace talvek::tui {
namespace {

std::vector<uint32_t> Sorted(std::span<const uint32_t> s) {
    std::vector<uint32_t> v(s.begin(), s.end());
    std::sort(v.begin(), v.end());
    return v;
}

TEST(TreeIndex, AgreesWithTheMapTreeOnGeneratedTrees) {
    const test::TreeShape shapes[] = {
        {1, 1, 6, 1 << 20, 0},
        {2, 2000, 6, 1 << 20, 3},
        {3, 3000, 1, 100, 0},        // a chain
        {4, 5000, 400, 1 << 10, 0},  // wide
    };
    for (const test::TreeShape& shape : shapes) {
        DirList dirs;
        test::Generate(dirs, shape);
        const TreeIndex index(dirs);
        const MapTree map(dirs);
        ASSERT_EQ(index.Records(), dirs.size());
        ASSERT_EQ(index.Root(), map.Root());
        // Directories below each node, counted from the parents alone.
        std::vector<uint32_t> below(dirs.size(), 0);
        for (uint32_t n = 0; n < dirs.size(); ++n)
            for (uint32_t p = map.Parent(n); p != MapTree::kNone; p = map.Parent(p)) ++below[p];
        for (uint32_t n = 0; n < dirs.size(); ++n) {
            SCOPED_TRACE("seed " + std::to_string(shape.seed) + " node " + std::to_string(n));
            EXPECT_EQ(index.Parent(n), map.Parent(n));
            EXPECT_EQ(Sorted(index.Children(n)), Sorted(map.Children(n)));
            EXPECT_EQ(index.Below(n), below[n]);
            EXPECT_EQ(index.TreeSize(n), dirs.slots()[n].dirsize);
            EXPECT_EQ(index.PathText(n), map.PathText(n));
            const std::string path = index.PathText(n);
            if (n != index.Root()) {
                const std::string name(index.Name(n));
                EXPECT_EQ(path.substr(path.size() - name.size() - 1), name + "/");
                EXPECT_EQ(index.Child(index.Parent(n), name), n);
            }
        }
    }
}

// Records whose paths have no record above them hang under one holding node; a path without a
// record between two records is skipped over.
TEST(TreeIndex, HoldsSeveralTopsAndSkipsPathsWithoutRecords) {
    DirList dirs;
    const auto a = dirs.AddPath(DirList::kNoPath, "/a/");
    const auto b = dirs.AddPath(DirList::kNoPath, "/b/");
    const auto gap = dirs.AddPath(b, "gap/");
    const auto deep = dirs.AddPath(gap, "deep/");
    dirs.PushDir(deep, 5, 5);
    dirs.PushDir(b, 1, 6);
    dirs.PushDir(a, 2, 2);
    const TreeIndex index(dirs);
    ASSERT_EQ(index.Records(), 3u);
    const TreeIndex::Node holder = index.Root();
    EXPECT_FALSE(index.HasRecord(holder));
    EXPECT_EQ(index.TreeSize(holder), 8);
    EXPECT_EQ(index.Below(holder), 3u);
    EXPECT_EQ(Sorted(index.Children(holder)), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(Sorted(index.Children(1)), (std::vector<uint32_t>{0}));  // deep under b
    EXPECT_EQ(index.PathText(0), "/b/gap/deep/");
    EXPECT_EQ(index.Name(0), "deep");

    const TreeIndex empty((DirList()));
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.Root(), TreeIndex::kNone);
}

// A small tree in walk order: `owns` maps a path below the root ("" for the root) to its own
// size; tree sizes are summed here.
void Build(DirList& dirs, const std::string& root, const std::map<std::string, int64_t>& owns) {
    std::map<std::string, DirList::PathId> ids;
    for (const auto& [rel, own] : owns) {  // parents sort before their children
        if (rel.empty()) {
            ids[rel] = dirs.AddPath(DirList::kNoPath, root);
            continue;
        }
        const size_t slash = rel.rfind('/', rel.size() - 2);
        const std::string parent = slash == std::string::npos ? "" : rel.substr(0, slash + 1);
        ids[rel] = dirs.AddPath(ids.at(parent), rel.substr(parent.size()));
    }
    // Children first: the longest paths first is one such order.
    std::vector<std::string> order;
    for (const auto& [rel, own] : owns) order.push_back(rel);
    std::stable_sort(order.begin(), order.end(), [](const std::string& x, const std::string& y) {
        return x.size() > y.size();
    });
    for (const std::string& rel : order) {
        int64_t sum = 0;
        for (const auto& [other, own] : owns)
            if (other.starts_with(rel)) sum += own;
        dirs.PushDir(ids.at(rel), owns.at(rel), sum, owns.at(rel) * 2, sum * 2);
    }
}

TEST(DiffSource, PairsByNameAndMarksNewAndGone) {
    DirList oldDirs, newDirs;
    Build(oldDirs, "/old/", {{"", 1}, {"a/", 10}, {"a/x/", 5}, {"gone/", 7}, {"same/", 3}});
    Build(newDirs, "/new/", {{"", 1}, {"a/", 30}, {"a/x/", 1}, {"fresh/", 4}, {"same/", 3}});
    const DiffSource diff(oldDirs, newDirs, false);
    std::vector<Entry> top;
    diff.Children(diff.Root(), top);
    std::map<std::string, Entry> byName;
    for (const Entry& e : top) byName[std::string(e.name)] = e;
    ASSERT_EQ(byName.size(), 4u);
    EXPECT_EQ(byName["a"].oldTree, 15);
    EXPECT_EQ(byName["a"].tree, 31);
    EXPECT_EQ(byName["a"].Growth(), 16);
    EXPECT_EQ(byName["a"].mark, Mark::None);
    EXPECT_EQ(byName["gone"].mark, Mark::Gone);
    EXPECT_EQ(byName["gone"].Growth(), -7);
    EXPECT_EQ(diff.PathText(byName["gone"].handle), "/old/gone/");
    EXPECT_EQ(byName["fresh"].mark, Mark::New);
    EXPECT_EQ(byName["fresh"].oldTree, 0);
    EXPECT_EQ(byName["same"].Growth(), 0);
    std::vector<Entry> below;
    diff.Children(byName["a"].handle, below);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0].Growth(), -4);
    // The old scan's second measure when it counted the other one.
    const DiffSource other(oldDirs, newDirs, true);
    other.Children(other.Root(), top);
    for (const Entry& e : top) {
        if (e.name == "a") {
            EXPECT_EQ(e.oldTree, 30);
        }
    }
}

}  // namespace
}  // namespace talvek::tui
