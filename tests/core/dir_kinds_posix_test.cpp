// Every directory's main kind and age class, as the walks keep them, against find's view of the
// same tree summed by directory; and the gather's rules on hand-made files.

#include "scan/dir_kinds.h"
#include "scan/walk.h"
#include "tests/support/command.h"
#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>

namespace talvek {
namespace {

constexpr int64_t kDay = 86400;

std::string KindText(std::string_view name) {
    std::array<char, kMostKindBytes> buffer;
    return std::string(KindOf(name, buffer));
}

// A generated tree: directories of files of a few kinds, sizes and ages, some with no files.
void Build(const test::TempTree& t, int64_t start, unsigned seed) {
    std::mt19937 random(seed);
    const char* kinds[] = {".jpg", ".MP4", ".txt", ".tar.gz", "", ".c", ".o"};
    const int64_t ages[] = {0, 3, 20, 200, 500, 1500, 4000, -10};
    std::vector<std::string> dirs = {""};
    for (int d = 1; d < 60; ++d) {
        const std::string parent = dirs[random() % dirs.size()];
        dirs.push_back(parent + "d" + std::to_string(d) + "/");
        t.Dir(dirs.back());
    }
    for (size_t d = 0; d < dirs.size(); ++d) {
        if (d % 7 == 3) continue;  // no files of its own
        const int files = 1 + static_cast<int>(random() % 9);
        for (int f = 0; f < files; ++f) {
            const std::string rel = dirs[d] + "f" + std::to_string(f) + kinds[random() % 7];
            t.File(rel, static_cast<int64_t>(random() % 5000) * 100);
            const int64_t when = start - ages[random() % 8] * kDay - 100;
            const timespec times[2] = {{static_cast<time_t>(when), 0},
                                       {static_cast<time_t>(when), 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, (t / rel).c_str(), times, 0), 0);
        }
    }
}

// The main kind and age of each directory (by its path below the root, "" for the root) from
// find, by the rules of dir_kinds.h.
std::map<std::string, std::pair<std::string, int>> Reference(const std::string& root,
                                                             int64_t start) {
    const std::string out = test::CommandOutput(
        "find '" + root + "' -type d -printf 'D %P\\0' -o -printf 'F %s %T@ %P\\0'");
    std::map<std::string, std::map<std::string, int64_t>> kinds;
    std::map<std::string, std::map<int, int64_t>> ages;
    std::map<std::string, std::pair<std::string, int>> want;
    for (size_t at = 0; at < out.size();) {
        const size_t end = out.find('\0', at);
        const std::string entry = out.substr(at, end - at);
        at = end + 1;
        if (entry[0] == 'D') {
            const std::string rel = entry.substr(2);
            want[rel.empty() ? rel : rel + "/"] = {"", -1};
            continue;
        }
        std::istringstream f(entry.substr(2));
        int64_t size = 0;
        double when = 0;
        std::string rel;
        f >> size >> when;
        f.get();
        std::getline(f, rel);
        const size_t slash = rel.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : rel.substr(0, slash + 1);
        kinds[dir][KindText(rel.substr(slash + 1))] += size;
        ages[dir][static_cast<int>(AgeOf(static_cast<int64_t>(std::floor(when)), start))] += size;
    }
    for (auto& [dir, main] : want) {
        int64_t most = -1;
        for (const auto& [kind, bytes] : kinds[dir])  // in byte order: the first of equals wins
            if (bytes > most) most = bytes, main.first = kind;
        most = -1;
        for (const auto& [age, bytes] : ages[dir])
            if (bytes > most) most = bytes, main.second = age;
    }
    return want;
}

TEST(DirKinds, EachWalkKeepsWhatFindSumsByDirectory) {
    test::TempTree t;
    const int64_t start = static_cast<int64_t>(std::time(nullptr));
    Build(t, start, 5);
    const auto want = Reference(t.root(), start);
    for (unsigned threads : {1u, 2u, 8u}) {
        SCOPED_TRACE(threads);
        ScanState s;
        s.Files = std::make_unique<FileTally>(start, 10);
        s.DirMains = std::make_unique<DirKinds>();
        Walk(s, t.root(), threads, [] {});
        ASSERT_EQ(s.Dirs.size(), want.size());
        std::map<std::string, std::pair<std::string, int>> got;
        for (size_t i = 0; i < s.Dirs.size(); ++i) {
            const OwnMain m = s.DirMains->Of(s.Dirs.at(i).path);
            got[s.Dirs.path(i).substr(t.root().size())] = {std::string(s.DirMains->Name(m.kind)),
                                                           m.age == kNoAge ? -1 : m.age};
        }
        for (const auto& [dir, main] : want) EXPECT_EQ(got[dir], main) << dir;
    }
}

TEST(DirKinds, NothingIsKeptUnlessFilesAreTallied) {
    test::TempTree t;
    Build(t, static_cast<int64_t>(std::time(nullptr)), 6);
    ScanState s;
    s.DirMains = std::make_unique<DirKinds>();
    Walk(s, t.root(), 1, [] {});
    EXPECT_EQ(s.DirMains->size(), 0U);
}

// Nested directories share one gather: a parent's files around a child's stay the parent's.
TEST(DirKinds, GatherRulesOnHandMadeFiles) {
    DirKinds table;
    KindGather g(table);
    const size_t parent = g.Mark();
    g.File("a.txt", 100, AgeClass::Year);
    const size_t child = g.Mark();
    g.File("b.jpg", 5000, AgeClass::Day);
    const OwnMain c = g.MainSince(child);
    EXPECT_EQ(table.Name(c.kind), ".jpg");
    EXPECT_EQ(c.age, static_cast<uint8_t>(AgeClass::Day));
    // A child whose first file is like the parent's last: its own entry still.
    const size_t second = g.Mark();
    g.File("f.txt", 9000, AgeClass::Year);
    const OwnMain c2 = g.MainSince(second);
    EXPECT_EQ(table.Name(c2.kind), ".txt");
    EXPECT_EQ(c2.age, static_cast<uint8_t>(AgeClass::Year));
    g.File("c.TXT", 50, AgeClass::Week);
    g.File("d.png", 150, AgeClass::Week);
    g.File("e.png", 0, AgeClass::Older);  // no bytes, still a file
    // .txt 150 against .png 150: equal, the first in byte order; ages: week 200, year 100.
    const OwnMain p = g.MainSince(parent);
    EXPECT_EQ(table.Name(p.kind), ".png");
    EXPECT_EQ(p.age, static_cast<uint8_t>(AgeClass::Week));
    EXPECT_EQ(g.Mark(), 0U);
    // No files: neither.
    EXPECT_EQ(g.MainSince(g.Mark()), OwnMain{});
    // Only empty files: the kind and age of those.
    g.File("README", 0, AgeClass::Future);
    const OwnMain empty = g.MainSince(0);
    EXPECT_EQ(table.Name(empty.kind), kNoKind);
    EXPECT_EQ(empty.age, static_cast<uint8_t>(AgeClass::Future));
}

// Three bytes a directory, with the table's growth: measured as DirList's records are.
TEST(DirKinds, MemoryPerDirectory) {
    DirKinds table;
    const uint16_t jpg = table.Number(".jpg");
    constexpr size_t kDirs = 1'000'000;
    for (size_t i = 0; i < kDirs; ++i)
        table.Set(static_cast<DirList::PathId>(i), {jpg, static_cast<uint8_t>(i % 8)});
    const double perDir = static_cast<double>(table.MemoryBytes()) / kDirs;
    EXPECT_GE(perDir, 3.0);
    EXPECT_LE(perDir, 4.6);  // growth by half: at most 1.5 times the 3 bytes, and the name
    std::cout << "[ figure ] main kind and age: " << perDir << " bytes a directory\n";
}

// The parallel walk's notes: every noted node found with its main, any other (a node with no
// files, an address between or beyond them) with none, whatever the workers and the gaps between
// the blocks the nodes come from; and about 16 bytes a note once indexed.
TEST(NodeMains, FindsEveryNoteAndNothingElse) {
    struct FakeNode {
        char bytes[80];
    };
    // Two far-apart allocations, as the walk's arenas are.
    std::vector<FakeNode> near(60'000), far(40'000);
    std::vector<std::unique_ptr<NodeMains>> workers(3);
    for (auto& w : workers) w = std::make_unique<NodeMains>();
    auto mainOf = [](size_t i) {
        return i % 10 == 3 ? OwnMain{}
                           : OwnMain{static_cast<uint16_t>(i % 500), static_cast<uint8_t>(i % 8)};
    };
    std::mt19937 random(3);
    for (size_t i = 0; i < near.size() + far.size(); ++i) {
        const FakeNode* n = i < near.size() ? &near[i] : &far[i - near.size()];
        if (i % 7 != 5) workers[random() % 3]->Note(n, mainOf(i));  // 5 mod 7: never read
    }
    NodeMains index;
    index.Index({workers[0].get(), workers[1].get(), workers[2].get()});
    for (const auto& w : workers) EXPECT_EQ(w->MemoryBytes(), 0U);
    size_t noted = 0;
    for (size_t i = 0; i < near.size() + far.size(); ++i) {
        const FakeNode* n = i < near.size() ? &near[i] : &far[i - near.size()];
        const OwnMain want = i % 7 == 5 ? OwnMain{} : mainOf(i);
        noted += want != OwnMain{} ? 1 : 0;
        ASSERT_EQ(index.Of(n), want) << i;
        ASSERT_EQ(index.Of(n->bytes + 8), OwnMain{}) << i;  // inside a node: not one
    }
    EXPECT_EQ(index.Of(nullptr), OwnMain{});
    EXPECT_EQ(index.Of(&far.back() + 1), OwnMain{});
    EXPECT_EQ(
        index.Of(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(near.data()) - 80)),
        OwnMain{});
    const double perNote = static_cast<double>(index.MemoryBytes()) / static_cast<double>(noted);
    EXPECT_LE(perNote, 17.5);
    std::cout << "[ figure ] parallel walk's notes of mains, indexed: " << perNote
              << " bytes a directory with files\n";
    NodeMains none;
    none.Index({});
    EXPECT_EQ(none.Of(&near[0]), OwnMain{});
}

}  // namespace
}  // namespace talvek
