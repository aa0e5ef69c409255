// A save names the machine it was made on; older saves and ncdu exports name none. Where a
// scan was made decides what the window may do to the directories it lists.

#include "store/open_scan.h"
#include "store/scan_origin.h"
#include "tests/store/cli_run.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

namespace talvek {
namespace {

using store::Acting;
using store::Source;

TEST(ScanOrigin, ASaveNamesItsMachineAndOlderFilesNone) {
    test::TempTree t, io;
    stest::MakeSample(t);
    const platform::Machine here = platform::ThisMachine();
    ASSERT_FALSE(here.host.empty());
    ASSERT_EQ(stest::Cli({"--save", io / "s.tvk", "--export-ncdu", io / "e.json", t.root()}).status,
              0);
    stest::Spit(io / "old.tvk", stest::SaveWithOneMeasure());
    const struct {
        const char* file;
        bool named;
    } cases[] = {{"s.tvk", true}, {"e.json", false}, {"old.tvk", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        store::SaveHeader h;
        DirList dirs;
        ASSERT_EQ(store::OpenScan(io / c.file, h, dirs), "");
        EXPECT_EQ(h.file, io / c.file);
        EXPECT_EQ(h.machine.host, c.named ? here.host : "");
        EXPECT_EQ(h.machine.id, c.named ? here.id : "");
        EXPECT_EQ(store::OriginOf(h, here).source, c.named ? Source::ThisMachine : Source::Unknown);
    }
}

TEST(ScanOrigin, TheMachineDecidesWhatMayActOnTheList) {
    const platform::Machine a{"web1", "1111"}, b{"web2", "2222"};
    const struct {
        platform::Machine saved, here;
        Source source;
    } cases[] = {
        {a, a, Source::ThisMachine},
        {a, {"web1-renamed", "1111"}, Source::ThisMachine},  // the identity outlives a new name
        {a, {"web1", "3333"}, Source::OtherMachine},         // a copied host name is not enough
        {a, b, Source::OtherMachine},
        {{"web1", ""}, {"web1", "1111"}, Source::ThisMachine},  // no identity: the names decide
        {{"web1", ""}, b, Source::OtherMachine},
        {{}, a, Source::Unknown},
        {a, {}, Source::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved.host + "/" + c.saved.id + " here " + c.here.host + "/" + c.here.id);
        store::SaveHeader h;
        h.file = "f.tvk";
        h.machine = c.saved;
        const store::ScanOrigin o = store::OriginOf(h, c.here);
        EXPECT_EQ(o.source, c.source);
        const bool here = c.source == Source::ThisMachine;
        EXPECT_EQ(store::Refusal(o, Acting::Destroy).empty(), here);
        EXPECT_EQ(store::Refusal(o, Acting::Look).empty(), c.source != Source::OtherMachine);
        EXPECT_NE(store::QuestionNote(o).find("read from f.tvk"), std::string::npos);
    }
    const store::ScanOrigin walk;
    EXPECT_EQ(store::Refusal(walk, Acting::Destroy), "");
    EXPECT_EQ(store::QuestionNote(walk), "");
}

}  // namespace
}  // namespace talvek
