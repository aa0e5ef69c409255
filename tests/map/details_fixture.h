// The map window of a small scanned tree, opened from the real main window (offscreen), with its
// details tabs: the fixture of the details tabs' tests.
#pragma once

#include "results/tally_rows.h"
#include "tests/actions/scratch.h"
#include "tests/support/qt/modal_answers.h"
#include "ui/details_tabs.h"
#include "ui/form1.h"
#include "ui/map_window.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include <string>
#include <vector>

namespace talvek::test {

class DetailsTabsTest : public ::testing::Test {
  protected:
    // The tree: r, big/{f, disc.iso, inner/g}, mid/{notes.txt, sub/x.txt}, empty/.
    void SetUp() override;
    void TearDown() override {
        EXPECT_TRUE(answers.Unexpected().isEmpty())
            << answers.Unexpected().join(" | ").toStdString();
    }
    static std::vector<std::vector<std::string>> Texts(const QTreeWidget* list) {
        std::vector<std::vector<std::string>> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            std::vector<std::string>& row = out.emplace_back();
            for (int c = 0; c < list->columnCount(); ++c)
                row.push_back(list->topLevelItem(i)->text(c).toStdString());
        }
        return out;
    }
    static std::vector<std::vector<std::string>> Expected(const std::vector<ShareRow>& rows) {
        std::vector<std::vector<std::string>> out;
        for (const ShareRow& r : rows) out.push_back({r.label, r.files, r.size, r.share});
        return out;
    }

    Scratch s;
    ModalAnswers answers;
    ui::TForm1 form;
    ui::MapWindow* map = nullptr;
    ui::DetailsTabs* tabs = nullptr;
};

}  // namespace talvek::test
