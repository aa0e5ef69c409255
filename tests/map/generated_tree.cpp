#include "tests/map/generated_tree.h"

#include <random>
#include <vector>

namespace talvek::test {

void Generate(DirList& dirs, const TreeShape& shape) {
    std::mt19937 rng(shape.seed);
    struct Frame {
        DirList::PathId path;
        int64_t own;
        int64_t tree;
        unsigned children;
    };
    std::vector<Frame> stack;
    size_t made = 0;
    auto enter = [&](DirList::PathId parent, const std::string& name) {
        const DirList::PathId id = dirs.AddPath(parent, name);
        ++made;
        int64_t own = static_cast<int64_t>(rng() % static_cast<uint64_t>(shape.maxOwn + 1));
        if (shape.zeroEvery && made % shape.zeroEvery == 0) own = 0;
        stack.push_back({id, own, own, static_cast<unsigned>(rng() % (shape.maxChildren + 1))});
    };
    enter(DirList::kNoPath, "/r/");
    stack.back().children = shape.maxChildren;  // the root always branches
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.children > 0 && made < shape.directories) {
            --f.children;
            enter(f.path, "d" + std::to_string(made) + "/");
            continue;
        }
        const Frame done = f;
        stack.pop_back();
        dirs.PushDir(done.path, done.own, done.tree);
        if (!stack.empty()) stack.back().tree += done.tree;
    }
}

std::string PathOf(const DirList& dirs, size_t slot) {
    std::string p;
    dirs.AppendPath(dirs.slots()[slot].path, p);
    return p;
}

}  // namespace talvek::test
