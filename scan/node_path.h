// A parallel walk's directory path, appended to a string in place: for a file that enters the
// kept largest files, without a list of the ancestors.
#pragma once

#include "platform/platform.h"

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

}  // namespace talvek
