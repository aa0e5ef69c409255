#include "tests/map/generated_tree.h"

#include <algorithm>
#include <random>
#include <vector>

namespace talvek::test {

void Generate(DirList& dirs, const TreeShape& shape) {
    std::mt19937 rng(shape.seed);
    const size_t n = std::max<size_t>(shape.directories, 1);
    // The shape first, breadth first, so that every level fills before the next (a real tree's
    // directories are spread over its branches, not all down the first one): the children of
    // directory k are first[k] .. first[k] + count[k] - 1.
    std::vector<uint32_t> first(n), count(n);
    size_t next = 1;
    for (size_t k = 0; k < n && next < n; ++k) {
        size_t c = k == 0 ? shape.maxChildren : rng() % (shape.maxChildren + 1);
        if (k + 1 == next && c == 0) c = 1;  // the last open directory: keep the tree growing
        c = std::min(c, n - next);
        first[k] = static_cast<uint32_t>(next);
        count[k] = static_cast<uint32_t>(c);
        next += c;
    }
    std::vector<int64_t> own(n);
    for (size_t k = 0; k < n; ++k) {
        own[k] = static_cast<int64_t>(rng() % static_cast<uint64_t>(shape.maxOwn + 1));
        if (shape.zeroEvery && (k + 1) % shape.zeroEvery == 0) own[k] = 0;
    }

    // Then the walk's order: a path when a directory is entered, its record when it is left.
    struct Frame {
        uint32_t k;
        DirList::PathId path;
        int64_t tree;
        uint32_t next;  // children handled
    };
    std::vector<Frame> stack;
    stack.push_back({0, dirs.AddPath(DirList::kNoPath, "/r/"), own[0], 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < count[f.k]) {
            const uint32_t c = first[f.k] + f.next++;
            const DirList::PathId parent = f.path;
            stack.push_back({c, dirs.AddPath(parent, "d" + std::to_string(c) + "/"), own[c], 0});
            continue;
        }
        const Frame done = f;
        stack.pop_back();
        dirs.PushDir(done.path, own[done.k], done.tree);
        if (!stack.empty()) stack.back().tree += done.tree;
    }
}

std::string PathOf(const DirList& dirs, size_t slot) {
    std::string p;
    dirs.AppendPath(dirs.slots()[slot].path, p);
    return p;
}

}  // namespace talvek::test
