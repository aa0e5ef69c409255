// A parallel walk's directory path, appended to a string in place: for a file that enters the
// kept largest files, without a list of the ancestors.
#pragma once

#include "platform/platform.h"
#include "scan/tally_dirs.h"

#include <cstring>
#include <string>

namespace talvek {

// Appends what NodePath(node) gives: the root's path, then each name and a separator.
inline void AppendNodePath(const platform::DirNode& node, std::string& out) {
    size_t length = 0;
    for (const platform::DirNode* n = &node; n; n = n->parent)
        length += n->nameSize + (n->parent ? 1 : 0);
    const size_t at = out.size();
    out.resize(at + length);
    char* end = out.data() + at + length;
    for (const platform::DirNode* n = &node; n; n = n->parent) {
        if (n->parent) *--end = platform::kSeparator;
        end -= n->nameSize;
        if (n->nameSize > 0) std::memcpy(end, n->nameBytes, n->nameSize);
    }
}

// The node as the tally of files names its directory: by address (nodes stay where they are
// until the walk is over), the segment its name and a separator.
inline TallyDir TallyDirOf(const platform::DirNode& node) {
    if (!node.parent) return {reinterpret_cast<uintptr_t>(&node), 0, {}, 0};
    return {reinterpret_cast<uintptr_t>(&node), reinterpret_cast<uintptr_t>(node.parent),
            node.name(), platform::kSeparator};
}

}  // namespace talvek
