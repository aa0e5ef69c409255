// Files on the map, headless: which files tiles show files, what is kept of a listing, and the
// layout of the files inside their tile.

#include "results/dir_file_rows.h"
#include "results/treemap_files.h"
#include "results/treemap_layout.h"
#include "results/treemap_text.h"
#include "results/treemap_tree.h"
#include "tests/map/generated_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace talvek {
namespace {

// File i has sizes[i], so the file number in a tile also indexes the sizes of a case.
DirFiles Files(const std::vector<int64_t>& sizes) {
    DirFiles list;
    for (size_t i = 0; i < sizes.size(); ++i)
        AddFile(list, "f" + std::to_string(i) + ".bin", sizes[i], sizes[i], 0);
    return list;
}

double Area(const MapRect& r) { return static_cast<double>(r.w) * r.h; }

// Two tiles overlap only if they reach into each other by more than 1e-3 on both axes; a shared
// edge blurred by float rounding does not count.
bool Overlap(const MapRect& a, const MapRect& b) {
    return a.x < b.x + b.w - 1e-3 && b.x < a.x + a.w - 1e-3 && a.y < b.y + b.h - 1e-3 &&
           b.y < a.y + a.h - 1e-3;
}

// Every case: the tiles lie inside the area without overlapping, each file's area is its share
// of the larger of the root size and the listing's sum, and the rest takes what is left.
TEST(MapFileLayout, FilesAndTheRestShareTheirTileBySize) {
    struct Case {
        const char* what;
        std::vector<int64_t> sizes;
        int64_t rootSize;
        MapRect area;
        float minArea;
        size_t files;  // file tiles expected
        bool rest;
    };
    // In the second case 800 of 1000 is listed, so the rest gets a fifth of the 10000 area. When
    // the disk grew, 800 + 700 = 1500 replaces the root size of 1000, and the first file gets 3000
    // * 800 / 1500 = 1600. Among the small files, size 10 would get 1600 * 10 / 5011, about 3.2,
    // below the minimum of 30, and joins the rest. That rest is itself only about 3.5 large: the
    // minimum holds for files, not for the rest.
    const Case cases[] = {
        {"files add up, no rest", {600, 300, 100}, 1000, {10, 20, 200, 100}, 4, 3, false},
        {"a rest smaller than the files", {500, 300}, 1000, {0, 0, 100, 100}, 4, 2, true},
        {"a rest larger than every file", {200, 100}, 1000, {0, 0, 300, 80}, 4, 2, true},
        {"the disk grew: the listing is the whole", {800, 700}, 1000, {0, 0, 50, 60}, 4, 2, false},
        {"small files go into the rest", {5000, 10, 1}, 5011, {0, 0, 40, 40}, 30, 1, true},
        {"no file large enough: nothing", {3, 2}, 100000, {0, 0, 40, 40}, 36, 0, false},
        {"no files listed: nothing", {}, 1000, {0, 0, 40, 40}, 4, 0, false},
        {"an empty area: nothing", {10}, 10, {0, 0, 0, 40}, 4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DirFiles files = Files(c.sizes);
        std::vector<MapFileTile> tiles = {{{1, 1, 1, 1}, 7}};  // cleared first
        LayoutFiles(files, c.rootSize, c.area, c.minArea, tiles);
        const size_t rests =
            static_cast<size_t>(std::count_if(tiles.begin(), tiles.end(), [](const MapFileTile& t) {
                return t.file == MapFileTile::kRest;
            }));
        EXPECT_EQ(tiles.size() - rests, c.files);
        EXPECT_EQ(rests, c.rest ? 1U : 0U);
        // With no tile there is nothing to measure, and the coverage check below would fail on a
        // sum of 0.
        if (tiles.empty()) continue;
        double listed = 0;
        for (const int64_t s : c.sizes) listed += static_cast<double>(s);
        // The same whole that the layout has to divide by: the listing's sum wins if it exceeds
        // the root size.
        const double whole = std::max(listed, static_cast<double>(c.rootSize));
        for (size_t i = 0; i < tiles.size(); ++i) {
            const MapRect& r = tiles[i].rect;
            EXPECT_GE(r.x, c.area.x - 1e-3);
            EXPECT_GE(r.y, c.area.y - 1e-3);
            EXPECT_LE(r.x + r.w, c.area.x + c.area.w + 1e-3);
            EXPECT_LE(r.y + r.h, c.area.y + c.area.h + 1e-3);
            for (size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(r, tiles[j].rect)) << i << " " << j;
            if (tiles[i].file == MapFileTile::kRest) continue;
            const double size = static_cast<double>(c.sizes[tiles[i].file]);
            // The tolerance is 1 % of the whole area, not of the tile. The rest is skipped above;
            // its area follows from the coverage check below.
            EXPECT_NEAR(Area(r), Area(c.area) * size / whole, 0.01 * Area(c.area));
        }
        // Files are those largest first, each once.
        std::vector<uint32_t> order;
        for (const MapFileTile& t : tiles)
            if (t.file != MapFileTile::kRest) order.push_back(t.file);
        // Tiles may come in any order. Once sorted, the numbers must be 0, 1, 2 and so on without
        // a gap or a repeat; as the sizes of a case are listed largest first, those are the
        // largest files.
        std::sort(order.begin(), order.end());
        for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
        double covered = 0;
        for (const MapFileTile& t : tiles) covered += Area(t.rect);
        // Together with the checks for overlap and bounds, this shows that the tiles fill the
        // area.
        EXPECT_NEAR(covered, Area(c.area), 0.01 * Area(c.area));
    }
}

TEST(MapFileLayout, APointFindsTheFileTileUnderIt) {
    // 600 + 400 make up the whole 1000, so there is no rest and exactly two tiles.
    const DirFiles files = Files({600, 400});
    std::vector<MapFileTile> tiles;
    LayoutFiles(files, 1000, {0, 0, 100, 50}, 4, tiles);
    ASSERT_EQ(tiles.size(), 2U);
    for (int i = 0; i < 2; ++i) {
        const MapRect& r = tiles[static_cast<size_t>(i)].rect;
        // The result is the position in tiles, not the number of the file.
        EXPECT_EQ(FileTileAt(tiles, r.x + r.w / 2, r.y + r.h / 2), i);
    }
    // Half a unit past the right edge of the area, which is 100 wide.
    EXPECT_EQ(FileTileAt(tiles, 100.5F, 10), -1);
}

// On generated trees: files tiles and tiles of directories of nothing but files, only those
// large enough, largest first, at most `most`.
TEST(MapFileHolders, TheLargestHoldersOfALayoutUpToACount) {
    DirList dirs;
    test::Generate(dirs, {.seed = 5, .directories = 120, .maxChildren = 4});
    const MapTree tree(dirs);
    const MapLayoutOptions options{.border = 1, .header = 14};
    const std::vector<MapTile> tiles = LayoutMap(tree, tree.Root(), {0, 0, 1200, 800}, options);
    // The expected count is worked out here from the tiles themselves, apart from FileHolders.
    size_t files = 0;
    size_t leaves = 0;
    for (const MapTile& t : tiles) {
        if (t.kind == MapTile::Files) {
            // Adds 1 if the tile is at least 40 by 40, otherwise 0.
            files += t.rect.w >= 40 && t.rect.h >= 40;
        } else if (!t.open && tree.RootSize(t.node) > 0 &&
                   tree.RootSize(t.node) == tree.TreeSize(t.node)) {
            // Root size equal to tree size means that no subdirectory adds bytes, so the
            // directory's whole content is its own files. The inside is measured, since the border
            // and header take room from the tile.
            const MapRect in = InnerRect(t.rect, options);
            leaves += in.w >= 40 && in.h >= 40;
        }
    }
    // More than 3 of both sorts, so the limit of 3 below really cuts the list.
    ASSERT_GT(files, 3U);
    ASSERT_GT(leaves, 3U);
    const size_t large = files + leaves;
    // A limit below the count, equal to it and above it; the last must not give more holders than
    // there are.
    for (const size_t most : {size_t{3}, large, large + 10}) {
        SCOPED_TRACE(most);
        const std::vector<FileHolder> holders = FileHolders(tree, tiles, options, 40, 40, most);
        EXPECT_EQ(holders.size(), std::min(most, large));
        // Larger than the whole 1200 by 800 map, so the first holder passes the order check.
        double last = 1e30;
        for (const FileHolder& h : holders) {
            const MapTile& t = tiles[static_cast<size_t>(h.tile)];
            if (t.kind == MapTile::Directory) {
                EXPECT_FALSE(t.open);
                EXPECT_EQ(tree.RootSize(t.node), tree.TreeSize(t.node));
                const MapRect in = InnerRect(t.rect, options);
                EXPECT_EQ(h.area.y, in.y);  // below its label
                EXPECT_EQ(h.area.h, in.h);
            } else {
                EXPECT_EQ(h.area.w, t.rect.w);
            }
            EXPECT_GE(h.area.w, 40);
            EXPECT_GE(h.area.h, 40);
            // Equal areas may follow each other; only a larger one after a smaller one breaks the
            // order.
            EXPECT_LE(Area(h.area), last);
            last = Area(h.area);
        }
    }
    // No tile of a 1200 by 800 map can be 5000 wide.
    EXPECT_TRUE(FileHolders(tree, tiles, options, 5000, 5000, 300).empty());
}

TEST(MapFileLists, OnlyTheLargestFilesAreKeptWithTheirNamesAndKinds) {
    // The two sizes differ on purpose, to tell them apart in the result. README is the one left
    // out although its second size, 4096, is the largest of the three.
    DirFiles all;
    AddFile(all, "disc.iso", 900, 1000, 11);
    AddFile(all, "notes.TXT", 500, 512, 22);
    AddFile(all, "README", 10, 4096, 33);
    const DirFiles two = LargestFiles(all, 2);
    ASSERT_EQ(two.files.size(), 2U);
    EXPECT_EQ(two.Name(two.files[0]), "disc.iso");
    EXPECT_EQ(DirFiles::Kind(two.files[1]), ".txt");
    EXPECT_EQ(two.files[1].other, 512);
    EXPECT_EQ(two.files[1].mtime, 22);
    // The names lie end to end without a separator, 8 + 9 = 17 bytes, so the kept files have to
    // point at their places in this new string.
    EXPECT_EQ(two.names, "disc.isonotes.TXT");  // nothing of the others
    EXPECT_EQ(LargestFiles(all, 10).files.size(), 3U);
}

TEST(MapFileLists, TheHoverNamesTheFileAndItsSize) {
    // 3 << 20 bytes are 3.00 MB, and 3 of 12 is a share of 25.0 %.
    EXPECT_EQ(MapFileHoverText("/r/big/disc.iso", 3 << 20, 12 << 20),
              "/r/big/disc.iso\nFile: 3.00 MB\nShare of the scan: 25.0 %");
}

}  // namespace
}  // namespace talvek
