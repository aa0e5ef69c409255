// How a walk counts, against an independent count: GNU find's sizes, 512-byte blocks, identities
// and link counts summed per directory in find's order (which is the sequential walk's order:
// both take each directory's entries as the system lists them and descend as they meet a
// directory). Sparse files, small files, hard links across directories and within one,
// exclusions by name and by path, another file system inside; the same records for 1, 2 and 8
// threads.

#include "scan/walk.h"
#include "tests/support/command.h"
#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#ifndef TALVEK_CLI
#error "TALVEK_CLI names the binary under test"
#endif

namespace talvek {
namespace {

// A file with real data blocks.
void Written(const test::TempTree& t, const std::string& rel, size_t bytes) {
    t.File(rel, 0);
    std::ofstream(t / rel, std::ios::binary) << std::string(bytes, 'x');
}

void HardLink(const test::TempTree& t, const std::string& from, const std::string& to) {
    if (const auto slash = to.rfind('/'); slash != std::string::npos) t.Dir(to.substr(0, slash));
    ASSERT_EQ(link((t / from).c_str(), (t / to).c_str()), 0) << std::strerror(errno);
}

// Sparse and preallocated-looking files, small files, hard links across directories, within
// one directory and to an excluded name, links, and what the exclusions below are about.
void Build(const test::TempTree& t) {
    t.File("a/sparse.img", 50 << 20);
    Written(t, "a/small", 1);
    Written(t, "a/b/data", 70000);
    Written(t, "a/b/shared", 5000);
    HardLink(t, "a/b/shared", "c/shared");      // across directories
    HardLink(t, "a/b/shared", "a/b/d/shared");  // and below the first
    Written(t, "c/twin", 9000);
    HardLink(t, "c/twin", "c/twin2");  // within one directory
    Written(t, "c/disk.iso", 12000);
    HardLink(t, "c/disk.iso", "a/keep.bin");  // the excluded name must not claim it
    t.Link("c/link", "../a");
    t.Fifo("c/fifo");
    Written(t, "x/node_modules/pkg/index.js", 3000);
    Written(t, "x/.git/objects/ab/cd", 4000);  // not the root's .git/objects
    Written(t, ".git/objects/ef/gh", 6000);
    Written(t, ".git/HEAD", 20);
    t.File("big.iso", 1 << 30);
    // Files and subdirectories holding their links, side by side: whatever order the system
    // lists them in, some file comes before its link's directory and some after.
    for (int i = 0; i < 16; ++i) {
        const std::string n = std::to_string(i);
        Written(t, "o/f" + n, 100 + i);
        HardLink(t, "o/f" + n, "o/d" + n + "/f");
    }
}

struct Measure {
    int64_t own = 0, tree = 0;
};

struct Expected {
    std::map<std::string, Measure> counted, other;
    int64_t dirBlocks = 0;  // bytes allocated to the directories themselves
};

WalkOptions Options(bool diskUsage, bool linksOnce, bool oneFileSystem,
                    std::vector<std::string> excludes = {}) {
    WalkOptions o;
    o.diskUsage = diskUsage;
    o.linksOnce = linksOnce;
    o.oneFileSystem = oneFileSystem;
    o.excludes = std::move(excludes);
    return o;
}

struct Case {
    const char* name;
    WalkOptions options;
};

// find's view of the tree, summed per directory as `o` says.
Expected Reference(const std::string& root, const WalkOptions& o, const std::string& findFlags) {
    std::string prune;
    for (const std::string& p : o.excludes) {
        const bool path = p.find('/') != std::string::npos;
        prune += std::string(prune.empty() ? "" : " -o ") + (path ? "-path '" + root : "-name '") +
                 p + "'";
    }
    std::string cmd = "find '" + root + "' -mindepth 1 " + findFlags;
    if (!prune.empty()) cmd += " \\( " + prune + " \\) -prune -o";
    cmd += " -printf '%y\\t%s\\t%b\\t%D:%i\\t%n\\t%P\\n'";
    Expected e;
    struct stat st {};
    if (lstat(root.c_str(), &st) == 0) e.dirBlocks = st.st_blocks * 512;
    e.counted[root];
    e.other[root];
    std::set<std::string> seen;
    std::istringstream lines(test::CommandOutput(cmd));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        std::string type, id, rel;
        int64_t size = 0, blocks = 0, links = 0;
        f >> type >> size >> blocks >> id >> links;
        f.get();
        std::getline(f, rel);
        const auto slash = rel.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : rel.substr(0, slash + 1);
        if (type == "d") {
            e.counted[root + rel + "/"];
            e.other[root + rel + "/"];
            e.dirBlocks += blocks * 512;
            continue;
        }
        if (o.linksOnce && links > 1 && !seen.insert(id).second) continue;
        const int64_t disk = blocks * 512;
        e.counted[root + parent].own += o.diskUsage ? disk : size;
        e.other[root + parent].own += o.diskUsage ? size : disk;
    }
    for (auto* m : {&e.counted, &e.other}) {
        for (auto& [path, r] : *m) {
            for (auto& [up, s] : *m)
                if (path.starts_with(up)) s.tree += r.own;
        }
    }
    return e;
}

std::string Lines(const std::map<std::string, Measure>& m) {
    std::string out;
    for (const auto& [path, r] : m)
        out += std::to_string(r.own) + "\t" + std::to_string(r.tree) + "\t" + path + "\n";
    return out;
}

std::string Lines(const DirList& dirs, bool other) {
    std::map<std::string, Measure> m;
    for (size_t i = 0; i < dirs.size(); ++i) {
        const DirList::Slot& s = dirs.at(i);
        m[dirs.path(i)] = other ? Measure{s.rootOther, s.dirOther} : Measure{s.rootsize, s.dirsize};
    }
    return Lines(m);
}

// Every record in DirList's order, path ids included, for comparing walks.
std::string Exact(const ScanState& s) {
    std::ostringstream out;
    for (const DirList::Slot& x : s.Dirs.slots())
        out << x.rootsize << ' ' << x.dirsize << ' ' << x.rootOther << ' ' << x.dirOther << ' '
            << x.path << '\n';
    for (size_t i = 0; i < s.Dirs.size(); ++i) out << s.Dirs.path(i) << '\n';
    for (const std::string& l : s.Log.Lines()) out << l << '\n';
    out << s.TotalBytes << ' ' << s.TotalOtherBytes << '\n';
    return out.str();
}

// Walks with 1, 2 and 8 threads; the first walk's state is left in `first`. Empty when every
// walk matched the reference and each other, else what differed.
std::string CheckWalks(const std::string& root, const WalkOptions& o, const Expected& want,
                       ScanState& first) {
    std::string exact;
    for (unsigned threads : {1u, 2u, 8u}) {
        ScanState fresh;
        ScanState& s = threads == 1 ? first : fresh;
        s.Options = o;
        Walk(s, root, threads, [] {});
        const std::string tag = " (" + std::to_string(threads) + " threads)\n";
        if (Lines(s.Dirs, false) != Lines(want.counted))
            return "counted" + tag + Lines(s.Dirs, false) + "want\n" + Lines(want.counted);
        if (Lines(s.Dirs, true) != Lines(want.other))
            return "other" + tag + Lines(s.Dirs, true) + "want\n" + Lines(want.other);
        if (s.TotalBytes != want.counted.at(root).tree) return "TotalBytes" + tag;
        if (s.TotalOtherBytes != want.other.at(root).tree) return "TotalOtherBytes" + tag;
        if (!s.Log.Lines().empty()) return "protocol: " + s.Log.Lines().front() + tag;
        if (threads == 1) exact = Exact(s);
        if (Exact(s) != exact) return "records differ from the sequential walk's" + tag;
    }
    return {};
}

TEST(Accounting, EveryRecordMatchesFindForEachCombinationAndThreadCount) {
    test::TempTree t;
    Build(t);
    const std::vector<std::string> excludes = {"node_modules", "*.iso", ".git/objects"};
    const Case cases[] = {
        {"apparent", Options(false, false, false)},
        {"on disk", Options(true, false, false)},
        {"links once", Options(false, true, false)},
        {"on disk, links once", Options(true, true, false)},
        {"exclusions", Options(false, false, false, excludes)},
        {"everything", Options(true, true, false, excludes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanState s;
        EXPECT_EQ(CheckWalks(t.root(), c.options, Reference(t.root(), c.options, ""), s), "");
    }
}

// The sizes a user compares with: du counts allocated blocks, the directories' own included,
// each inode once (and with -l each link).
TEST(Accounting, OnDiskTotalIsDuWithoutTheDirectoriesOwnBlocks) {
    test::TempTree t;
    Build(t);
    for (bool once : {false, true}) {
        ScanState s;
        s.Options = Options(true, once, false);
        Walk(s, t.root(), 1, [] {});
        const int64_t du = std::stoll(test::CommandOutput(
            "du -s -B1 " + std::string(once ? "" : "-l ") + "'" + t.root() + "'"));
        EXPECT_EQ(s.TotalBytes + Reference(t.root(), s.Options, "").dirBlocks, du) << once;
        // The sparse image counts 50 MiB only as the apparent size.
        EXPECT_GE(s.TotalOtherBytes - s.TotalBytes, int64_t{1} << 30);
    }
}

// In a child with mounts of its own: a tmpfs inside the tree is entered by default and left as
// a zero record, without a line, with one file system. A mismatch is written to `note`.
int OtherFileSystemBody(const test::TempTree& t, const std::string& note) {
    if (!test::PrivateMounts()) return test::kSkipped;
    if (mount("tmpfs", (t / "a/mnt").c_str(), "tmpfs", 0, "size=4m") != 0)
        return test::Skip(std::string("mounting a tmpfs: ") + std::strerror(errno));
    Written(t, "a/mnt/inside", 100000);
    Written(t, "a/mnt/deeper/more", 7000);
    for (bool oneFs : {false, true}) {
        const WalkOptions o = Options(true, false, oneFs);
        const Expected want = Reference(t.root(), o, oneFs ? "-xdev" : "");
        ScanState s;
        const std::string diff = CheckWalks(t.root(), o, want, s);
        if (!diff.empty()) {
            std::ofstream(note) << (oneFs ? "-x: " : "") << diff;
            return 1;
        }
        const bool counted = want.counted.at(t / "a/mnt/").tree >= 100000;
        if (counted == oneFs) return 2;
    }
    return 0;
}

TEST(Accounting, OneFileSystemLeavesAnotherMountAsAZeroRecord) {
    test::TempTree t, notes;
    Build(t);
    t.Dir("a/mnt");
    const std::string note = notes / "note";
    const int rc = test::RunInChild([&] { return OtherFileSystemBody(t, note); });
    if (rc == test::kSkipped) GTEST_SKIP() << test::SkipReason();
    std::ifstream in(note);
    EXPECT_EQ(rc, 0) << std::string((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
}

struct CliRun {
    int status;
    std::string out, err;
};

CliRun Cli(const std::string& args) {
    test::TempTree files;
    const std::string cmd = std::string(TALVEK_CLI) + " " + args + " >'" + (files / "out") +
                            "' 2>'" + (files / "err") + "'";
    const int rc = std::system(cmd.c_str());
    auto slurp = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    return {WEXITSTATUS(rc), slurp(files / "out"), slurp(files / "err")};
}

// The line after "Volume ID:" names what is in force; without an option there is none.
TEST(Accounting, CliSaysWhichOptionsAreInForce) {
    test::TempTree t;
    Build(t);
    const std::pair<const char*, const char*> cases[] = {
        {"", nullptr},
        {"--disk-usage", "Sizes: on disk"},
        {"-x --links-once", "Sizes: hard links once, one file system"},
        {"--exclude '*.iso'", "Sizes: 1 exclusion"},
        {"--one-file-system --disk-usage --exclude a --exclude b --links-once",
         "Sizes: on disk, hard links once, one file system, 2 exclusions"},
    };
    for (const auto& [args, line] : cases) {
        const CliRun r = Cli(std::string(args) + " --all '" + t.root() + "'");
        EXPECT_EQ(r.status, 0) << args << r.err;
        const auto volume = r.err.find("Volume ID:");
        ASSERT_NE(volume, std::string::npos);
        const auto next = r.err.find('\n', volume) + 1;
        const std::string after = r.err.substr(next, r.err.find('\n', next) - next);
        if (line) {
            EXPECT_EQ(after, line) << args;
        } else {
            EXPECT_FALSE(after.starts_with("Sizes:")) << after;
        }
    }
    // Rows in the counted measure: the gigabyte of the sparse image is gone on disk.
    EXPECT_NE(Cli("--all '" + t.root() + "'").out.find("1048576"), std::string::npos);
    EXPECT_EQ(Cli("--all --disk-usage '" + t.root() + "'").out.find("1048576"), std::string::npos);
}

TEST(Accounting, CliOptionErrorsAndHelp) {
    const CliRun missing = Cli("--exclude");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("--exclude needs a value"), std::string::npos);
    EXPECT_EQ(Cli("--exclude '' /").status, 2);
    const CliRun saved = Cli("--disk-usage --open saved.tvk");
    EXPECT_EQ(saved.status, 2);
    EXPECT_NE(saved.err.find("take no walk options"), std::string::npos) << saved.err;
    const CliRun help = Cli("--help");
    for (const char* o : {"--disk-usage", "--links-once", "--one-file-system", "-x", "--exclude"})
        EXPECT_NE(help.out.find(o), std::string::npos) << o;
}

}  // namespace
}  // namespace talvek
