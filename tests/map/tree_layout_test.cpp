// The tree over the records and the squarified layout, on generated record lists.

#include "results/treemap_layout.h"
#include "results/treemap_tree.h"
#include "tests/map/generated_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace talvek {
namespace {

using test::Generate;
using test::TreeShape;

// Nodes are numbered like the records, so a node doubles as an index into the record list. The
// checks walk every node and compare its links and sizes with what the paths and the records' own
// sizes say.
TEST(MapTree, ParentsAndChildrenFollowThePaths) {
    DirList dirs;
    Generate(dirs, {.seed = 7, .directories = 2000});
    const MapTree tree(dirs);
    ASSERT_EQ(tree.Records(), dirs.size());
    const MapTree::Node root = tree.Root();
    ASSERT_NE(root, MapTree::kNone);
    EXPECT_EQ(test::PathOf(dirs, root), "/r/");
    // The expected size adds up each record's own bytes and leaves the recorded subtree sums out
    // of it.
    EXPECT_EQ(tree.TreeSize(root), [&] {
        int64_t own = 0;
        for (const auto& s : dirs.slots()) own += s.rootsize;
        return own;
    }());
    size_t seen = 0;
    for (MapTree::Node n = 0; n < tree.Records(); ++n) {
        int64_t sum = tree.RootSize(n);
        // Starts at the largest value so that the first child passes; from then on no child may be
        // larger than the one before it, which pins the order to largest first.
        int64_t last = INT64_MAX;
        for (MapTree::Node c : tree.Children(n)) {
            ++seen;
            EXPECT_EQ(tree.Parent(c), n);
            // A child's path is its parent's plus one segment.
            const std::string cp = test::PathOf(dirs, c);
            // Paths end in a slash, so the search for the parent's slash starts one before it: in
            // "/r/d1/" (6 characters) it starts at index 4, finds the slash at 2 and keeps "/r/".
            EXPECT_EQ(cp.substr(0, cp.rfind('/', cp.size() - 2) + 1), test::PathOf(dirs, n));
            EXPECT_LE(tree.TreeSize(c), last);
            last = tree.TreeSize(c);
            sum += tree.TreeSize(c);
        }
        // The sum began with the node's own files and gained each child's whole subtree, so
        // nothing may be lost or counted twice on the way up.
        EXPECT_EQ(sum, tree.TreeSize(n));
    }
    EXPECT_EQ(seen, tree.Records() - 1);  // every record but the root is someone's child
    EXPECT_EQ(tree.Depth(root), 0u);
    // The bound is 21 bytes a record plus 64 for the tree as a whole: 42,064 bytes for 2,000
    // records. A new field per node has to fit in it.
    EXPECT_LE(tree.MemoryBytes(), 21 * tree.Records() + 64);
}

TEST(MapTree, FindsRecordsByTheirPaths) {
    DirList dirs;
    Generate(dirs, {.seed = 9, .directories = 500});
    const MapTree tree(dirs);
    for (MapTree::Node n = 0; n < tree.Records(); ++n) {
        // Both lookups must lead back to the node they started from, one through the path's text,
        // the other through its id in the list.
        EXPECT_EQ(tree.FindPath(tree.PathText(n)), n);
        EXPECT_EQ(tree.Find(tree.Path(n)), n);
    }
    // A lookup needs the whole path with its closing slash: "/r" does not find the root "/r/", and
    // an unknown last segment does not fall back to its parent.
    for (const char* missing : {"", "/", "/r", "/q/", "/r/d1", "/r/nothere/", "/r/d1/x/"})
        EXPECT_EQ(tree.FindPath(missing), MapTree::kNone) << missing;
}

TEST(MapTree, SeveralTopsShareOneHoldingNodeAndEmptyHasNone) {
    DirList dirs;
    dirs.PushDir({"/a/", 1, 1});
    dirs.PushDir({"/b/", 2, 2});
    const MapTree tree(dirs);
    // The two records are nodes 0 and 1; the holding node comes after them as 2. It has no record,
    // hence no path, and its size is 1 + 2.
    ASSERT_EQ(tree.Root(), 2u);
    EXPECT_EQ(tree.TreeSize(tree.Root()), 3);
    EXPECT_EQ(tree.Path(tree.Root()), DirList::kNoPath);
    ASSERT_EQ(tree.Children(tree.Root()).size(), 2u);
    EXPECT_EQ(tree.Children(tree.Root())[0], 1u);  // the larger first
    EXPECT_EQ(tree.FindPath("/b/"), 1u);
    EXPECT_EQ(tree.FindPath("/c/"), MapTree::kNone);

    const DirList none;
    EXPECT_EQ(MapTree(none).Root(), MapTree::kNone);
    // A layout started from no node gives no tiles at all, not even one for the bounds.
    EXPECT_TRUE(LayoutMap(MapTree(none), MapTree::kNone, {0, 0, 100, 100}).empty());
}

bool Inside(const MapRect& in, const MapRect& out) {
    // Slack for float rounding: a tile may stick out by a thousandth of a pixel on any side.
    constexpr float e = 1e-3F;
    return in.x >= out.x - e && in.y >= out.y - e && in.x + in.w <= out.x + out.w + e &&
           in.y + in.h <= out.y + out.h + e;
}

// Tiles must share more than the slack on both axes to count as overlapping. With one ending at x
// = 200 and the next starting there, 200.001 < 200 is false, so a common edge is allowed.
bool Overlap(const MapRect& a, const MapRect& b) {
    constexpr float e = 1e-3F;
    return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}

// Checks the layout of `tree` in `bounds` against the rules every layout must keep.
void CheckLayout(const MapTree& tree, const std::vector<MapTile>& tiles, MapRect bounds,
                 const MapLayoutOptions& o) {
    // A fatal failure here returns from this function only; the calling test goes on.
    ASSERT_FALSE(tiles.empty());
    // The holder of every tile: the latest directory tile of its parent (breadth-first order).
    std::map<MapTree::Node, size_t> dirTile;
    // Maps the index of a holding tile to the indices of the tiles directly inside it, for the
    // sibling checks below.
    std::map<size_t, std::vector<size_t>> inside;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const MapTile& t = tiles[i];
        EXPECT_GE(t.rect.w * t.rect.h, o.minArea * 0.999F) << i;
        if (i == 0) {
            EXPECT_TRUE(Inside(t.rect, bounds));
        } else {
            // A files tile carries the node of the directory whose files it shows, so that
            // directory holds it; a directory tile is held by its parent.
            const MapTree::Node holder = t.kind == MapTile::Files ? t.node : tree.Parent(t.node);
            // Tested before the lookup, because operator[] would insert a missing holder as tile 0
            // and pass it off as the root.
            ASSERT_TRUE(dirTile.count(holder)) << i;
            const size_t h = dirTile[holder];
            EXPECT_LT(h, i);
            EXPECT_TRUE(tiles[h].open);
            EXPECT_TRUE(Inside(t.rect, tiles[h].rect)) << i;
            EXPECT_EQ(t.depth, tiles[h].depth + 1);
            inside[h].push_back(i);
        }
        // Files tiles stay out: they share their directory's node and would replace it as the
        // holder.
        if (t.kind == MapTile::Directory) dirTile[t.node] = i;
    }
    for (const auto& [h, kids] : inside) {
        const MapTile& p = tiles[h];
        // Siblings never overlap.
        for (size_t a = 0; a < kids.size(); ++a)
            for (size_t b = a + 1; b < kids.size(); ++b)
                EXPECT_FALSE(Overlap(tiles[kids[a]].rect, tiles[kids[b]].rect)) << kids[a];
        // A border or header takes space from the children, so their areas are no longer plain
        // shares of the parent's.
        if (o.border != 0 || o.header != 0) continue;
        // Without margins the area of each child is its share of the parent's, within a pixel.
        const double area = static_cast<double>(p.rect.w) * p.rect.h;
        const double whole = static_cast<double>(tree.TreeSize(p.node));
        for (size_t k : kids) {
            const MapTile& t = tiles[k];
            const double size =
                t.kind == MapTile::Files ? tree.RootSize(t.node) : tree.TreeSize(t.node);
            const double want = area * size / whole;
            const double got = static_cast<double>(t.rect.w) * t.rect.h;
            // The allowance grows with the tile, as float rounding does: for 30,000 square pixels
            // it is 1 + 3 = 4.
            EXPECT_NEAR(got, want, 1.0 + 1e-4 * want) << k;
        }
    }
}

TEST(MapLayout, GeneratedTreesKeepTheRules) {
    struct Case {
        TreeShape shape;
        MapRect bounds;
        MapLayoutOptions options;
    };
    const Case cases[] = {
        {{.seed = 1, .directories = 300}, {0, 0, 800, 600}, {}},
        {{.seed = 2, .directories = 3000, .maxChildren = 12}, {10, 20, 1024, 700}, {}},
        {{.seed = 3, .directories = 3000, .zeroEvery = 3}, {0, 0, 640, 480}, {}},   // zeros
        {{.seed = 4, .directories = 500, .maxChildren = 1}, {0, 0, 300, 900}, {}},  // chains
        {{.seed = 5, .directories = 2000, .maxOwn = 0}, {0, 0, 500, 500}, {}},      // all empty
        {{.seed = 6, .directories = 5000}, {0, 0, 1200, 800}, {.border = 1, .header = 14}},
        {{.seed = 8, .directories = 800}, {0, 0, 97, 3}, {.minArea = 0.25F}},  // a thin strip
    };
    for (const Case& c : cases) {
        // Names the seed in each failure, including those reported from inside CheckLayout.
        SCOPED_TRACE(c.shape.seed);
        DirList dirs;
        Generate(dirs, c.shape);
        const MapTree tree(dirs);
        const std::vector<MapTile> tiles = LayoutMap(tree, tree.Root(), c.bounds, c.options);
        CheckLayout(tree, tiles, c.bounds, c.options);
        if (c.shape.maxOwn == 0) {
            // The root's tile is there even with size zero; its empty subdirectories get none.
            EXPECT_EQ(tiles.size(), 1u);  // nothing has area
        }
        // Equal input, equal output.
        const std::vector<MapTile> again = LayoutMap(tree, tree.Root(), c.bounds, c.options);
        // Fatal, since the comparison below reads as many bytes from both arrays. It compares raw
        // memory, so any padding in MapTile would count too.
        ASSERT_EQ(again.size(), tiles.size());
        EXPECT_EQ(0, std::memcmp(again.data(), tiles.data(), tiles.size() * sizeof(MapTile)));
    }
}

TEST(MapLayout, SingleChildFillsItsParentAndFilesTakeTheirShare) {
    DirList dirs;
    const auto r = dirs.AddPath(DirList::kNoPath, "/r/");
    const auto a = dirs.AddPath(r, "a/");
    const auto b = dirs.AddPath(a, "b/");
    // Paths go in parent first, since each needs its parent's id, while the records go in deepest
    // first; the tree must not depend on a parent's record preceding its children's.
    dirs.PushDir(b, 300, 300);
    dirs.PushDir(a, 0, 300);
    dirs.PushDir(r, 100, 400);
    const MapTree tree(dirs);
    const std::vector<MapTile> tiles = LayoutMap(tree, tree.Root(), {0, 0, 400, 100});
    // r, then a (300) and r's files (100), then b filling a.
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[1].node, tree.Find(a));
    // The 400 × 100 bounds have 40,000 square pixels for 400 bytes: a's 300 get 30,000 and r's own
    // 100 get 10,000.
    EXPECT_FLOAT_EQ(tiles[1].rect.w * tiles[1].rect.h, 30000);
    EXPECT_EQ(tiles[2].kind, MapTile::Files);
    EXPECT_FLOAT_EQ(tiles[2].rect.w * tiles[2].rect.h, 10000);
    EXPECT_EQ(tiles[3].node, tree.Find(b));
    EXPECT_FLOAT_EQ(tiles[3].rect.w, tiles[1].rect.w);
    EXPECT_FLOAT_EQ(tiles[3].rect.h, tiles[1].rect.h);
    // Zoomed into a, the layout starts there.
    const std::vector<MapTile> zoomed = LayoutMap(tree, tree.Find(a), {0, 0, 50, 50});
    // Only a and b: a has no files of its own, so it gets no files tile.
    ASSERT_EQ(zoomed.size(), 2u);
    // Depth counts from the node the layout starts at, so b is at 1 here though it lies two levels
    // below r.
    EXPECT_EQ(zoomed[1].depth, 1);
}

TEST(MapLayout, SquarifiedTilesAreNearSquareAndTinyOnesAreSkipped) {
    // Four big directories and 10,000 tiny ones (40 square pixels together): the tiny ones cost
    // no tiles.
    DirList dirs;
    const auto r = dirs.AddPath(DirList::kNoPath, "/r/");
    int64_t total = 0;
    for (int i = 0; i < 10000; ++i) {
        const auto p = dirs.AddPath(r, "t" + std::to_string(i) + "/");
        dirs.PushDir(p, 1, 1);
        total += 1;
    }
    for (int i = 0; i < 4; ++i) {
        const auto p = dirs.AddPath(r, "big" + std::to_string(i) + "/");
        dirs.PushDir(p, 10'000'000, 10'000'000);
        total += 10'000'000;
    }
    dirs.PushDir(r, 0, total);
    const MapTree tree(dirs);
    const std::vector<MapTile> tiles = LayoutMap(tree, tree.Root(), {0, 0, 400, 400});
    // The root and the four big ones. Each tiny one would get 160,000 / 40,010,000, about 0.004
    // square pixels, far too little for a tile.
    ASSERT_EQ(tiles.size(), 5u);
    for (size_t i = 1; i < tiles.size(); ++i) {
        // Each big one gets about 39,990 square pixels, just under 200 × 200; the tolerance covers
        // what the tiny ones take.
        EXPECT_NEAR(tiles[i].rect.w, 200, 0.2);
        EXPECT_NEAR(tiles[i].rect.h, 200, 0.2);
    }
}

TEST(MapLayout, HitTestingAndNeighbours) {
    DirList dirs;
    const auto r = dirs.AddPath(DirList::kNoPath, "/r/");
    // Four equal children: a 2 × 2 grid in a square.
    for (int i = 0; i < 4; ++i) dirs.PushDir(dirs.AddPath(r, "q" + std::to_string(i) + "/"), 1, 1);
    dirs.PushDir(r, 0, 4);
    const MapTree tree(dirs);
    const std::vector<MapTile> tiles = LayoutMap(tree, tree.Root(), {0, 0, 100, 100});
    ASSERT_EQ(tiles.size(), 5u);
    const int tl = TileAt(tiles, 10, 10);
    const int tr = TileAt(tiles, 90, 10);
    const int bl = TileAt(tiles, 10, 90);
    const int br = TileAt(tiles, 90, 90);
    EXPECT_EQ(std::set<int>({tl, tr, bl, br}).size(), 4u);
    // The root's tile 0 covers the point as well; the hit must be the child drawn on top of it.
    EXPECT_GT(tl, 0);
    // Right and bottom edges are exclusive, so the far corner of the bounds lies in no tile.
    EXPECT_EQ(TileAt(tiles, 100, 100), -1);
    EXPECT_EQ(TileOf(tiles, tiles[static_cast<size_t>(tl)].node), tl);
    struct Move {
        int from;
        MapDirection d;
        int to;
    };
    // Moves there and back between siblings, then the cases that answer -1: leaving the layout at
    // an outer edge, and starting from the root, which has no sibling.
    const Move moves[] = {{tl, MapDirection::Right, tr}, {tr, MapDirection::Left, tl},
                          {tl, MapDirection::Down, bl},  {bl, MapDirection::Up, tl},
                          {br, MapDirection::Up, tr},    {tl, MapDirection::Left, -1},
                          {tl, MapDirection::Up, -1},    {0, MapDirection::Right, -1}};
    for (const Move& m : moves) {
        EXPECT_EQ(NeighbourTile(tree, tiles, m.from, m.d), m.to);
    }
}

}  // namespace
}  // namespace talvek
