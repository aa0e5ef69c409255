// Move to Trash: the item is reached below the scan root without following a link, its info file
// is made in the trash of its own mount, and one rename moves it there; Undo renames it back.
//
// The rename acts on the name in the directory's descriptor, so whatever has the name at that
// instant is what moves, and a link is moved as a link, never what it points to. That it was
// the item looked at before is checked after the rename (device and inode); anything else is
// put back at once.

#include "platform/posix/trash.h"

#include "platform/posix/clear_dir.h"
#include "platform/posix/trash_dirs.h"
#include "platform/posix/trash_info.h"
#include "platform/stat_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace talvek::platform {

namespace posix {

namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";

TrashResult Refused(int error, std::string reason) {
    TrashResult r;
    r.error = error;
    r.reason = std::move(reason);
    return r;
}

std::string Because(const char* what, int error) {
    return std::string(what) + " (" + strerror(error) + ")";
}

// Where the item's directory is reached below the root: the refusals Clear makes, in words.
TrashResult Unreachable(int error) {
    if (error == EINVAL) return Refused(error, "the scan root itself is not moved to the trash");
    if (error == EXDEV) return Refused(error, "it does not lie below the scan root");
    if (error == ENOTDIR)
        return Refused(error,
                       "a directory on its way from the scan root is no longer one "
                       "(a link is not followed)");
    return Refused(error, Because("its directory cannot be reached below the scan root", error));
}

// `path` relative to `topdir` when it lies below it, else as it is.
std::string RelativeTo(const std::string& topdir, const std::string& path) {
    if (topdir == "/") return path.substr(1);
    if (path.size() > topdir.size() + 1 && path.compare(0, topdir.size(), topdir) == 0 &&
        path[topdir.size()] == '/')
        return path.substr(topdir.size() + 1);
    return path;
}

int RenameNoReplace(int from, const std::string& fromName, int to, const std::string& toName) {
    if (renameat2(from, fromName.c_str(), to, toName.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // A file system without the flag: the name was found free when the info file was made.
    if (errno == EINVAL && faccessat(to, toName.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT && renameat(from, fromName.c_str(), to, toName.c_str()) == 0)
        return 0;
    return errno;
}

bool SameItem(int at, const std::string& name, const struct stat& was) {
    struct stat now;
    return fstatat(at, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == was.st_dev &&
           now.st_ino == was.st_ino;
}

// The item looked at before the move, and the checks on it.
struct Item {
    Fd parent = Fd::Failed(0);
    std::string name;
    std::string parentPath;
    struct stat st {};
    MountKey mount;
};

TrashResult LookAt(const std::string& root, const std::string& path, Resolve how, Item& item) {
    if (const int error = OpenItemParent(root, path, how, item.parent, item.name))
        return Unreachable(error);
    const int at = item.parent.get();
    if (fstatat(at, item.name.c_str(), &item.st, AT_SYMLINK_NOFOLLOW) != 0)
        return Refused(errno, Because("it cannot be looked at", errno));
    if (!path.empty() && path.back() == '/' && !S_ISDIR(item.st.st_mode))
        return Refused(ENOTDIR, "it is no longer a directory (a link is not followed)");
    MountKey parentMount;
    if (!MountOf(at, item.name.c_str(), item.mount) || !MountOf(at, "", parentMount))
        return Refused(errno, Because("its file system cannot be looked at", errno));
    if (!(item.mount == parentMount))
        return Refused(EBUSY, "it is a mount point: it is not moved off its file system");
    if (const int error = PathOf(at, item.parentPath))
        return Refused(error, Because("its directory has no path", error));
    return {};
}

class DiskCounter : public StatVisitor {
  public:
    void EnterDir(const StatEntry& dir, int, NotEntered) override { bytes_ += dir.diskSize; }
    void File(const StatEntry& f) override {
        if (f.links < 2 || seen_.insert({f.device, f.inode}).second) bytes_ += f.diskSize;
    }
    void Excluded(std::string_view) override {}
    void LeaveDir() override {}
    int64_t bytes() const { return bytes_; }

  private:
    struct Hash {
        size_t operator()(const std::pair<uint64_t, uint64_t>& k) const noexcept {
            return std::hash<uint64_t>()(k.second * 1000003u ^ k.first);
        }
    };
    std::unordered_set<std::pair<uint64_t, uint64_t>, Hash> seen_;
    int64_t bytes_ = 0;
};

}  // namespace

int64_t DiskBytesBelow(const std::string& dir) {
    DiskCounter counter;
    StatWalkOptions options;
    options.oneFileSystem = true;
    if (StatWalk(dir, counter, options) != 0) return -1;
    return counter.bytes();
}

TrashResult MoveToTrash(const std::string& root, const std::string& path, Resolve how) {
    Item item;
    if (TrashResult look = LookAt(root, path, how, item); look.error != 0) return look;
    TrashDir trash;
    std::string why;
    if (const int error = FindTrash(item.mount, item.parentPath, trash, why))
        return Refused(error,
                       "no trash can be used on its file system, and nothing is copied "
                       "to another one: " +
                           why);
    const std::string old =
        item.parentPath == "/" ? "/" + item.name : item.parentPath + "/" + item.name;
    const std::string shown = trash.topdir.empty() ? old : RelativeTo(trash.topdir, old);
    std::string name;
    if (const int error = MakeInfoFile(trash.info.get(), trash.files.get(), item.name,
                                       PercentEncode(shown), name))
        return Refused(error, Because("the trash's info file cannot be made", error));
    const std::string infoName = name + std::string(kInfoSuffix);
    const int at = item.parent.get();
    if (const int error = RenameNoReplace(at, item.name, trash.files.get(), name)) {
        unlinkat(trash.info.get(), infoName.c_str(), 0);
        if (error == EXDEV)
            return Refused(error, "the trash is on another file system, and nothing is copied");
        return Refused(error, Because("it cannot be moved into the trash", error));
    }
    if (!SameItem(trash.files.get(), name, item.st)) {
        // Something took the item's place between the look and the rename: it goes back.
        if (RenameNoReplace(trash.files.get(), name, at, item.name) != 0)
            return Refused(EAGAIN,
                           "it was replaced while it was moved, and what took its place "
                           "is now in the trash as " +
                               trash.path + "/files/" + name);
        unlinkat(trash.info.get(), infoName.c_str(), 0);
        return Refused(ENOTDIR,
                       "it was replaced while it was moved (a link is not followed); "
                       "nothing was moved");
    }
    if (S_ISDIR(item.st.st_mode))
        UpdateDirectorySizes(trash.dir.get(), trash.info.get(), name,
                             DiskBytesBelow(trash.path + "/files/" + name));
    TrashResult done;
    done.ticket = {root,
                   path,
                   trash.path,
                   name,
                   static_cast<uint64_t>(item.st.st_dev),
                   static_cast<uint64_t>(item.st.st_ino),
                   S_ISDIR(item.st.st_mode)};
    return done;
}

TrashResult RestoreFromTrash(const TrashTicket& ticket, Resolve how) {
    Fd parent = Fd::Failed(0);
    std::string name;
    if (const int error = OpenItemParent(ticket.root, ticket.path, how, parent, name))
        return Unreachable(error);
    const int dirFd = open(ticket.trash.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return Refused(errno, Because("the trash cannot be opened", errno));
    const Fd dir(dirFd);
    const Fd files(openat(dirFd, "files", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const Fd info(openat(dirFd, "info", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (files.get() < 0 || info.get() < 0 ||
        fstatat(files.get(), ticket.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        st.st_dev != ticket.device || st.st_ino != ticket.inode)
        return Refused(ENOENT, "the trash no longer holds it");
    if (const int error = RenameNoReplace(files.get(), ticket.name, parent.get(), name)) {
        if (error == EEXIST || error == ENOTEMPTY)
            return Refused(EEXIST, "its place is taken again: it stays in the trash");
        return Refused(error, Because("it cannot be put back", error));
    }
    unlinkat(info.get(), (ticket.name + std::string(kInfoSuffix)).c_str(), 0);
    if (ticket.isDir) UpdateDirectorySizes(dirFd, info.get(), ticket.name, -1);
    return {};
}

}  // namespace posix

TrashResult MoveToTrash(const std::string& root, const std::string& path) {
    return posix::MoveToTrash(root, path, posix::Resolve::Kernel);
}

TrashResult RestoreFromTrash(const TrashTicket& ticket) {
    return posix::RestoreFromTrash(ticket, posix::Resolve::Kernel);
}

}  // namespace talvek::platform
