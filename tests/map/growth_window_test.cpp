// The map of growth on Qt's offscreen platform: File > Compare With against `talvek-cli --diff`
// on a tree saved, changed and saved again; End Comparison; failed comparisons keeping the
// scan; `talvek --diff OLD NEW`.

#include "platform/machine.h"
#include "platform/output.h"
#include "results/growth_text.h"
#include "store/growth.h"
#include "store/open_scan.h"
#include "store/save_format.h"
#include "tests/actions/scratch.h"
#include "tests/map/stand_in_chooser.h"
#include "tests/support/qt/modal_answers.h"
#include "tests/ui/window_fixture.h"
#include "ui/colour_mode_menu.h"
#include "ui/dir_actions.h"
#include "ui/form1.h"
#include "ui/growth_colours.h"
#include "ui/map_colours.h"
#include "ui/map_details.h"
#include "ui/map_menu.h"
#include "ui/map_view.h"
#include "ui/map_window.h"
#include "ui/open_saved.h"
#include "ui/window_arguments.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace talvek {
namespace {

using store::GrowthStatus;
using test::ModalAnswers;
using test::WaitFor;

std::vector<std::string> CliLines(const QStringList& args) {
    QProcess cli;
    cli.start(QStringLiteral(TALVEK_CLI), args);
    cli.waitForFinished(60000);
    std::vector<std::string> rows;
    for (const QByteArray& line : cli.readAllStandardOutput().split('\n'))
        if (!line.isEmpty()) rows.push_back(line.toStdString());
    return rows;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A tree saved (old.tvk), then changed: grow/ grew and holds a new inner/, shrink/ shrank,
// stay/ and stay/deep/ stayed, gone/ and gone/sub/ went, fresh/ came. The window scans it as it
// is now and saves that (new.tvk) from the map.
class GrowthWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        s.File("grow/f", std::string(10000, 'g'));
        s.File("shrink/f", std::string(8000, 's'));
        s.File("stay/f", std::string(3000, 'a'));
        s.File("stay/deep/f", std::string(1000, 'd'));
        s.File("gone/f", std::string(5000, 'x'));
        s.File("gone/sub/f", std::string(1000, 'y'));
        CliLines({QStringLiteral("--save"), Q(io / "old.tvk"), Q(s.root())});
        ASSERT_EQ(test::RemoveTree(s / "gone"), "");
        s.File("grow/f", std::string(30000, 'g'));
        s.File("grow/inner/f", std::string(2000, 'i'));
        s.File("shrink/f", std::string(2000, 's'));
        s.File("fresh/f", std::string(4000, 'n'));
        form.SetThreads(1);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_TRUE(test::ScanToRows(form, s.root().substr(0, s.root().size() - 1)));
        map = test::OpenMap(form, QSize());
        ASSERT_NE(map, nullptr);
        map->FileMenu()->SetChooser(std::make_unique<test::StandInChooser>(&names, &asked));
        names.push_back(io / "new.tvk");
        map->FileMenu()->SaveItem()->trigger();
        scanRows = test::RowsOf(form);
    }
    void TearDown() override {
        QTest::qWait(20);
        EXPECT_TRUE(answers.Unexpected().isEmpty())
            << answers.Unexpected().join(" | ").toStdString();
    }

    // Compare With `file`, and the map back with its tree.
    void Compare(const std::string& file) {
        names.push_back(file);
        map->FileMenu()->CompareItem()->trigger();
        ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree() != nullptr; }));
    }
    MapTree::Node Node(const std::string& rel) const { return map->Tree()->FindPath(s / rel); }
    std::vector<std::string> DiffRows() const {
        return CliLines({QStringLiteral("--diff"), Q(io / "old.tvk"), Q(io / "new.tvk")});
    }

    test::Scratch s, io;
    ModalAnswers answers;
    ui::TForm1 form;
    ui::MapWindow* map = nullptr;
    std::deque<std::string> names;
    std::vector<std::string> asked;
    std::vector<std::string> scanRows;
};

TEST_F(GrowthWindowTest, TheListMapAndDetailsShowWhatTheCommandLineSays) {
    Compare(io / "old.tvk");
    ASSERT_NE(form.Growth(), nullptr);
    EXPECT_EQ(test::RowsOf(form), DiffRows());
    EXPECT_TRUE(map->GrowthEntry()->isChecked());
    EXPECT_TRUE(map->FileMenu()->EndCompareItem()->isEnabled());

    // Each directory's tile in its status's colour, shaded by depth as any mode shades; the
    // hover says old -> new.
    const MapTree& tree = *map->Tree();
    const std::map<std::string, GrowthStatus> expected = {
        {"", GrowthStatus::kGrown},          {"grow/", GrowthStatus::kGrown},
        {"grow/inner/", GrowthStatus::kNew}, {"shrink/", GrowthStatus::kShrunk},
        {"stay/", GrowthStatus::kUnchanged}, {"stay/deep/", GrowthStatus::kUnchanged},
        {"fresh/", GrowthStatus::kNew}};
    std::vector<MapTile> tiles;
    for (const auto& [rel, status] : expected) {
        const MapTree::Node n = Node(rel);
        ASSERT_NE(n, MapTree::kNone) << rel;
        EXPECT_EQ(form.Growth()->Status(n), status) << rel;
        tiles.push_back({{0, 0, 10, 10}, n, 2, MapTile::Directory, false});
    }
    std::vector<QRgb> colours;
    map->View()->Mode()->TileColours(tree, tiles, colours);
    size_t i = 0;
    for (const auto& [rel, status] : expected)
        EXPECT_EQ(colours[i++], ui::ShadeOf(ui::GrowthHue(status), 2, false)) << rel;
    EXPECT_EQ(map->View()->Mode()->HoverText(tree, Node("grow/")),
              Q(s / "grow/" + "\n9.77 KB \u2192 31.2 KB (+21.5 KB)"));
    EXPECT_EQ(map->View()->Mode()->Legend().size(), 4u);

    // The root's figures, its subdirectories by growth, and the gone ones below.
    ui::MapDetails* details = map->Details();
    map->View()->Select(tree.Root());
    EXPECT_TRUE(details->Figures()->text().contains(QStringLiteral("Change: +13.7 KB (grew)")))
        << details->Figures()->text().toStdString();
    QTreeWidget* list = details->Largest();
    EXPECT_EQ(list->headerItem()->text(3), QStringLiteral("Change"));
    ASSERT_EQ(list->topLevelItemCount(), 4);
    const QStringList order = {QStringLiteral("grow"), QStringLiteral("fresh"),
                               QStringLiteral("stay"), QStringLiteral("shrink")};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(list->topLevelItem(r)->text(0), order[r]);
    ASSERT_EQ(details->GoneList()->topLevelItemCount(), 2);
    EXPECT_EQ(details->GoneList()->topLevelItem(0)->text(0), Q(s / "gone/"));
    EXPECT_EQ(details->GoneList()->topLevelItem(1)->text(0), Q(s / "gone/sub/"));
    EXPECT_TRUE(map->findChild<QLabel*>(QStringLiteral("MapStatus"))
                    ->text()
                    .endsWith(QStringLiteral("Total: 27.3 KB \u2192 41.0 KB (+13.7 KB)")))
        << map->findChild<QLabel*>(QStringLiteral("MapStatus"))->text().toStdString();
    EXPECT_TRUE(map->windowTitle().contains(Q("growth since " + io / "old.tvk")))
        << map->windowTitle().toStdString();

    // A row chosen in the list selects its directory in the map, and the other way round; a
    // gone directory's row names none.
    const std::vector<std::string> rows = test::RowsOf(form);
    const int growRow = static_cast<int>(
        std::find_if(rows.begin(), rows.end(),
                     [&](const std::string& r) { return r.ends_with(s / "grow/"); }) -
        rows.begin());
    map->View()->Select(Node("grow/"));
    EXPECT_EQ(form.SelectedRow(), growRow);
    const auto gone = std::find(rows.begin(), rows.end(), DiffRows()[rows.size() - 2]);
    ASSERT_TRUE(gone->ends_with(s / "gone/ (gone)")) << *gone;
    EXPECT_EQ(form.Rows().DirOfRow(static_cast<int>(gone - rows.begin()), s.root()), std::nullopt);
}

// End Comparison shows the scan as it was, in both windows; so does any engine call (START).
TEST_F(GrowthWindowTest, EndingTheComparisonShowsTheScanAgain) {
    for (const bool byStart : {false, true}) {
        Compare(io / "old.tvk");
        ASSERT_NE(form.Growth(), nullptr);
        if (byStart) {
            test::StartScan(form, s.root().substr(0, s.root().size() - 1));
        } else {
            map->FileMenu()->EndCompareItem()->trigger();
        }
        ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree() != nullptr; }));
        EXPECT_EQ(form.Growth(), nullptr);
        EXPECT_EQ(test::RowsOf(form), scanRows);
        EXPECT_FALSE(map->GrowthEntry()->isEnabled());
        EXPECT_FALSE(map->FileMenu()->EndCompareItem()->isEnabled());
        EXPECT_TRUE(map->ColourModes()->Entry(0)->isChecked());
        EXPECT_EQ(map->Details()->Largest()->headerItem()->text(1), QStringLiteral("Whole tree"));
        EXPECT_FALSE(map->Details()->GoneList()->isVisible());
        EXPECT_EQ(map->windowTitle(), QStringLiteral("TALVEK Map"));
    }
}

// A file that cannot be read or compared gives a box with the reason; what is shown stays.
TEST_F(GrowthWindowTest, AFailedComparisonKeepsTheScan) {
    io.File("garbage.tvk", "TALVEK save\nnot really");
    io.File("empty.json", "");
    io.Dir("folder");
    const std::vector<std::string> protocol = test::ProtocolOf(form);
    const struct {
        std::string file;
        const char* reason;
    } cases[] = {
        {io / "missing.tvk", "No such file or directory"},
        {io / "garbage.tvk", ""},
        {io / "empty.json", ""},
        {io / "folder", ""},
    };
    for (const auto& c : cases) {
        test::BoxSeen seen;
        answers.Box(ModalAnswers::Press(QMessageBox::Ok), &seen);
        names.push_back(c.file);
        map->FileMenu()->CompareItem()->trigger();
        ASSERT_TRUE(answers.Done());
        EXPECT_TRUE(seen.text.startsWith(Q("Cannot compare with " + c.file + ":\n")))
            << seen.text.toStdString();
        EXPECT_TRUE(seen.text.contains(Q(c.reason))) << seen.text.toStdString();
        ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree() != nullptr; }));
        EXPECT_EQ(form.Growth(), nullptr);
        EXPECT_EQ(test::RowsOf(form), scanRows) << c.file;
        EXPECT_EQ(test::ProtocolOf(form), protocol) << c.file;
        EXPECT_TRUE(map->ColourModes()->Entry(0)->isChecked());
    }
    // After a good comparison, a failed one keeps that comparison.
    Compare(io / "old.tvk");
    answers.Box(ModalAnswers::Press(QMessageBox::Ok));
    names.push_back(io / "missing.tvk");
    map->FileMenu()->CompareItem()->trigger();
    ASSERT_TRUE(answers.Done());
    EXPECT_NE(form.Growth(), nullptr);
    EXPECT_EQ(test::RowsOf(form), DiffRows());
}

// `talvek --diff OLD NEW`: NEW in the main window, and the map of growth open on it.
TEST_F(GrowthWindowTest, TheCommandLineComparesTwoSaves) {
    ui::TForm1 other;
    ASSERT_TRUE(ui::ShowComparedFiles(other, io / "old.tvk", io / "new.tvk"));
    ASSERT_NE(other.Map(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return other.Map()->Tree() != nullptr; }));
    EXPECT_EQ(test::RowsOf(other), DiffRows());
    EXPECT_TRUE(other.Map()->GrowthEntry()->isChecked());
    EXPECT_TRUE(other.Map()->windowTitle().contains(QStringLiteral("new.tvk")));

    ui::TForm1 failing;
    answers.Box(ModalAnswers::Press(QMessageBox::Ok));
    EXPECT_FALSE(ui::ShowComparedFiles(failing, io / "missing.tvk", io / "new.tvk"));
    ASSERT_TRUE(answers.Done());
    EXPECT_EQ(failing.Growth(), nullptr);
    EXPECT_EQ(failing.Rows().RowCount(), static_cast<int>(scanRows.size()));
}

// `talvek --open FILE` and `talvek --diff OLD NEW`: the files, or the usage line for a wrong count.
TEST(WindowArgumentsOfSaves, OpenAndDiffTakeTheirFiles) {
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> open, compareWith;
        std::string usage;
    } cases[] = {
        {{"--open", "s.tvk"}, "s.tvk", std::nullopt, ""},
        {{"--diff", "old.tvk", "new.tvk"}, "new.tvk", "old.tvk", ""},
        {{"--open"}, std::nullopt, std::nullopt, "usage: talvek --open FILE"},
        {{"--open", "a", "b"}, std::nullopt, std::nullopt, "usage: talvek --open FILE"},
        {{"--diff", "old.tvk"}, std::nullopt, std::nullopt, "usage: talvek --diff OLD NEW"},
        {{"/data", "--diff", "a", "b"}, std::nullopt, std::nullopt, ""},  // after DIR: ignored
    };
    for (const auto& c : cases) {
        const ui::WindowArguments w = ui::ParseWindowArguments(c.args);
        const std::string tag = ::testing::PrintToString(c.args);
        EXPECT_EQ(w.open, c.open) << tag;
        EXPECT_EQ(w.compareWith, c.compareWith) << tag;
        EXPECT_EQ(w.usage, c.usage) << tag;
    }
}

// A scan of another machine compares (it is only read), and what it allows stays as it was:
// no Clear or Delete of its directories, and no export (which would walk this machine's).
TEST_F(GrowthWindowTest, AnotherMachinesScanComparesAndStaysReadOnly) {
    store::SaveHeader header;
    DirList dirs;
    ASSERT_EQ(store::OpenScan(io / "new.tvk", header, dirs), "");
    const platform::Machine here = platform::ThisMachine();
    header.machine = {"elsewhere", here.id.empty() ? "" : here.id + "0"};
    int code = 0;
    const auto out = platform::OpenOutput(io / "web1.tvk", code);
    ASSERT_TRUE(out) << code;
    ASSERT_EQ(store::WriteSave(header, dirs, *out), "");
    ASSERT_EQ(out->Commit(), 0);

    names.push_back(io / "web1.tvk");
    map->FileMenu()->OpenItem()->trigger();
    ASSERT_TRUE(WaitFor([&] { return !form.Busy() && map->Tree() != nullptr; }));
    Compare(io / "old.tvk");
    ASSERT_NE(form.Growth(), nullptr);
    EXPECT_EQ(test::RowsOf(form), DiffRows());

    test::BoxSeen seen;
    answers.Box(ModalAnswers::Press(QMessageBox::Ok), &seen);
    EXPECT_FALSE(form.findChild<ui::DirActions*>()->MayDestroy());
    ASSERT_TRUE(answers.Done());
    EXPECT_TRUE(seen.text.contains(QStringLiteral("elsewhere"))) << seen.text.toStdString();

    const size_t questions = asked.size();
    answers.Box(ModalAnswers::Press(QMessageBox::Ok), &seen);
    map->FileMenu()->ExportItem()->trigger();
    ASSERT_TRUE(answers.Done());
    EXPECT_TRUE(seen.text.startsWith(Q("Cannot export " + s.root()))) << seen.text.toStdString();
    EXPECT_TRUE(seen.text.contains(QStringLiteral("elsewhere"))) << seen.text.toStdString();
    EXPECT_EQ(asked.size(), questions);  // refused before any file was asked for
    EXPECT_NE(form.Growth(), nullptr);
}

}  // namespace
}  // namespace talvek
