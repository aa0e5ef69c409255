#include "scan/dirlist.h"

#include <gtest/gtest.h>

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

TEST(DirList, DeepChainRebuildsWithoutRecursion) {
    DirList list;
    auto id = list.AddPath(DirList::kNoPath, "/");
    for (int i = 0; i < 100000; ++i) id = list.AddPath(id, "d/");
    list.PushDir(id, 0, 0);
    EXPECT_EQ(list.path(0).size(), 1 + 2 * 100000u);
}

}  // namespace
}  // namespace talvek
