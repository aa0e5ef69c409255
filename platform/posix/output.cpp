// Outputs on POSIX: standard output, and files replaced through a temporary file beside them.

#include "platform/output.h"
#include "platform/posix/write_fd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

namespace talvek::platform {

namespace {

// The temporary files that exist now, for SIGPIPE at its default, which ends the process
// without unwinding: its handler removes them (unlinkat is safe in a handler) and then lets the
// signal end the process as it would have. A place is free at -1, being filled at -2.
struct TemporaryPlace {
    std::atomic<int> dir{-1};
    char name[NAME_MAX + 1];
};
constexpr int kTemporaryPlaces = 8;
TemporaryPlace g_temporaries[kTemporaryPlaces];

void OnBrokenPipe(int sig) {
    for (auto& t : g_temporaries)
        if (const int dir = t.dir.load(); dir >= 0) unlinkat(dir, t.name, 0);
    signal(sig, SIG_DFL);
    raise(sig);  // held until the handler returns, then the default action
}

void CatchBrokenPipe() {
    static std::atomic<bool> done{false};
    if (done.exchange(true)) return;
    struct sigaction old {};
    if (sigaction(SIGPIPE, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
    struct sigaction sa {};
    sa.sa_handler = OnBrokenPipe;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &sa, nullptr);
}

TemporaryPlace* Remember(int dir, const std::string& name) {
    for (auto& t : g_temporaries) {
        int free = -1;
        if (!t.dir.compare_exchange_strong(free, -2)) continue;
        std::memcpy(t.name, name.c_str(), name.size() + 1);
        t.dir.store(dir);
        return &t;
    }
    return nullptr;  // more at once than the places: only SIGPIPE would leave them behind
}

class StandardOutput final : public Output {
  public:
    int Write(std::string_view bytes) override {
        if (failure_ == 0) failure_ = posix::WriteFd(STDOUT_FILENO, bytes, true);
        return failure_;
    }
    int Failure() const override { return failure_; }
    int Commit() override { return failure_; }

  private:
    int failure_ = 0;
};

// An existing fifo, terminal or device: written where it is.
class DirectFile final : public Output {
  public:
    explicit DirectFile(int fd) : fd_(fd) {}
    ~DirectFile() override { close(fd_); }
    int Write(std::string_view bytes) override {
        if (failure_ == 0) failure_ = posix::WriteFd(fd_, bytes, true);
        return failure_;
    }
    int Failure() const override { return failure_; }
    int Commit() override { return failure_; }

  private:
    int fd_;
    int failure_ = 0;
};

class ReplacedFile final : public Output {
  public:
    ReplacedFile(int dir, std::string name, std::string temporary, int fd)
        : dir_(dir),
          name_(std::move(name)),
          temporary_(std::move(temporary)),
          fd_(fd),
          place_(Remember(dir, temporary_)) {}
    ~ReplacedFile() override {
        if (fd_ >= 0) Discard(0);
        close(dir_);
    }
    int Write(std::string_view bytes) override {
        if (failure_ == 0) failure_ = posix::WriteFd(fd_, bytes, true);
        return failure_;
    }
    int Failure() const override { return failure_; }
    int Commit() override {
        if (fd_ < 0) return failure_;
        if (failure_ != 0) return Discard(failure_);
        if (fsync(fd_) != 0) return Discard(errno);
        const int fd = std::exchange(fd_, -1);
        if (close(fd) != 0) return Discard(errno);
        if (renameat(dir_, temporary_.c_str(), dir_, name_.c_str()) != 0) return Discard(errno);
        Forget();
        // The rename is on the disk once the directory is; a directory opened for search only
        // (no read permission) cannot be flushed, and some file systems flush none (EINVAL).
        if (fsync(dir_) != 0 && errno != EBADF && errno != EINVAL) failure_ = errno;
        return failure_;
    }

  private:
    int Discard(int why) {
        if (fd_ >= 0) close(std::exchange(fd_, -1));
        Forget();
        unlinkat(dir_, temporary_.c_str(), 0);
        failure_ = why;
        return why;
    }
    void Forget() {
        if (place_) place_->dir.store(-1);
        place_ = nullptr;
    }

    int dir_;
    std::string name_, temporary_;
    int fd_;
    TemporaryPlace* place_;
    int failure_ = 0;
};

// A name no other writer picks: the file's own, hidden, with a random tail.
std::string TemporaryName(const std::string& name) {
    uint64_t r = 0;
    if (getrandom(&r, sizeof r, GRND_NONBLOCK) != sizeof r)
        r = static_cast<uint64_t>(getpid()) << 32 ^ static_cast<uint64_t>(clock());
    static std::atomic<uint64_t> counter{0};
    r += counter.fetch_add(0x9E3779B97F4A7C15u);
    static const char hex[] = "0123456789abcdef";
    std::string tail = ".";
    for (int i = 0; i < 12; ++i, r >>= 4) tail += hex[r & 15];
    return "." + name.substr(0, NAME_MAX - 1 - tail.size() - 4) + tail + ".tmp";
}

// The directory part ("." for none) and the name.
std::pair<std::string, std::string> Split(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::unique_ptr<Output> OpenReplaced(const std::string& path, const struct stat* existing,
                                     int& error) {
    std::string target = path;
    if (existing) {  // a link is followed: the file it names is the one replaced
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const auto [dirName, name] = Split(target);
    if (name.empty() || name == "." || name == "..") {
        error = EISDIR;
        return nullptr;
    }
    int dir = open(dirName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 && errno == EACCES) dir = open(dirName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        error = errno;
        return nullptr;
    }
    CatchBrokenPipe();
    // A file replaced keeps its permissions; until they are set the temporary is the owner's.
    const mode_t mode = existing ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = TemporaryName(name);
        const int fd =
            openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        auto out = std::make_unique<ReplacedFile>(dir, name, temporary, fd);
        if (existing) {
            // The owner too where that is allowed (root); otherwise the file becomes ours.
            [[maybe_unused]] const int owner = fchown(fd, existing->st_uid, existing->st_gid);
            if (fchmod(fd, existing->st_mode & 0777) != 0) {
                error = errno;
                return nullptr;  // the destructor removes the temporary and closes `dir`
            }
        }
        return out;
    }
    error = errno;
    close(dir);
    return nullptr;
}

// The identity of what `path` names, links followed ("-": standard output).
bool Identify(const std::string& path, struct stat& st) {
    return path == "-" ? fstat(STDOUT_FILENO, &st) == 0 : stat(path.c_str(), &st) == 0;
}

// Where a file that does not exist yet would be: its directory resolved, and its name.
std::string PlaceOf(const std::string& path) {
    const auto [dirName, name] = Split(path);
    char* real = realpath(dirName.c_str(), nullptr);
    if (!real) return path;
    std::string place = real;
    std::free(real);
    return place + "/" + name;
}

}  // namespace

std::unique_ptr<Output> OpenOutput(const std::string& path, int& error) {
    error = 0;
    if (path == "-") return std::make_unique<StandardOutput>();
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            error = errno;
            return nullptr;
        }
        return OpenReplaced(path, nullptr, error);
    }
    if (S_ISREG(st.st_mode)) {
        // A file we may not write stays, as writing it in place would have left it.
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            error = errno;
            return nullptr;
        }
        return OpenReplaced(path, &st, error);
    }
    if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
        return nullptr;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    return std::make_unique<DirectFile>(fd);
}

bool SameOutput(const std::string& a, const std::string& b) {
    if (a == "-" && b == "-") return true;
    struct stat sa, sb;
    const bool hasA = Identify(a, sa), hasB = Identify(b, sb);
    if (hasA && hasB)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && !S_ISCHR(sa.st_mode);
    if (hasA || hasB || a == "-" || b == "-") return false;
    return PlaceOf(a) == PlaceOf(b);
}

}  // namespace talvek::platform
