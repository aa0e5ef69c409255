// Each PATH is split into its directory, opened by its path as given (links followed, as a walk
// opens its root), and the item's name in it, which is not followed: a link is trashed as a
// link. A PATH ending with a separator must be a directory.

#include "cli/trash_command.h"

#include "platform/platform.h"
#include "platform/trash.h"

namespace talvek::cli {

namespace {

bool IsSeparator(char c) { return c == '/' || c == platform::kSeparator; }

// The directory holding `path` (ending with a separator) and the item below it, or an empty
// root for a path that names no item of its own ("/", ".", "..").
void Split(const std::string& path, std::string& root, std::string& item) {
    size_t end = path.size();
    while (end > 1 && IsSeparator(path[end - 1])) --end;
    const bool dir = end < path.size();
    size_t cut = end;
    while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
    const std::string name = path.substr(cut, end - cut);
    root.clear();
    item.clear();
    if (name.empty() || name == "." || name == "..") return;
    root = cut == 0 ? std::string(".") + platform::kSeparator : path.substr(0, cut);
    item = root + name;
    if (dir) item += platform::kSeparator;
}

}  // namespace

int RunTrash(const std::vector<std::string>& paths) {
    int failed = 0;
    std::string root, item;
    for (const std::string& path : paths) {
        Split(path, root, item);
        const platform::TrashResult r =
            root.empty() ? platform::TrashResult{EINVAL, "it names no item of its own", {}}
                         : platform::MoveToTrash(root, item);
        if (r.error == 0) continue;
        ++failed;
        platform::WriteErr("talvek-cli: " + path + ": " + r.reason + "\n");
    }
    if (paths.empty()) {
        platform::WriteErr("talvek-cli: --trash needs at least one path\n");
        return 2;
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace talvek::cli
