// The map window's choice of colour mode: View > Colour by, one exclusive entry per mode, each
// with a shortcut (Ctrl+1, Ctrl+2, ... in the order they are added), so the choice is reachable
// from the keyboard: Folder (the default), Kind and Age (colour_mode_kinds.h), and any added.
//
// Each entry has a factory that builds its mode (colour_mode.h) for one tree; the window asks
// for the chosen one's (Chosen) when a tree is built and when Changed says the choice moved. A
// factory may run on the thread that builds the tree, so it reads only what does not change
// while a tree is built (the scan's records and tallies: every change is an engine call, and
// the window waits for its build first).
#pragma once

#include "results/treemap_tree.h"
#include "ui/colour_mode.h"
#include "ui/map_colours.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace talvek {
struct ScanState;
}

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;

namespace talvek::ui {

// Builds a mode for `tree`, whose top-level directories have the folder `numbers`.
using ColourModeFactory = std::function<std::shared_ptr<const ColourMode>(
    const MapTree& tree, const std::shared_ptr<const MapColours>& numbers)>;

class ColourModeMenu final : public QObject {
    Q_OBJECT

  public:
    // Adds View to `bar` with Colour by Folder (chosen), Kind and Age, the last two read from
    // `state`'s tally (which outlives this).
    ColourModeMenu(QMenuBar* bar, const ScanState* state, QObject* parent);

    // Another mode, after those there; its entry is returned (for tests and to enable it).
    QAction* Add(const QString& text, ColourModeFactory make);
    // The chosen entry's factory (a copy: it may go to another thread).
    ColourModeFactory Chosen() const;
    QAction* Entry(int i) const { return entries_[static_cast<size_t>(i)].action; }
    QMenu* Menu() const { return menu_; }

  Q_SIGNALS:
    void Changed();

  private:
    struct Mode {
        QAction* action;
        ColourModeFactory make;
    };
    QMenu* menu_;
    QActionGroup* group_;
    std::vector<Mode> entries_;
};

}  // namespace talvek::ui
