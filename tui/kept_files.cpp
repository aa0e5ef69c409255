/*
 * Groups the kept files by directory once, in the constructor, so that In needs a single hash
 * lookup. The map's keys are views of the kept paths, and its values are indexes into that list,
 * which must not change afterwards.
 */
#include "tui/kept_files.h"

#include "platform/platform.h"
#include "tui/size_text.h"

namespace talvek::tui {

KeptFiles::KeptFiles(const FileTally* tally) : none_(tally == nullptr) {
    auto kept = std::make_shared<std::vector<KeptFile>>();
    if (tally) *kept = tally->largest().Sorted();
    kept_ = kept;
    for (size_t i = 0; i < kept->size(); ++i) {
        const std::string_view path = (*kept)[i].path;
        const size_t cut = path.rfind(platform::kSeparator);
        if (cut == std::string_view::npos) continue;
        // The key keeps the separator, as In is given paths that end with it: "/a/b/c.txt" goes
        // under "/a/b/".
        byDir_[path.substr(0, cut + 1)].push_back(static_cast<uint32_t>(i));
    }
}

FileLines KeptFiles::In(Handle dir, const std::string& path) const {
    FileLines out;
    out.dir = dir;
    out.names = kept_;
    if (none_) {
        out.note = "This save kept no files: the sizes above are its directories'";
        return out;
    }
    if (const auto it = byDir_.find(path); it != byDir_.end()) {
        out.entries.reserve(it->second.size());
        for (const uint32_t i : it->second) {
            const KeptFile& f = (*kept_)[i];
            // The key matched `path` exactly, so what follows that many bytes is the bare file
            // name.
            const std::string_view name = std::string_view(f.path).substr(path.size());
            out.entries.push_back(FileEntry(name, f.size, f.other, f.mtime,
                                            static_cast<uint32_t>(out.entries.size())));
        }
    }
    out.note = "The save keeps only the scan's " + Grouped(kept_->size()) +
               " largest files: " + Grouped(out.entries.size()) +
               (out.entries.size() == 1 ? " of them lies here" : " of them lie here");
    return out;
}

}  // namespace talvek::tui
