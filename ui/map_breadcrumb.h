// The map's way back up: one flat button per directory from the scan root to the zoomed one.
#pragma once

#include "results/treemap_tree.h"

#include <QWidget>

class QHBoxLayout;

namespace talvek::ui {

class MapBreadcrumb final : public QWidget {
    Q_OBJECT

  public:
    explicit MapBreadcrumb(QWidget* parent = nullptr);

    // Shows the chain from the root to `top`; none for no tree.
    void Show(const MapTree* tree, MapTree::Node top);
    // The directories shown, root first (for tests and keyboard users).
    const std::vector<MapTree::Node>& Chain() const { return chain_; }

  Q_SIGNALS:
    void Chosen(MapTree::Node node);

  private:
    QHBoxLayout* layout_;
    std::vector<MapTree::Node> chain_;
};

}  // namespace talvek::ui
