// The pieces of the file tally and its listings: the kind rule, the age classes' edges, the kept
// set split among workers and merged, the listings' exact lines, and the groups read from a
// shared MIME database given as texts.

#include "results/file_lists.h"
#include "results/kind_groups.h"
#include "scan/file_tally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace talvek {
namespace {

// The kind runs from the last dot to the end of the name, and a dot in first place or with nothing
// after it gives none. The limit is 16 bytes after the dot: the name ending in "p" has exactly 16
// and passes, the one ending in "q" has 17 and does not. Only ASCII letters are lowered, so the
// two bytes of the accented letter come back unchanged while the Z after them becomes z.
TEST(FileKinds, ExtensionRule) {
    const std::pair<const char*, const char*> cases[] = {
        {"photo.JPG", ".jpg"},
        {"a.tar.gz", ".gz"},
        {".bashrc", "(none)"},
        {"notes.", "(none)"},
        {"README", "(none)"},
        {"x.abcdefghijklmnop", ".abcdefghijklmnop"},
        {"x.abcdefghijklmnopq", "(none)"},
        {"..hidden.Txt", ".txt"},
        {"a.b.", "(none)"},
        {"\xc3\x89T\xc3\x89.\xc3\x89Z", ".\xc3\x89z"},
        {".", "(none)"},
        {"a..", "(none)"},
    };
    for (const auto& [name, kind] : cases) {
        std::array<char, kMostKindBytes> buffer;
        EXPECT_EQ(KindOf(name, buffer), kind) << name;
    }
}

TEST(FileAges, ClassEdges) {
    // An age exactly on a limit belongs to the older class: 86399 seconds is still Day, 86400 is
    // already Week. The INT64_MIN row matters because start minus that time does not fit in
    // int64_t, and a wrapped difference could pass for a future time.
    constexpr int64_t start = 2'000'000'000, day = 86400;
    const std::pair<int64_t, AgeClass> cases[] = {
        {start + 1, AgeClass::Future},           {start, AgeClass::Day},
        {start - day + 1, AgeClass::Day},        {start - day, AgeClass::Week},
        {start - 7 * day, AgeClass::Month},      {start - 30 * day, AgeClass::Year},
        {start - 365 * day, AgeClass::TwoYears}, {start - 730 * day, AgeClass::FiveYears},
        {start - 1825 * day, AgeClass::Older},   {INT64_MIN, AgeClass::Older},
        {INT64_MAX, AgeClass::Future},
    };
    for (const auto& [mtime, age] : cases) EXPECT_EQ(AgeOf(mtime, start), age) << mtime;
}

// Files with many equal sizes, offered to one set and, split among workers in any way, to
// several merged afterwards: the same set, the same order, the brute force's.
TEST(LargestFiles, PartsMergedKeepWhatTheWholeKeeps) {
    // The fixed seed gives the same files and the same split among the parts on every run.
    std::mt19937 random(7);
    std::vector<KeptFile> all;
    // With 3000 files over 40 sizes, about 75 share each size, so the cut at 100 can be expected
    // to fall among equals, where only the tie-break decides what stays. The index in each path
    // keeps all records distinct.
    for (int i = 0; i < 3000; ++i)
        all.push_back({static_cast<int64_t>(random() % 40), i, i,
                       "/d" + std::to_string(random() % 50) + "/f" + std::to_string(i)});
    auto offer = [](LargestFiles& set, const KeptFile& f) {
        set.Offer(f.size, f.other, f.mtime, [&](std::string& out) { out.append(f.path); });
    };
    std::vector<KeptFile> want = all;
    // std::sort is not stable, so this expected order is well defined only while Before ranks no
    // two of these files as equal.
    std::sort(want.begin(), want.end(), Before);
    want.resize(100);
    LargestFiles whole(100);
    for (const KeptFile& f : all) offer(whole, f);
    EXPECT_EQ(whole.Sorted(), want);
    for (size_t parts : {2u, 3u, 8u}) {
        // Each part keeps a full 100, not a share of it: the largest files may all land in one
        // part, and a smaller set there would drop some before the merge.
        std::vector<LargestFiles> sets(parts, LargestFiles(100));
        for (const KeptFile& f : all) offer(sets[random() % parts], f);
        LargestFiles merged(100);
        for (const LargestFiles& s : sets) merged.Merge(s);
        EXPECT_EQ(merged.Sorted(), want) << parts;
    }
}

TEST(FileListings, ExactLines) {
    const std::vector<KeptFile> files = {{int64_t{1} << 30, 0, 0, "/home/a/disk.img"},
                                         {5000, 4096, 0, "/home/a/b c"}};
    auto date = [](int64_t) { return std::string("2026-11-02"); };
    // Sizes are whole KB rounded down, so 5000 bytes print as 4, and they are padded to the widest
    // number. The limit of 5 exceeds the two files and simply lists both.
    EXPECT_EQ(FilesListing(files, 5, date),
              "1048576 KB  2026-11-02  /home/a/disk.img\n"
              "      4 KB  2026-11-02  /home/a/b c\n");
    EXPECT_EQ(FilesListing(files, 1, date), "1048576 KB  2026-11-02  /home/a/disk.img\n");
    const std::vector<KindCount> kinds = {{".mp4", {12, 50'000'000, 0}},
                                          {"(none)", {100000, 2048, 0}}};
    // The share is taken of the total passed in, not of the rows' sum: 50,000,000 of 121,000,000
    // is 41.3 %.
    EXPECT_EQ(KindsListing(kinds, 121'000'000),
              "48828 KB      12  41.3 %  .mp4\n"
              "    2 KB  100000   0.0 %  (none)\n");
    std::array<FileCount, kAgeClasses> ages{};
    ages[0] = {1, 1024, 0};
    ages[7] = {2, 3072, 0};
    // No total is passed here, so the shares come from the classes' own sum: 1024 of 4096 bytes is
    // 25.0 %. Empty classes still get a line.
    const std::string lines = AgesListing(ages);
    EXPECT_TRUE(lines.starts_with("1 KB  1  25.0 %  < 1 day\n0 KB  0   0.0 %  < 1 week\n"))
        << lines;
    EXPECT_TRUE(lines.ends_with("0 KB  0   0.0 %  > 5 years\n3 KB  2  75.0 %  future\n")) << lines;
    EXPECT_EQ(ShareTenths(1, 3), 333);
    EXPECT_EQ(ShareTenths(1, 2000), 1);  // 0.05 % rounds up
    EXPECT_EQ(ShareTenths(5, 0), 0);
    // Multiplying INT64_MAX by 1000 would overflow 64 bits, so this holds only if the share is
    // computed another way.
    EXPECT_EQ(ShareTenths(INT64_MAX, INT64_MAX), 1000);
}

TEST(FileListings, Growth) {
    auto date = [](int64_t) { return std::string("2026-11-02"); };
    const std::vector<KeptFile> before = {
        {8192, 0, 0, "/a/grew"}, {4096, 0, 0, "/a/same"}, {9000, 0, 0, "/a/shrank"}};
    const std::vector<KeptFile> now = {{20480, 0, 0, "/a/new"},
                                       {10240, 0, 0, "/a/grew"},
                                       {4096, 0, 0, "/a/same"},
                                       {1024, 0, 0, "/a/shrank"}};
    // Files are matched by path and ordered by bytes gained: 10240 - 8192 gives +2 KB. Unchanged
    // and shrunken files are left out.
    EXPECT_EQ(FilesGrowth(before, now, 10, date),
              "+20 KB  (new)  2026-11-02  /a/new\n"
              " +2 KB  grew   2026-11-02  /a/grew\n");
    EXPECT_EQ(FilesGrowth(before, now, 1, date), "+20 KB  (new)  2026-11-02  /a/new\n");
    const std::vector<KindCount> k0 = {{".a", {2, 4096, 0}}, {".b", {1, 1024, 0}}};
    const std::vector<KindCount> k1 = {{".a", {3, 10240, 0}}, {".c", {1, 2048, 0}}};
    // Unlike files, kinds that lost are listed too. A kind absent on one side counts as zero
    // there, so .b, gone from the second list, shows -1 KB and -1 file.
    EXPECT_EQ(KindsGrowth(k0, k1), "+6 KB  +1  .a\n+2 KB  +1  .c\n-1 KB  -1  .b\n");
}

// A database given as texts: globs by weight, case, icons and descriptions.
TEST(KindGroups, FromTheDatabase) {
    // The extensions reach their groups by different routes: .py has two globs and the weight of
    // 60 must win, .zip has an icon entry but no description, .ps has a description but no icon,
    // and .png has only its type name. The .thing type has neither icon nor description and ends
    // in Other.
    const std::map<std::string, std::string> files = {
        {"globs2",
         "# comment\n"
         "60:text/x-python3:*.py\n"
         "50:text/x-python:*.py\n"
         "50:text/x-c++src:*.C:cs\n"
         "50:text/x-csrc:*.c\n"
         "50:image/png:*.png\n"
         "50:application/x-zip:*.zip\n"
         "50:application/vnd.debian.binary-package:*.deb\n"
         "50:application/x-sharedlib:*.so\n"
         "50:text/plain:*.txt\n"
         "50:application/postscript:*.ps\n"
         "50:application/x-thing:*.thing\n"
         "50:text/x-readme:README*\n"},
        {"generic-icons", "application/x-zip:package-x-generic\n"},
        {"text/x-python3.xml", "<mime-type><comment>Python 3 script</comment></mime-type>"},
        {"text/x-csrc.xml", "<comment>C source code</comment><comment xml:lang=\"de\">x</comment>"},
        {"application/vnd.debian.binary-package.xml", "<comment>Debian package</comment>"},
        {"application/x-sharedlib.xml", "<comment>shared library</comment>"},
        {"text/plain.xml", "<comment>plain text document</comment>"},
        {"application/postscript.xml", "<comment>PostScript document</comment>"},
    };
    // A name the map lacks reads as empty text, which the groups must take as "nothing known"
    // rather than as an error.
    MimeGroups groups([&](const std::string& name) {
        const auto it = files.find(name);
        return it == files.end() ? std::string() : it->second;
    });
    const std::pair<const char*, KindGroup> cases[] = {
        {".py", KindGroup::Source},   {".c", KindGroup::Source},
        {".png", KindGroup::Image},   {".zip", KindGroup::Archive},
        {".deb", KindGroup::Package}, {".so", KindGroup::Executable},
        {".txt", KindGroup::Text},    {".ps", KindGroup::Text},
        {".thing", KindGroup::Other}, {".unknown", KindGroup::Other},
    };
    for (const auto& [kind, group] : cases) EXPECT_EQ(groups.GroupOf(kind), group) << kind;
    EXPECT_EQ(groups.TypeOf(".py"), "text/x-python3");
    const std::vector<KindCount> kinds = {
        {".png", {1, 100, 0}}, {".c", {2, 300, 0}}, {".py", {1, 50, 0}}, {"(none)", {4, 10, 0}}};
    const std::vector<KindCount> want = {
        {"source code", {3, 350, 0}}, {"image", {1, 100, 0}}, {"other", {4, 10, 0}}};
    // Kinds of one group are summed, .c and .py giving 3 files and 350 bytes, and the result is
    // ordered by bytes, not by the input, which starts with .png.
    EXPECT_EQ(GroupKinds(kinds, groups), want);
}

}  // namespace
}  // namespace talvek
