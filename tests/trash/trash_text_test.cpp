// The texts of Move to Trash: grouped digits, and the question with each of its optional lines.

#include "results/trash_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace talvek {
namespace {

TEST(TrashText, GroupedDigits) {
    // 999 is the largest number without a comma and 1000 the first with one. The minus sign does
    // not count as a digit, so -1234 gives -1,234. The smallest int64_t has no positive
    // counterpart in its type, so negating it first would overflow.
    const struct {
        int64_t n;
        const char* text;
    } cases[] = {
        {0, "0"},          {999, "999"},
        {1000, "1,000"},   {1572864, "1,572,864"},
        {-1234, "-1,234"}, {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"}};
    for (const auto& c : cases) EXPECT_EQ(GroupedDigits(c.n), c.text) << c.n;
}

TEST(TrashText, TheQuestionSaysBothFiguresAndOnlyTheNotesThatApply) {
    TrashFrees plain;
    // 1.5 * 1024 * 1024 bytes, shown as 1.50 MB: the units are powers of 1024. The whole text is
    // compared, which proves that no note appears while its figure is zero.
    plain.onceEmptied = 1572864;
    EXPECT_EQ(TrashQuestion("/data/old/", plain),
              "Do you want to move to the trash:\n/data/old/\n\n"
              "Frees now: nothing (it stays on its file system, in the trash).\n"
              "Frees once the trash is emptied: 1.50 MB (1,572,864 bytes).");
    TrashFrees held = plain;
    held.linkedOutside = 4096;
    held.shared = 1048576;
    held.unreadable = 2;
    // Each note is searched for with the line break before it, so it must start a line of its own;
    // the order of the notes is not fixed here.
    const std::string text = TrashQuestion("/d/", held);
    EXPECT_NE(text.find("\nNot freed: 4.00 KB (4,096 bytes) in files with hard links outside it."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nNot freed: 1.00 MB (1,048,576 bytes) in extents shared with other "
                        "files."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n2 directories could not be read: it frees at least this much."),
              std::string::npos)
        << text;
    // A file alone: its other links hold it, wherever they lie.
    TrashFrees linked;
    // onceEmptied keeps its default, hence 0 B. The path has no slash at its end, and the note
    // speaks of the file instead of files inside a directory.
    linked.linkedOutside = 4096;
    EXPECT_EQ(TrashQuestion("/d/f", linked),
              "Do you want to move to the trash:\n/d/f\n\n"
              "Frees now: nothing (it stays on its file system, in the trash).\n"
              "Frees once the trash is emptied: 0 B (0 bytes).\n"
              "Not freed: 4.00 KB (4,096 bytes): the file has other hard links.");
    TrashFrees failed;
    // With an error set, the figure gives way to the word unknown, so that a failed count is not
    // read as zero bytes.
    failed.error = 2;
    EXPECT_NE(TrashQuestion("/d/", failed).find("emptied: unknown"), std::string::npos);
    EXPECT_EQ(TrashRefused("/d/", "why"), "Can't move to the trash:\n/d/\nwhy");
}

}  // namespace
}  // namespace talvek
