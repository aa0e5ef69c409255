// The trash's two figures, from one walk of the item.

#include "scan/trash_frees.h"

#include "platform/stat_walk.h"
#include "platform/trash.h"

#include <cerrno>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace talvek {

namespace {

class FreesCounter : public platform::StatVisitor {
  public:
    FreesCounter(std::string root, bool shares) : path_(std::move(root)), shares_(shares) {}

    void EnterDir(const platform::StatEntry& dir, int error, platform::NotEntered) override {
        if (depth_ == 0 && !dir.isDir) {
            // The item is a file: the walk looked at it and could not enter it.
            itemIsFile_ = true;
            Count(dir, path_);
            return;
        }
        if (error != 0) ++frees_.unreadable;
        marks_.push_back(path_.size());
        if (depth_++ > 0) path_.append(dir.name);
        path_ += '/';
    }
    void File(const platform::StatEntry& file) override {
        const size_t mark = path_.size();
        path_.append(file.name);
        Count(file, path_);
        path_.resize(mark);
    }
    void Excluded(std::string_view) override {}
    void LeaveDir() override {
        if (itemIsFile_) return;
        --depth_;
        path_.resize(marks_.back());
        marks_.pop_back();
    }

    // The item is a file (or a link, as itself): no walk.
    void Item(const platform::StatEntry& file) { Count(file, path_); }

    TrashFrees Finish() {
        for (const auto& [id, seen] : linked_) {
            if (seen.met >= seen.links)
                frees_.onceEmptied += seen.free;
            else
                frees_.linkedOutside += seen.disk;
        }
        return frees_;
    }

  private:
    struct Linked {
        uint64_t links;
        uint64_t met;
        int64_t disk;
        int64_t free;
    };
    struct Hash {
        size_t operator()(const std::pair<uint64_t, uint64_t>& k) const noexcept {
            return std::hash<uint64_t>()(k.second * 1000003u ^ k.first);
        }
    };

    // What the file frees once nothing else holds it: its blocks less its shared extents.
    int64_t Unshared(const platform::StatEntry& file, const std::string& path) {
        if (!shares_ || !file.regular || file.diskSize == 0) return file.diskSize;
        const int64_t shared = platform::SharedExtentBytes(path);
        if (shared <= 0) return file.diskSize;
        const int64_t held = shared < file.diskSize ? shared : file.diskSize;
        frees_.shared += held;
        return file.diskSize - held;
    }

    void Count(const platform::StatEntry& file, const std::string& path) {
        if (file.links < 2) {
            ++frees_.files;
            frees_.onceEmptied += Unshared(file, path);
            return;
        }
        auto [it, first] = linked_.try_emplace({file.device, file.inode});
        if (first) {
            ++frees_.files;
            it->second = {file.links, 0, file.diskSize, Unshared(file, path)};
        }
        ++it->second.met;
    }

    std::string path_;
    std::vector<size_t> marks_;
    size_t depth_ = 0;
    bool shares_;
    bool itemIsFile_ = false;
    std::unordered_map<std::pair<uint64_t, uint64_t>, Linked, Hash> linked_;
    TrashFrees frees_;
};

}  // namespace

TrashFrees WhatTrashFrees(const std::string& item, const std::atomic<bool>* stop) {
    const auto failed = [](int error) {
        TrashFrees none;
        none.error = error;
        return none;
    };
    std::string root = item;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // The item is looked at itself first: a walk from it would follow a link to what it points
    // to, which the move leaves where it is (a link named as a directory is not moved at all).
    platform::StatEntry itself;
    if (const int error = platform::StatItself(root, itself); error != 0) return failed(error);
    FreesCounter counter(root, platform::MayShareExtents(root));
    if (!itself.isDir) {
        if (root.size() != item.size()) return failed(ENOTDIR);
        counter.Item(itself);
        return counter.Finish();
    }
    platform::StatWalkOptions options;
    options.oneFileSystem = true;
    if (const int error = platform::StatWalk(root, counter, options, stop); error != 0)
        return failed(error);
    return counter.Finish();
}

}  // namespace talvek
