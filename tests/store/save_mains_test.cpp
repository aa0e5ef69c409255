// Every directory's main kind and age through a save: a walk that kept them saved and opened
// again gives each directory the main the walk gave it, and says so for a tally older than a
// rescan; a save without them opens with none; damage anywhere in the field is an error; a save
// after a rescan of the root opens.

#include "results/tally_rows.h"
#include "scan/rescan.h"
#include "scan/walk.h"
#include "store/open_scan.h"
#include "tests/store/cli_run.h"
#include "tests/support/tally_text.h"
#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <map>
#include <random>

namespace talvek {
namespace {

using test::Mains;

constexpr int64_t kDay = 86400;

// Directories of files of a few kinds, sizes and ages; some with none, some with only empty
// files, one holding more kinds than the others name.
void Build(const test::TempTree& t, int64_t start) {
    std::mt19937 random(29);
    const char* kinds[] = {".jpg", ".MP4", ".txt", ".tar.gz", "", ".c", ".o", ".bashrc"};
    const int64_t ages[] = {0, 3, 20, 200, 500, 1500, 4000, -10};
    std::vector<std::string> dirs = {""};
    for (int d = 1; d < 80; ++d) {
        dirs.push_back(dirs[random() % dirs.size()] + "d" + std::to_string(d) + "/");
        t.Dir(dirs.back());
    }
    for (size_t d = 0; d < dirs.size(); ++d) {
        if (d % 5 == 2) continue;
        const int files = 1 + static_cast<int>(random() % 6);
        for (int f = 0; f < files; ++f) {
            const std::string rel = dirs[d] + "f" + std::to_string(f) + kinds[random() % 8];
            t.File(rel, d % 11 == 4 ? 0 : static_cast<int64_t>(random() % 900) * 100);
            const auto when = static_cast<time_t>(start - ages[random() % 8] * kDay - 100);
            const timespec times[2] = {{when, 0}, {when, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, (t / rel).c_str(), times, 0), 0);
        }
    }
    for (int k = 0; k < 40; ++k) t.File("d1/many.k" + std::to_string(k), 10);
}

void Scan(ScanState& s, const std::string& root, unsigned threads, int64_t start) {
    s.ScanRoot = root;
    s.Files = std::make_unique<FileTally>(start, 20);
    s.DirMains = std::make_shared<DirKinds>();
    Walk(s, root, threads, [] {});
}

std::string Save(const ScanState& s, const std::string& file) {
    int code = 0;
    const auto out = platform::OpenOutput(file, code);
    if (!out) return "cannot write " + file;
    const store::SaveHeader h = store::HeaderOfRun(s, {}, 1);
    std::string error = store::WriteSave(h, s.Dirs, *out);
    if (error.empty() && out->Commit() != 0) error = "commit failed";
    return error;
}

std::string Open(const std::string& file, ScanState& s) {
    store::SaveHeader h;
    DirList dirs;
    const std::string error = store::OpenScan(file, h, dirs);
    if (error.empty()) store::AdoptScan(s, h, std::move(dirs));
    return error;
}

TEST(SavedMains, EachDirectoryKeepsItsMainThroughASave) {
    test::TempTree t, io;
    const auto start = static_cast<int64_t>(std::time(nullptr));
    Build(t, start);
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        ScanState live;
        Scan(live, t.root(), threads, start);
        const auto want = Mains(live);
        size_t some = 0;
        for (const auto& [dir, main] : want) some += main.second != kNoAge ? 1 : 0;
        ASSERT_GT(some, want.size() / 2);  // the tree gives most directories a main
        ASSERT_EQ(Save(live, io / "s.tvk"), "");
        ScanState opened;
        ASSERT_EQ(Open(io / "s.tvk", opened), "");
        ASSERT_TRUE(opened.DirMains);
        EXPECT_EQ(Mains(opened), want);
        // Saved again from the opened scan: the same bytes.
        ASSERT_EQ(Save(opened, io / "again.tvk"), "");
        EXPECT_EQ(stest::Slurp(io / "again.tvk"), stest::Slurp(io / "s.tvk"));
    }
}

DirList::PathId PathOf(const ScanState& s, const std::string& path) {
    for (size_t i = 0; i < s.Dirs.size(); ++i)
        if (s.Dirs.path(i) == path) return s.Dirs.at(i).path;
    return DirList::kNoPath;
}

// A tally whose kinds and ages are older than a rescan is saved as such: opened, it names the
// same rescanned directories, and --kinds and --ages say what the window's tabs say.
TEST(SavedMains, KindsAndAgesOlderThanARescanSaySoWhenOpened) {
    test::TempTree t, io;
    const auto start = static_cast<int64_t>(std::time(nullptr));
    Build(t, start);
    t.File("extra/e.txt", 5);
    ScanState live;
    Scan(live, t.root(), 2, start);
    ASSERT_EQ(Save(live, io / "before.tvk"), "");
    t.File("d1/new/clip.mp4", 700000);
    t.File("extra/big.png", 900000);
    for (const char* dir : {"d1/", "extra/"}) {
        const RescanResult r = Rescan(live, PathOf(live, t / dir), 2, [] {});
        ASSERT_TRUE(r.found && !r.gone && !r.stopped);
    }
    ASSERT_EQ(live.Files->RescannedDirs().size(), 2U);
    ASSERT_EQ(Save(live, io / "after.tvk"), "");
    ScanState opened;
    ASSERT_EQ(Open(io / "after.tvk", opened), "");
    ASSERT_TRUE(opened.Files && opened.DirMains);
    EXPECT_EQ(opened.Files->RescannedDirs(), live.Files->RescannedDirs());
    EXPECT_EQ(Mains(opened), Mains(live));  // the rescans' own mains too
    const std::string note = RescannedSaveNote();
    for (const char* listing : {"--kinds", "--ages"}) {
        SCOPED_TRACE(listing);
        const stest::Result before = stest::Cli({listing, "--open", io / "before.tvk"});
        const stest::Result after = stest::Cli({listing, "--open", io / "after.tvk"});
        EXPECT_EQ(after.status, 0) << after.err;
        EXPECT_EQ(after.out, before.out);  // as of the walk
        EXPECT_EQ(before.err.find(note), std::string::npos) << before.err;
        EXPECT_NE(after.err.find("talvek-cli: " + io / "after.tvk" + ": " + note + "\n"),
                  std::string::npos)
            << after.err;
    }
    // The largest files follow the rescans: exact, no note.
    const stest::Result files = stest::Cli({"--files", "3", "--open", io / "after.tvk"});
    EXPECT_NE(files.out.find(t / "extra/big.png"), std::string::npos) << files.out;
    EXPECT_EQ(files.err.find(note), std::string::npos);
}

// What the command line writes and opens is as it was: its walks keep no mains.
TEST(SavedMains, ASaveWithoutThemOpensWithNone) {
    test::TempTree t, io;
    Build(t, static_cast<int64_t>(std::time(nullptr)));
    ASSERT_EQ(stest::Cli({"--save", io / "cli.tvk", t.root()}).status, 0);
    stest::Spit(io / "old.tvk", stest::SaveWithOneMeasure());
    for (const char* file : {"cli.tvk", "old.tvk"}) {
        SCOPED_TRACE(file);
        ScanState s;
        ASSERT_EQ(Open(io / file, s), "");
        EXPECT_FALSE(s.DirMains);
        EXPECT_FALSE(s.Dirs.empty());
    }
    // A walk with a tally but no mains asked writes no field: the command line's save.
    ScanState walked;
    walked.ScanRoot = t.root();
    walked.Files = std::make_unique<FileTally>();
    Walk(walked, t.root(), 1, [] {});
    ASSERT_EQ(Save(walked, io / "tally.tvk"), "");
    ScanState s;
    ASSERT_EQ(Open(io / "tally.tvk", s), "");
    EXPECT_FALSE(s.DirMains);
}

// The plain bytes of a save with the field, cut at every length or with a byte changed: an
// error, never a crash or a scan with mains of another's tree (run under ASan/UBSan too).
TEST(SavedMains, DamageInTheFieldIsAnError) {
    test::TempTree t, io;
    t.File("a/x.jpg", 3000);
    t.File("a/b/y.txt", 5000);
    t.File("c/z.c", 10);
    t.Dir("empty");
    ScanState live;
    Scan(live, t.root(), 1, static_cast<int64_t>(std::time(nullptr)));
    ASSERT_EQ(Save(live, io / "s.tvk"), "");
    const std::string plain = stest::Run({"/usr/bin/zstd", "-dc", io / "s.tvk"}).out;
    // The field: tag 35, its length (one byte here), the table's 3 kinds, the first's name.
    size_t field = 0;
    while (field + 4 < plain.size() &&
           !(plain[field] == '\x23' && plain[field + 2] == '\x03' && plain[field + 4] == '.'))
        ++field;
    ASSERT_LT(field + 4, plain.size());
    const size_t length = static_cast<unsigned char>(plain[field + 1]);
    ASSERT_LT(length, 0x80u);
    const std::string head = plain.substr(0, field), tail = plain.substr(field + 2 + length);
    const std::string body = plain.substr(field + 2, length);
    ScanState whole;
    stest::Spit(io / "p.tvk", plain);
    ASSERT_EQ(Open(io / "p.tvk", whole), "");
    for (size_t n = 0; n < body.size(); ++n) {
        // Cut: the field's length says what it holds.
        const std::string cut = body.substr(0, n);
        stest::Spit(io / "p.tvk",
                    head + "\x23" + std::string(1, static_cast<char>(n)) + cut + tail);
        ScanState s;
        EXPECT_NE(Open(io / "p.tvk", s), "") << "a field cut to " << n << " bytes was taken";
        EXPECT_FALSE(s.DirMains);
        // Changed: refused, or read as some mains of this tree.
        for (const unsigned char flip : {0x01, 0x80, 0xff}) {
            std::string changed = body;
            changed[n] = static_cast<char>(changed[n] ^ flip);
            stest::Spit(io / "p.tvk", head + plain.substr(field, 2) + changed + tail);
            ScanState c;
            const std::string error = Open(io / "p.tvk", c);
            if (error.empty()) {
                ASSERT_TRUE(c.DirMains);
                EXPECT_LE(c.DirMains->size(), c.Dirs.PathCount());
            } else {
                EXPECT_FALSE(c.DirMains);
                EXPECT_TRUE(c.Dirs.empty());
            }
        }
    }
}

// A rescan of the scan root makes the root's path anew beside the old one, left without records:
// the save holds the one root a reader takes, with every record and main of the scan now.
TEST(SavedMains, ASaveAfterARescanOfTheRootOpens) {
    test::TempTree t, io;
    t.File("a/x.txt", 10);
    t.File("b/y.c", 20);
    ScanState live;
    Scan(live, t.root(), 1, 0);
    t.File("a/new/z.png", 3000);
    ASSERT_TRUE(Rescan(live, PathOf(live, t.root()), 1, [] {}).found);
    ASSERT_EQ(Save(live, io / "s.tvk"), "");
    ScanState opened;
    ASSERT_EQ(Open(io / "s.tvk", opened), "");
    ASSERT_EQ(opened.Dirs.size(), live.Dirs.size());
    for (size_t i = 0; i < live.Dirs.size(); ++i) {
        EXPECT_EQ(opened.Dirs.path(i), live.Dirs.path(i));
        EXPECT_EQ(opened.Dirs.at(i).dirsize, live.Dirs.at(i).dirsize);
    }
    ASSERT_TRUE(opened.DirMains);
    EXPECT_EQ(Mains(opened), Mains(live));
    EXPECT_EQ(Mains(opened).at(t / "a/new/").first, ".png");
}

}  // namespace
}  // namespace talvek
