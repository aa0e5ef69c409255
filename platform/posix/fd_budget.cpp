#include "platform/posix/fd_budget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace talvek::platform::posix {

namespace {

constexpr int kMostUnits = 8192;
constexpr int kMostKept = 4096;
// `held`: a flag for a read alone (bit 63), reads running (bits 32-62), units held (bits 0-31).
constexpr uint64_t kOneRead = uint64_t{1} << 32;
constexpr uint64_t kAlone = uint64_t{1} << 63;

// The process's descriptors are one resource, so the account is the process's: sized by the
// first walker of a walk, shared by every walker until the last one goes.
struct Account {
    std::mutex mutex;  // sizing, and readers waiting for units
    std::condition_variable freed;
    std::atomic<int> walkers{0};  // changed under `mutex`
    std::atomic<int> capacity{kMostUnits};
    std::atomic<uint64_t> held{0};  // reads running << 32 | units held (reads' and kept ones)
    std::atomic<int> kept{0};
    std::atomic<int> waiting{0};
};

Account& TheAccount() {
    static Account account;
    return account;
}

int Reads(uint64_t h) { return static_cast<int>((h & ~kAlone) >> 32); }
int Units(uint64_t h) { return static_cast<int>(h & 0xffffffffu); }

// Descriptors open in this process now (besides the one counting them) that take a number below
// the limit: only those count against it.
int OpenDescriptors(int limit) {
    if (DIR* d = opendir("/proc/self/fd")) {
        const int self = dirfd(d);
        int n = 0;
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            const int fd = std::atoi(e->d_name);
            if (fd != self && fd < limit) ++n;
        }
        closedir(d);
        return n;
    }
    int n = 0;
    for (int fd = 0; fd < std::min(limit, kMostUnits); ++fd)
        if (fcntl(fd, F_GETFD) != -1) ++n;
    return n;
}

int SizeBudget(const Account& a) {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 64;
    const int limit = r.rlim_cur == RLIM_INFINITY || r.rlim_cur > (1u << 30)
                          ? 1 << 30
                          : static_cast<int>(r.rlim_cur);
    const int reserve = std::min(limit / 8, 64);
    // Kept descriptors of an earlier walk still open are the walk's own, not the process's.
    const int others = OpenDescriptors(limit) - a.kept.load();
    return std::clamp(limit - others - reserve, 0, kMostUnits);
}

// Wakes one waiting reader: all wait for the same thing, so if it cannot begin, none could. One
// that begins wakes the next (units may be left for more), so a crew of many waiting readers
// costs a wake or two per release, not one per reader.
void Notify(Account& a) {
    if (a.waiting.load() == 0) return;
    std::lock_guard lock(a.mutex);
    a.freed.notify_one();
}

bool TryBegin(Account& a) {
    uint64_t h = a.held.load();
    while ((h & kAlone) == 0 &&
           (Reads(h) == 0 || Units(h) + FdBudget::kPerRead <= a.capacity.load())) {
        if (a.held.compare_exchange_weak(h, h + kOneRead + FdBudget::kPerRead)) return true;
    }
    return false;
}

}  // namespace

bool NoDescriptor(int error) { return error == EMFILE || error == ENFILE; }

FdBudget::FdBudget() {
    Account& a = TheAccount();
    std::lock_guard lock(a.mutex);
    if (a.walkers.fetch_add(1) == 0) a.capacity.store(SizeBudget(a));
}

FdBudget::~FdBudget() {
    if (reading_) EndRead();
    Account& a = TheAccount();
    std::lock_guard lock(a.mutex);
    a.walkers.fetch_sub(1);
}

void FdBudget::BeginRead() {
    Account& a = TheAccount();
    reading_ = true;
    if (TryBegin(a)) return;
    std::unique_lock lock(a.mutex);
    a.waiting.fetch_add(1);
    a.freed.wait(lock, [&] { return TryBegin(a); });
    a.waiting.fetch_sub(1);
    if (a.waiting.load() > 0) a.freed.notify_one();
}

void FdBudget::EndRead(int keeping) {
    Account& a = TheAccount();
    reading_ = false;
    a.kept.fetch_add(keeping);
    a.held.fetch_sub(kOneRead + static_cast<uint64_t>(kPerRead - keeping));
    Notify(a);
}

unsigned FdBudget::ReadsAtOnce() {
    Account& a = TheAccount();
    std::lock_guard lock(a.mutex);
    const int capacity = a.walkers.load() == 0 ? SizeBudget(a) : a.capacity.load();
    return static_cast<unsigned>(std::max(1, capacity / 4));
}

bool FdBudget::MayKeep() const {
    const Account& a = TheAccount();
    const int capacity = a.capacity.load();
    const int walkers = a.walkers.load();
    // Room for the reads of a quarter of the budget (or of every walker, if fewer): a small
    // budget does better keeping the directories the walk goes on from than reading many at once.
    const int reads = std::max(1, std::min(walkers, capacity / 4));
    const int limit = std::min(kMostKept, capacity - kPerRead * reads);
    return a.kept.load() < limit;
}

void FdBudget::Unkept() {
    Account& a = TheAccount();
    a.kept.fetch_sub(1);
    a.held.fetch_sub(1);
    Notify(a);
}

bool FdBudget::Exhausted() {
    Account& a = TheAccount();
    const uint64_t h = a.held.load();
    // The failing open had at most one of this read's units in use.
    const int now = std::max(kPerRead, Units(h) - 1);
    int c = a.capacity.load();
    while (now < c && !a.capacity.compare_exchange_weak(c, now)) {
    }
    return Reads(h) > 1;
}

bool FdBudget::TakeAlone() {
    Account& a = TheAccount();
    uint64_t h = a.held.load();
    while (Reads(h) == 1 && (h & kAlone) == 0) {
        if (a.held.compare_exchange_weak(h, h | kAlone)) return true;
    }
    return false;
}

void FdBudget::EndAlone() {
    Account& a = TheAccount();
    a.held.fetch_and(~kAlone);
    Notify(a);
}

size_t FdBudget::SoloKeepLimit() const {
    // The root, the kept levels, and one read's units.
    const int levels = TheAccount().capacity.load() - 1 - kPerRead;
    return static_cast<size_t>(std::clamp(levels, 2, 64));
}

}  // namespace talvek::platform::posix
