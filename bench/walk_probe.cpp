// A bare walk with knobs, to find out what a walker can change in the kernel's cost per entry:
// the thread count, the order in which a directory's entries are looked at, and the status call.
// Like bare_walk it keeps nothing but totals; every directory is opened relative to its parent.
//
//   walk_probe [--threads N] [--order dir|inode|name] [--stat fstatat|statx|dtype] [--rounds N]
//              DIR...
//
// --order inode sorts each listing by inode number before looking at it (the order in which the
// file system made the inodes and, on a fresh tree, their dentries); --stat statx asks for the
// type and the size only; --stat dtype looks at no directory (d_type says what it is: the open
// that follows is the look-up it needs anyway). The trees are walked in turn, round after round;
// one line per walk: seconds, entries and nanoseconds an entry (wall time, and CPU time of all
// threads in the kernel and in user space).

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dir_entries.h"

namespace {

enum class Order { Dir, Inode, Name };
enum class Stat { Fstatat, Statx, Dtype };

struct Options {
    int threads = 1;
    Order order = Order::Dir;
    Stat stat = Stat::Fstatat;
    int rounds = 1;
    std::vector<std::string> trees;
};

// An open directory shared by its pending subdirectories: the last one opened closes it.
struct Parent {
    int fd;
    std::atomic<int> pending;
};

struct Todo {
    Parent* parent;  // null for the root
    std::string name;
};

struct Entry {
    uint64_t ino;
    unsigned char type;
    std::string name;
};

struct Totals {
    uint64_t dirs = 0, entries = 0, bytes = 0, unopened = 0;
};

// The directories not yet opened, shared by all workers; the walk ends when it is empty and
// no worker is busy (a busy worker may still add to it).
class Work {
  public:
    void Push(std::vector<Todo>& todos) {
        if (todos.empty()) return;
        {
            std::lock_guard lock(mutex_);
            for (Todo& t : todos) stack_.push_back(std::move(t));
        }
        todos.clear();
        ready_.notify_all();
    }
    bool Pop(Todo& out) {
        std::unique_lock lock(mutex_);
        --busy_;
        for (;;) {
            if (!stack_.empty()) {
                out = std::move(stack_.back());
                stack_.pop_back();
                ++busy_;
                return true;
            }
            if (busy_ == 0) {
                ready_.notify_all();
                return false;
            }
            ready_.wait(lock);
        }
    }
    void Start(Todo root, int workers) {
        stack_.push_back(std::move(root));
        busy_ = workers;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<Todo> stack_;
    int busy_ = 0;
};

char* ThreadBuffer() {
    thread_local std::vector<char> buffer(64 * 1024);
    return buffer.data();
}

void List(int fd, std::vector<Entry>& out) {
    out.clear();
    ForEachEntry(fd, ThreadBuffer(), 64 * 1024, [&](const struct dirent64& d) {
        out.push_back({d.d_ino, d.d_type, d.d_name});
    });
}

// Whether the entry is a directory, and the bytes of a file; false when it vanished.
bool Look(int fd, const Entry& e, Stat how, bool& isDir, uint64_t& bytes) {
    if (how == Stat::Dtype && e.type == DT_DIR) {
        isDir = true;
        return true;
    }
    if (how == Stat::Statx) {
        struct statx sx;
        if (statx(fd, e.name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
                  STATX_TYPE | STATX_SIZE, &sx) != 0)
            return false;
        isDir = S_ISDIR(sx.stx_mode);
        bytes = sx.stx_size;
        return true;
    }
    struct stat st;
    if (fstatat(fd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    isDir = S_ISDIR(st.st_mode);
    bytes = static_cast<uint64_t>(st.st_size);
    return true;
}

void Sort(std::vector<Entry>& entries, Order order) {
    if (order == Order::Inode)
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.ino < b.ino; });
    else if (order == Order::Name)
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

void Worker(Work& work, const Options& o, Totals& t) {
    std::vector<Entry> entries;
    std::vector<Todo> found;
    Todo todo;
    while (work.Pop(todo)) {
        const int parentFd = todo.parent ? todo.parent->fd : AT_FDCWD;
        const int fd =
            openat(parentFd, todo.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (todo.parent && todo.parent->pending.fetch_sub(1) == 1) {
            close(todo.parent->fd);
            delete todo.parent;
        }
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE) ++t.unopened;  // the walk is cut short
            continue;
        }
        ++t.dirs;
        List(fd, entries);
        Sort(entries, o.order);
        auto* self = new Parent{fd, {0}};
        for (const Entry& e : entries) {
            ++t.entries;
            bool isDir = false;
            uint64_t bytes = 0;
            if (!Look(fd, e, o.stat, isDir, bytes)) continue;
            if (isDir)
                found.push_back({self, e.name});
            else
                t.bytes += bytes;
        }
        if (found.empty()) {
            close(fd);
            delete self;
            continue;
        }
        self->pending = static_cast<int>(found.size());
        work.Push(found);
    }
}

double Seconds(const struct timeval& tv) { return tv.tv_sec + tv.tv_usec / 1e6; }

void Walk(const std::string& tree, const Options& o) {
    Work work;
    work.Start({nullptr, tree}, o.threads);
    std::vector<Totals> totals(o.threads);
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> crew;
    for (int i = 0; i < o.threads; ++i) crew.emplace_back([&, i] { Worker(work, o, totals[i]); });
    for (std::thread& t : crew) t.join();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    getrusage(RUSAGE_SELF, &after);
    Totals sum;
    for (const Totals& t : totals) {
        sum.dirs += t.dirs;
        sum.entries += t.entries;
        sum.bytes += t.bytes;
        sum.unopened += t.unopened;
    }
    if (sum.unopened != 0)
        std::fprintf(stderr, "%s: %llu directories not opened: out of descriptors\n", tree.c_str(),
                     static_cast<unsigned long long>(sum.unopened));
    const double sys = Seconds(after.ru_stime) - Seconds(before.ru_stime);
    const double user = Seconds(after.ru_utime) - Seconds(before.ru_utime);
    const double perEntry = 1e9 / static_cast<double>(std::max<uint64_t>(sum.entries, 1));
    std::printf("%s\t%.3f s\t%llu dirs\t%llu entries\twall %.0f ns\tsys %.0f ns\tuser %.0f ns\n",
                tree.c_str(), wall, static_cast<unsigned long long>(sum.dirs),
                static_cast<unsigned long long>(sum.entries), wall * perEntry, sys * perEntry,
                user * perEntry);
    std::fflush(stdout);
}

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: walk_probe [--threads N] [--order dir|inode|name] "
                 "[--stat fstatat|statx|dtype] [--rounds N] DIR...\n");
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--threads" && hasValue) {
            o.threads = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--rounds" && hasValue) {
            o.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--order" && hasValue) {
            const std::string v = argv[++i];
            if (v == "dir")
                o.order = Order::Dir;
            else if (v == "inode")
                o.order = Order::Inode;
            else if (v == "name")
                o.order = Order::Name;
            else
                Usage();
        } else if (arg == "--stat" && hasValue) {
            const std::string v = argv[++i];
            if (v == "fstatat")
                o.stat = Stat::Fstatat;
            else if (v == "statx")
                o.stat = Stat::Statx;
            else if (v == "dtype")
                o.stat = Stat::Dtype;
            else
                Usage();
        } else if (arg.starts_with("--")) {
            Usage();
        } else {
            o.trees.push_back(arg);
        }
    }
    if (o.trees.empty()) Usage();
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    // Pending subdirectories keep their parent open: allow as many descriptors as permitted.
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    for (int r = 0; r < o.rounds; ++r)
        for (const std::string& tree : o.trees) Walk(tree, o);
}
