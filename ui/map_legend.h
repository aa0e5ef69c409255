// The legend of the map's colour mode (colour_mode.h): one entry per class with its colour, or
// the mode's reason it cannot colour this scan. Hidden for a mode with neither (by folder).
//
// A click on an entry chooses it (the map outlines its tiles: Chosen(group)); a click on the
// chosen entry, or Escape, clears the choice (Chosen(-1)). From the keyboard: Tab reaches the
// list, the arrows move, Space or Enter chooses, Escape clears.
#pragma once

#include "ui/colour_mode.h"

#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace talvek::ui {

class MapLegend final : public QWidget {
    Q_OBJECT

  public:
    explicit MapLegend(QWidget* parent = nullptr);

    // The entries of `mode` (none: hidden); the choice is cleared without a signal.
    void Show(const ColourMode* mode);
    // Clears the choice without a signal (the map cleared its outline itself).
    void Clear();
    int ChosenGroup() const { return chosen_; }
    QListWidget* List() const { return list_; }
    QLabel* Note() const { return note_; }
    // Chooses the entry at `row`, or clears the choice when it is the chosen one.
    void Toggle(int row);

  Q_SIGNALS:
    void Chosen(int group);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLabel* note_;
    QListWidget* list_;
    int chosen_ = -1;
};

}  // namespace talvek::ui
