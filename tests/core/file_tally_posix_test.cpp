// The largest files, kinds and ages a walk keeps, against GNU find's view of the same tree
// (`%s`, `%b`, `%T@`, `%n`, `%D:%i` and the path of every entry that is not a directory) summed
// by kind and age class, for each accounting option and for 1, 2 and 8 threads. The tree has
// sparse files, hard links, odd names, equal sizes across the kept set's edge, and old and
// future times.

#include "scan/walk.h"
#include "tests/support/command.h"
#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace talvek {
namespace {

constexpr size_t kKeep = 25;  // smaller than the tree's files, so that the edge matters
constexpr int64_t kDay = 86400;

void Written(const test::TempTree& t, const std::string& rel, size_t bytes) {
    t.File(rel, 0);
    std::ofstream(t / rel, std::ios::binary) << std::string(bytes, 'x');
}

void Dated(const test::TempTree& t, const std::string& rel, int64_t when) {
    const timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (t / rel).c_str(), times, AT_SYMLINK_NOFOLLOW), 0)
        << rel << ": " << std::strerror(errno);
}

void Build(const test::TempTree& t, int64_t start) {
    t.File("img/big.IMG", int64_t{1} << 30);  // sparse: on disk it takes nothing
    t.File("img/half.img", 50 << 20);
    Written(t, "docs/a.tar.gz", 30000);
    Written(t, "docs/.bashrc", 3000);
    Written(t, "docs/notes.", 2000);
    Written(t, "docs/README", 1500);
    Written(t, "docs/x.abcdefghijklmnop", 1200);   // 16 bytes after the dot: a kind
    Written(t, "docs/x.abcdefghijklmnopq", 1100);  // 17: none
    Written(t, "odd/ sp ace.Txt", 900);
    Written(t, "odd/-dash.TXT", 800);
    Written(t, "odd/\xff\xfe.bin", 700);
    Written(t, "odd/new\nline.c", 600);
    // Equal sizes in several directories, across the edge of the kept set.
    for (int i = 0; i < 12; ++i) {
        Written(t,
                "tie/" + std::string(1, static_cast<char>('a' + i % 3)) + "/f" + std::to_string(i) +
                    ".dat",
                4096);
        Written(t, "many/m" + std::to_string(i) + ".log", 100 + i);
    }
    Written(t, "links/one.bin", 20000);
    ASSERT_EQ(link((t / "links/one.bin").c_str(), (t / "tie/a/two.bin").c_str()), 0);
    Written(t, "excluded/node_modules/x.js", 25000);
    t.Link("odd/link", "../docs");
    t.Fifo("odd/fifo");
    Dated(t, "docs/a.tar.gz", start - 400 * kDay);
    Dated(t, "docs/.bashrc", start - 3 * kDay);
    Dated(t, "docs/notes.", start + 10 * kDay);  // the future
    Dated(t, "docs/README", start - 20 * 365 * kDay);
    Dated(t, "odd/ sp ace.Txt", start - 800 * kDay);
    Dated(t, "odd/-dash.TXT", start - 1000 * kDay);
    Dated(t, "many/m1.log", start - 100 * kDay);
    Dated(t, "odd/link", start - 4 * 365 * kDay);
}

std::string Kind(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot < 2 || name.size() - dot > 17)
        return "(none)";
    std::string kind = name.substr(dot);
    for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return kind;
}

struct Want {
    std::map<std::string, FileCount> kinds;
    std::array<FileCount, kAgeClasses> ages{};
    std::vector<KeptFile> largest;
};

// find's entries that are not directories, counted as `o` says.
Want Reference(const std::string& root, const WalkOptions& o, int64_t start) {
    std::string cmd = "find '" + root + "' -mindepth 1";
    if (!o.excludes.empty()) cmd += " -name node_modules -prune -o";
    cmd += " ! -type d -printf '%s %b %T@ %n %D:%i %P\\0'";
    const std::string out = test::CommandOutput(cmd);
    Want w;
    std::set<std::string> seen;
    std::vector<KeptFile> all;
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find('\0', at);
        std::istringstream f(out.substr(at, end - at));
        at = end + 1;
        int64_t size = 0, blocks = 0, links = 0;
        double when = 0;
        std::string id, rel;
        f >> size >> blocks >> when >> links >> id;
        f.get();
        std::getline(f, rel, '\0');
        if (o.linksOnce && links > 1 && !seen.insert(id).second) continue;
        const int64_t counted = o.diskUsage ? blocks * 512 : size;
        const int64_t other = o.diskUsage ? size : blocks * 512;
        const auto mtime = static_cast<int64_t>(std::floor(when));
        w.kinds[Kind(rel)].Add(counted, other);
        const int64_t age = start - mtime;
        const size_t cls = age < 0                ? 7
                           : age < kDay           ? 0
                           : age < 7 * kDay       ? 1
                           : age < 30 * kDay      ? 2
                           : age < 365 * kDay     ? 3
                           : age < 730 * kDay     ? 4
                           : age < 5 * 365 * kDay ? 5
                                                  : 6;
        w.ages[cls].Add(counted, other);
        all.push_back({counted, other, mtime, root + rel});
    }
    std::sort(all.begin(), all.end(), Before);
    all.resize(std::min(all.size(), kKeep));
    w.largest = all;
    return w;
}

std::string Text(const std::map<std::string, FileCount>& kinds) {
    std::ostringstream out;
    for (const auto& [k, c] : kinds)
        out << k << ' ' << c.files << ' ' << c.bytes << ' ' << c.other << '\n';
    return out.str();
}

std::string Text(const std::vector<KeptFile>& files) {
    std::ostringstream out;
    for (const KeptFile& f : files)
        out << f.size << ' ' << f.other << ' ' << f.mtime << ' ' << f.path << '\n';
    return out.str();
}

std::string Text(const std::array<FileCount, kAgeClasses>& ages) {
    std::map<std::string, FileCount> m;
    for (size_t i = 0; i < kAgeClasses; ++i)
        m[std::string(AgeLabel(static_cast<AgeClass>(i)))] = ages[i];
    return Text(m);
}

TEST(FileTally, MatchesFindForEachOptionAndThreadCount) {
    test::TempTree t;
    const int64_t start = static_cast<int64_t>(std::time(nullptr));
    Build(t, start);
    struct Case {
        const char* name;
        bool diskUsage, linksOnce, exclude;
    };
    for (const Case& c :
         {Case{"apparent", false, false, false}, Case{"on disk", true, false, false},
          Case{"links once", false, true, false}, Case{"everything", true, true, true}}) {
        SCOPED_TRACE(c.name);
        WalkOptions o;
        o.diskUsage = c.diskUsage;
        o.linksOnce = c.linksOnce;
        if (c.exclude) o.excludes = {"node_modules"};
        const Want want = Reference(t.root(), o, start);
        for (unsigned threads : {1u, 2u, 8u}) {
            SCOPED_TRACE(threads);
            ScanState s;
            s.Options = o;
            s.Files = std::make_unique<FileTally>(start, kKeep);
            Walk(s, t.root(), threads, [] {});
            std::map<std::string, FileCount> kinds;
            for (const KindCount& k : s.Files->Kinds()) kinds[k.kind] = k.count;
            EXPECT_EQ(Text(kinds), Text(want.kinds));
            EXPECT_EQ(Text(s.Files->ages()), Text(want.ages));
            // With links counted once, which name a linked file counts under is the walk's
            // order; the tree's link is outside the kept set's reach only by size, so compare.
            EXPECT_EQ(Text(s.Files->largest().Sorted()), Text(want.largest));
            EXPECT_EQ(s.Files->Total().bytes, s.TotalBytes);
            EXPECT_EQ(s.Files->Total().other, s.TotalOtherBytes);
        }
    }
}

// Memory follows the kept count and the kinds, not the files: 200,000 files of 40 kinds in one
// tally hold what 2,000 do.
TEST(FileTally, MemoryIsBoundedByKeptFilesAndKinds) {
    auto fill = [](size_t files) {
        FileTally t(0, kMostKeptFiles);
        std::string name;
        for (size_t i = 0; i < files; ++i) {
            name = "file" + std::to_string(i) + ".k" + std::to_string(i % 40);
            t.Add(name, static_cast<int64_t>(i % 5000), 0, 0,
                  [&](std::string& out) { out.append("/some/fairly/long/dir/").append(name); });
        }
        return t.MemoryBytes();
    };
    const size_t few = fill(2000), many = fill(200000);
    EXPECT_LE(many, few + few / 10);
    EXPECT_LT(many, size_t{200} << 10);  // 1,000 paths of ~40 bytes and 40 kinds
}

}  // namespace
}  // namespace talvek
