#include "tests/map/details_fixture.h"

#include "tests/ui/window_fixture.h"
#include "ui/row_list_view.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace talvek::test {

void DetailsTabsTest::SetUp() {
    s.File("r", std::string(3000, 'r'));
    s.File("big/f", std::string(60000, 'b'));
    s.File("big/disc.iso", std::string(30000, 'i'));
    s.File("big/inner/g", std::string(20000, 'g'));
    s.File("mid/notes.txt", std::string(2000, 'n'));
    s.File("mid/sub/x.txt", std::string(4000, 'x'));
    s.Dir("empty");
    form.SetThreads(1);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ClickBox(form.Controls().cb_show);  // every directory gets a row
    // START keeps the walk's files by itself: nothing is set up for it here.
    ASSERT_TRUE(ScanToRows(form, s.root().substr(0, s.root().size() - 1)));
    map = OpenMap(form, QSize(900, 500));
    ASSERT_NE(map, nullptr);
    tabs = map->Tabs();
}

}  // namespace talvek::test
