/*
 * Chooses which tiles of a finished layout can show single files, trims a directory's listing to
 * what is kept, and divides the chosen area among those files. The indices tie the steps together:
 * FileHolder::tile points into the layout, MapFileTile::file into the files given to LayoutFiles,
 * so both hold only as long as those vectors are unchanged.
 */
#include "results/treemap_files.h"

#include "results/dir_file_rows.h"
#include "results/treemap_squarify.h"

#include <algorithm>
#include <numeric>

namespace talvek {

std::vector<FileHolder> FileHolders(const MapTree& tree, const std::vector<MapTile>& tiles,
                                    const MapLayoutOptions& options, float minW, float minH,
                                    size_t most) {
    std::vector<FileHolder> out;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const MapTile& t = tiles[i];
        MapRect area = t.rect;
        if (t.kind == MapTile::Directory) {
            // Only a tile that is all files: not opened, its tree its own files.
            if (t.open || tree.RootSize(t.node) <= 0 ||
                tree.RootSize(t.node) != tree.TreeSize(t.node))
                continue;
            area = InnerRect(t.rect, options);
        }
        // The limits apply to the inside of a directory tile, after its border and label are taken
        // off, but to the whole of a files tile.
        if (area.w >= minW && area.h >= minH) out.push_back({static_cast<int>(i), area});
    }
    // The tile index settles equal areas, since neither sort below keeps the order of equal
    // elements.
    const auto larger = [](const FileHolder& a, const FileHolder& b) {
        const double aa = static_cast<double>(a.area.w) * a.area.h;
        const double ba = static_cast<double>(b.area.w) * b.area.h;
        return aa != ba ? aa > ba : a.tile < b.tile;
    };
    if (out.size() > most) {
        std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(most), out.end(),
                          larger);
        out.resize(most);
    } else {
        std::sort(out.begin(), out.end(), larger);
    }
    return out;
}

DirFiles LargestFiles(const DirFiles& all, size_t most) {
    DirFiles out;
    const size_t n = std::min(most, all.files.size());
    out.files.reserve(n);
    // The name bytes are added up first so that `names` is reserved once, at the size these files
    // need and not that of the whole listing.
    size_t bytes = 0;
    for (size_t i = 0; i < n; ++i) bytes += all.files[i].nameSize;
    out.names.reserve(bytes);
    for (size_t i = 0; i < n; ++i) {
        const DirFile& f = all.files[i];
        AddFile(out, all.Name(f), f.size, f.other, f.mtime);
    }
    return out;
}

// Example: a 10 x 10 area, a root size of 200 and files of 100, 40 and 2 give 0.5 pixels a byte.
// With `minArea` 4 the first two are shown (50 and 20 pixels), and the rest is 60 bytes, 30
// pixels.
void LayoutFiles(const DirFiles& files, int64_t rootSize, MapRect area, float minArea,
                 std::vector<MapFileTile>& out) {
    out.clear();
    const double pixels = static_cast<double>(area.w) * area.h;
    if (area.w <= 0 || area.h <= 0 || files.files.empty()) return;
    const double listed = std::accumulate(
        files.files.begin(), files.files.end(), 0.0, [](double sum, const DirFile& f) {
            return sum + static_cast<double>(std::max<int64_t>(f.size, 0));
        });
    // Taking the larger sum keeps `rest` from going below zero when the listing exceeds the root
    // size.
    const double whole = std::max(static_cast<double>(rootSize), listed);
    if (whole <= 0) return;
    const double scale = pixels / whole;
    // The files large enough, then the rest as one item.
    size_t shown = 0;
    double sum = 0;
    // Stops at the first file too small, which is right only because the files come largest first.
    while (shown < files.files.size() &&
           static_cast<double>(files.files[shown].size) * scale >= minArea) {
        sum += static_cast<double>(files.files[shown].size);
        ++shown;
    }
    if (shown == 0) return;
    const double rest = whole - sum;
    // The rest, however small, so that the tiles cover the files tile.
    const size_t count = shown + (rest > 0 ? 1 : 0);
    const auto areaOf = [&](size_t k) {
        return (k < shown ? static_cast<double>(files.files[k].size) : rest) * scale;
    };
    out.reserve(count);
    // The rest goes where its size puts it among the files: the layout wants largest first.
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0U);
    if (count > shown) {
        const auto at =
            std::find_if(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown),
                         [&](uint32_t k) { return areaOf(k) < rest * scale; });
        // Moves the rest from the end to just before the first smaller file: in the example above
        // 0, 1, 2 becomes 0, 2, 1 (50, 30, 20 pixels). When no file is smaller, `at` is already
        // the last place and nothing moves.
        std::rotate(at, order.end() - 1, order.end());
    }
    // The minimum area is 0 here because `minArea` has already chosen the files, and the rest must
    // be placed even when it is tiny.
    Squarify(
        count, [&](size_t k) { return areaOf(order[k]); }, area, 0.0F,
        [&](size_t k, MapRect r) {
            const uint32_t item = order[k];
            out.push_back({r, item < shown ? item : MapFileTile::kRest});
        });
}

// Contains leaves out the right and bottom edges, so a point on the border of two adjoining tiles
// belongs to the right or lower one.
int FileTileAt(const std::vector<MapFileTile>& tiles, float x, float y) {
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i].rect.Contains(x, y)) return static_cast<int>(i);
    return -1;
}

}  // namespace talvek
