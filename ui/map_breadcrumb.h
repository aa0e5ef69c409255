// The map's way back up: one flat button per directory from the scan root to the zoomed one.
//
// The chain fits the width it is given and never asks for more: when the names are too long,
// they are elided in the middle (the zoomed directory's last), each with its whole name as its
// tooltip, so a deep zoom with long names never widens the window.
#pragma once

#include "results/treemap_tree.h"

#include <QWidget>

#include <vector>

class QHBoxLayout;
class QToolButton;

namespace talvek::ui {

class MapBreadcrumb final : public QWidget {
    Q_OBJECT

  public:
    explicit MapBreadcrumb(QWidget* parent = nullptr);

    // Shows the chain from the root to `top`; none for no tree.
    void Show(const MapTree* tree, MapTree::Node top);
    // The directories shown, root first (for tests and keyboard users).
    const std::vector<MapTree::Node>& Chain() const { return chain_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

  Q_SIGNALS:
    void Chosen(MapTree::Node node);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Fit();

    QHBoxLayout* layout_;
    std::vector<MapTree::Node> chain_;
    std::vector<QToolButton*> buttons_;
    std::vector<QString> names_;  // each button's whole text
};

}  // namespace talvek::ui
