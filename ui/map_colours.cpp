#include "ui/map_colours.h"

namespace talvek::ui {

std::shared_ptr<const MapColours> MapPalette::For(const MapTree& tree) {
    auto colours = std::make_shared<MapColours>();
    if (tree.empty()) return colours;
    const auto children = tree.Children(tree.Root());
    colours->reserve(children.size());
    std::string path;
    for (const MapTree::Node child : children) {
        path.clear();
        if (tree.Path(child) != DirList::kNoPath) tree.Dirs().AppendPath(tree.Path(child), path);
        const auto [it, added] = numbers_.try_emplace(path, next_);
        if (added) ++next_;
        colours->emplace(child, it->second);
    }
    return colours;
}

void MapPalette::Reset() {
    numbers_.clear();
    next_ = 0;
}

}  // namespace talvek::ui
