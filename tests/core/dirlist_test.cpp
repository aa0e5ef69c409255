#include "scan/dirlist.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace talvek {
namespace {

TEST(DirList, PopOnEmptyClearsTheWorkingRecordOnly) {
    DirList list;
    dirlist r{"/x/", 5, 7};
    list.PopDir(r);
    EXPECT_EQ(r.path, "");
    EXPECT_EQ(r.rootsize, 0);
    EXPECT_EQ(r.dirsize, 0);
    EXPECT_TRUE(list.empty());
}

TEST(DirList, FrontIsTheRecordAddedLast) {
    DirList list;
    list.PushDir({"/a/", 1, 2});
    list.PushDir({"/b/", 3, 4});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.path(0), "/b/");
    EXPECT_EQ(list.path(1), "/a/");
    dirlist r;
    list.PopDir(r);
    EXPECT_EQ(r.path, "/b/");
    EXPECT_EQ(r.rootsize, 3);
    EXPECT_EQ(r.dirsize, 4);
    EXPECT_EQ(list.path(0), "/a/");
    list.PopDir(r);
    EXPECT_EQ(r.path, "/a/");
    EXPECT_TRUE(list.empty());
}

TEST(DirList, PushCopiesTheWorkingRecord) {
    DirList list;
    dirlist w{"/same/", 10, 20};
    list.PushDir(w);
    list.PushDir(w);
    w.path = "/changed/";
    w.rootsize = 99;
    EXPECT_EQ(list.path(0), "/same/");
    EXPECT_EQ(list.path(1), "/same/");
    EXPECT_EQ(list.at(0).rootsize, 10);
    list.slots()[1].rootsize = 11;  // the front record only
    EXPECT_EQ(list.at(0).rootsize, 11);
    EXPECT_EQ(list.at(1).rootsize, 10);
}

TEST(DirList, PathsAreChainsOfSegments) {
    DirList list;
    const auto root = list.AddPath(DirList::kNoPath, "/r/");
    const auto a = list.AddPath(root, "a/");
    const auto ab = list.AddPath(a, "b/");
    list.PushDir(ab, 1, 1);
    list.PushDir(a, 2, 3);
    list.PushDir(root, 4, 7);
    EXPECT_EQ(list.path(0), "/r/");
    EXPECT_EQ(list.path(1), "/r/a/");
    EXPECT_EQ(list.path(2), "/r/a/b/");
    dirlist r;
    list.PopDir(r);
    list.PopDir(r);
    list.PopDir(r);
    EXPECT_EQ(r.path, "/r/a/b/");  // its parents' records were gone, their paths were not
    // The last record took the paths with it: the next walk's paths start afresh.
    ASSERT_TRUE(list.empty());
    const auto fresh = list.AddPath(DirList::kNoPath, "/n/");
    EXPECT_EQ(fresh, 0u);
    list.PushDir(fresh, 0, 0);
    EXPECT_EQ(list.path(0), "/n/");
}

TEST(DirList, CopiesAndMovesKeepRecordsAndPaths) {
    // Grown past several reallocations, so that a copy or a move that shared or lost a block
    // would show.
    DirList list;
    DirList::PathId parent = list.AddPath(DirList::kNoPath, "/r/");
    for (int i = 0; i < 3000; ++i) {
        const DirList::PathId id = list.AddPath(parent, "d" + std::to_string(i) + "/");
        list.PushDir(id, i, 2 * i, 3 * i, 4 * i);
        if (i % 100 == 0) parent = id;
    }
    auto same = [](const DirList& a, const DirList& b) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t pos = 0; pos < a.size(); pos += 7) {
            EXPECT_EQ(a.path(pos), b.path(pos));
            EXPECT_EQ(a.at(pos).dirOther, b.at(pos).dirOther);
        }
    };
    DirList copy(list);
    same(copy, list);
    copy.PushDir(copy.AddPath(DirList::kNoPath, "/only-in-the-copy/"), 1, 1);
    EXPECT_EQ(list.size(), 3000u);  // the copy owns its own arrays
    DirList assigned;
    assigned = list;
    assigned = static_cast<const DirList&>(assigned);  // assigning itself changes nothing
    same(assigned, list);
    DirList moved(std::move(copy));
    EXPECT_EQ(moved.size(), 3001u);
    EXPECT_EQ(moved.path(0), "/only-in-the-copy/");
    moved = std::move(assigned);
    same(moved, list);
}

TEST(DirList, ASegmentOfTheListItselfCanBeAddedAgain) {
    // As a rescan does: the segment is a view into the list's own bytes, which the add may move.
    DirList list;
    DirList::PathId id = list.AddPath(DirList::kNoPath, "/root/");
    for (int i = 0; i < 200; ++i) id = list.AddPath(id, list.Segment(id));
    std::string path;
    list.AppendPath(id, path);
    std::string expect;
    for (int i = 0; i < 201; ++i) expect += "/root/";
    EXPECT_EQ(path, expect);
}

TEST(DirList, DeepChainRebuildsWithoutRecursion) {
    DirList list;
    auto id = list.AddPath(DirList::kNoPath, "/");
    for (int i = 0; i < 100000; ++i) id = list.AddPath(id, "d/");
    list.PushDir(id, 0, 0);
    EXPECT_EQ(list.path(0).size(), 1 + 2 * 100000u);
}

}  // namespace
}  // namespace talvek
