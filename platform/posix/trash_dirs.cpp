// The home trash, and the trashes at the top of other file systems.
//
// A trash must be on the item's own mount: a rename does not leave it, and nothing is ever
// copied. The top directory's shared .Trash is used only when it is a real directory (not a
// link) with the sticky bit, so that no other user can swap or remove the per-user directory in
// it; the per-user directories must be real directories owned by this user.

#include "platform/posix/trash_dirs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace talvek::platform::posix {

namespace {

std::string Why(const std::string& what, const char* why) { return what + ": " + why; }
std::string Why(const std::string& what, int error) { return Why(what, strerror(error)); }

void AddReason(std::string& reason, const std::string& more) {
    if (!reason.empty()) reason += "; ";
    reason += more;
}

// The user's data directory: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share (the home from the password database when HOME is unset).
std::string DataHome() {
    const char* xdg = getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = getenv("HOME");
    std::string base = home != nullptr && home[0] != '\0' ? home : "";
    if (base.empty())
        if (const passwd* pw = getpwuid(getuid()); pw != nullptr) base = pw->pw_dir;
    return base + "/.local/share";
}

// mkdir -p, each missing directory made with mode 0700.
void MakeParents(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos) return;
    }
}

// `name` below `at`, made (0700) where missing: a real directory, owned by this user when
// `owned`.
Fd OwnDir(int at, const char* name, bool owned) {
    if (mkdirat(at, name, 0700) != 0 && errno != EEXIST) return Fd::Failed(errno);
    const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Fd::Failed(errno == ELOOP ? ENOTDIR : errno);
    Fd dir(fd);
    struct stat st;
    if (fstat(fd, &st) != 0) return Fd::Failed(errno);
    if (owned && st.st_uid != getuid()) return Fd::Failed(EPERM);
    return dir;
}

// files/ and info/ in the trash `dir`, and the check that it is on `mount`.
int Complete(TrashDir& t, const MountKey& mount) {
    MountKey at;
    if (!MountOf(t.dir.get(), "", at)) return errno;
    if (!(at == mount)) return EXDEV;
    t.files = OwnDir(t.dir.get(), "files", false);
    if (t.files.get() < 0) return t.files.error();
    t.info = OwnDir(t.dir.get(), "info", false);
    return t.info.get() < 0 ? t.info.error() : 0;
}

int HomeTrash(const std::string& dataHome, TrashDir& t) {
    MakeParents(dataHome);
    const int base = open(dataHome.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) return errno;
    const Fd home(base);
    t.dir = OwnDir(base, "Trash", true);
    if (t.dir.get() < 0) return t.dir.error();
    t.path = dataHome + "/Trash";
    return 0;
}

// The mount point above `parentPath` on `mount`: the highest directory on the way up that is
// still on it.
std::string TopDir(const MountKey& mount, std::string path) {
    while (path.size() > 1) {
        const size_t cut = path.rfind('/');
        const std::string up = cut == 0 ? "/" : path.substr(0, cut);
        MountKey key;
        if (!MountOf(AT_FDCWD, up.c_str(), key) || !(key == mount)) break;
        path = up;
    }
    return path;
}

// $topdir/.Trash/$uid: only below a sticky directory that is no link.
int SharedTrash(int top, const std::string& uid, TrashDir& t, std::string& why) {
    struct stat st;
    if (fstatat(top, ".Trash", &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        why = "is no directory (a link is not followed)";
        return ENOTDIR;
    }
    if ((st.st_mode & S_ISVTX) == 0) {
        why = "has no sticky bit";
        return EPERM;
    }
    const Fd shared = OwnDir(top, ".Trash", false);
    if (shared.get() < 0) return shared.error();
    t.dir = OwnDir(shared.get(), uid.c_str(), true);
    return t.dir.get() < 0 ? t.dir.error() : 0;
}

int TopTrash(const MountKey& mount, const std::string& topdir, TrashDir& out, std::string& reason) {
    const int top = open(topdir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        AddReason(reason, Why(topdir, errno));
        return errno;
    }
    const Fd topFd(top);
    const std::string uid = std::to_string(getuid());
    const std::string prefix = topdir == "/" ? std::string() : topdir;
    std::string why;
    int error = SharedTrash(top, uid, out, why);
    if (error == 0 && (error = Complete(out, mount)) == 0) {
        out.path = prefix + "/.Trash/" + uid;
        out.topdir = topdir;
        return 0;
    }
    if (error != ENOENT)
        AddReason(reason, Why(prefix + "/.Trash", why.empty() ? strerror(error) : why.c_str()));
    out = TrashDir();
    const std::string own = ".Trash-" + uid;
    out.dir = OwnDir(top, own.c_str(), true);
    error = out.dir.get() < 0 ? out.dir.error() : Complete(out, mount);
    if (error == 0) {
        out.path = prefix + "/" + own;
        out.topdir = topdir;
        return 0;
    }
    AddReason(reason, Why(prefix + "/" + own, error));
    return error;
}

}  // namespace

bool MountOf(int at, const char* name, MountKey& key) {
    struct statx sx {};
    const int flags = AT_SYMLINK_NOFOLLOW | (name[0] == '\0' ? AT_EMPTY_PATH : 0);
    if (statx(at, name, flags, STATX_BASIC_STATS | STATX_MNT_ID, &sx) != 0) return false;
    key.device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    key.mount = (sx.stx_mask & STATX_MNT_ID) != 0 ? sx.stx_mnt_id : 0;
    return true;
}

int PathOf(int fd, std::string& path) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char buffer[PATH_MAX + 1];
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n < 0) return errno;
    path.assign(buffer, static_cast<size_t>(n));
    return path.empty() || path.front() != '/' ? ENOENT : 0;
}

int FindTrash(const MountKey& mount, const std::string& parentPath, TrashDir& out,
              std::string& reason) {
    const std::string dataHome = DataHome();
    MountKey home;
    MakeParents(dataHome);
    const int homeFd = open(dataHome.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const Fd homeDir = homeFd >= 0 ? Fd(homeFd) : Fd::Failed(errno);
    if (homeDir.get() >= 0 && MountOf(homeDir.get(), "", home) && home == mount) {
        int error = HomeTrash(dataHome, out);
        if (error == 0) error = Complete(out, mount);
        if (error == 0) return 0;
        AddReason(reason, Why(dataHome + "/Trash", error));
        return error;
    }
    return TopTrash(mount, TopDir(mount, parentPath), out, reason);
}

}  // namespace talvek::platform::posix
