// The pane beside the map: the selected directory's figures and its largest subdirectories, as
// a list that sorts by any column.
#pragma once

#include "results/treemap_tree.h"

#include <QWidget>

#include <memory>

class QLabel;
class QTreeWidget;

namespace talvek::store {
class Growth;
}

namespace talvek::ui {

class MapDetails final : public QWidget {
    Q_OBJECT

  public:
    // At most this many subdirectories are listed, the largest.
    static constexpr size_t kListed = 200;

    explicit MapDetails(QWidget* parent = nullptr);

    void Show(const MapTree* tree, MapTree::Node node);
    // A warning above the figures, that they are lower bounds, say; hidden when empty.
    void SetCaveat(const QString& text);
    QLabel* Caveat() const { return caveat_; }
    QLabel* Figures() const { return figures_; }
    QTreeWidget* Largest() const { return list_; }
    // A comparison (growth_details.cpp): the figures say old, new and change, the list holds
    // the subdirectories by growth, and the directories gone since the old scan are listed
    // below (they have no tile). None: the scan's figures again.
    void SetGrowth(std::shared_ptr<const store::Growth> growth);
    QTreeWidget* GoneList() const { return gone_; }

  Q_SIGNALS:
    // A subdirectory in the list was activated (double click, Enter).
    void Chosen(MapTree::Node node);
    // The menu was asked for on a subdirectory in the list, at `globalPos`.
    void MenuRequested(MapTree::Node node, QPoint globalPos);

  private:
    void ShowGrowth(const MapTree& tree, MapTree::Node node);
    void SetColumns();

    std::shared_ptr<const store::Growth> growth_;
    QLabel* caveat_;
    QLabel* figures_;
    QTreeWidget* list_;
    QLabel* goneTitle_;
    QTreeWidget* gone_;
};

}  // namespace talvek::ui
