// The map itself: the squarified layout of the zoomed directory, painted from a cached image.
//
// The view holds no tree logic: it lays out (results/treemap_layout.h) when its size, zoom or
// tree changes, fills the tiles into an image once per layout (each pixel written by the few
// tiles above it, no QPainter call per tile), and paints the labels, the selection and the hover
// over it. Coordinates are device pixels, so a scaled screen gets its full resolution.
#pragma once

#include "results/treemap_layout.h"
#include "results/treemap_tree.h"
#include "ui/map_render.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

namespace talvek::ui {

class MapView final : public QWidget {
    Q_OBJECT

  public:
    explicit MapView(QWidget* parent = nullptr);

    // The tree to show (none: the view shows `message` instead); the zoom and selection are
    // reset to `top` and `selected`.
    void SetTree(const MapTree* tree, MapTree::Node top, MapTree::Node selected);
    void SetMessage(const QString& message);

    MapTree::Node Top() const { return top_; }
    MapTree::Node Selected() const { return selected_; }
    // Zooms into `node` (it becomes the whole view); the selection stays on it.
    void ZoomTo(MapTree::Node node);
    void Select(MapTree::Node node);
    // The directory under a point of the widget (logical pixels), or kNone.
    MapTree::Node DirectoryAt(QPoint pos);
    // Where `node`'s tile is, in logical pixels; empty when it is not laid out.
    QRect TileRect(MapTree::Node node);
    // The hover text for a point, empty over nothing.
    QString HoverText(QPoint pos);
    const std::vector<MapTile>& Tiles();

    // What a layout and picture for the view's present size are made with, so that they can be
    // made on another thread and handed over with Adopt (ignored when the size or zoom changed
    // meanwhile: the view then makes its own).
    MapRect LayoutBounds() const;
    MapLayoutOptions LayoutOptions() const;
    MapPicture Picture(const MapTree* tree, const std::vector<MapTile>* tiles) const;
    void Adopt(std::vector<MapTile> tiles, MapRect bounds, QImage image);

  Q_SIGNALS:
    void SelectionChanged(MapTree::Node node);
    void ZoomChanged(MapTree::Node top);
    // A right click on a directory, at a global position.
    void MenuRequested(MapTree::Node node, QPoint globalPos);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void EnsureLayout();
    void Render();
    QRectF Logical(const MapRect& r) const;
    void MoveSelection(MapDirection d);

    const MapTree* tree_ = nullptr;
    QString message_;
    MapTree::Node top_ = MapTree::kNone;
    MapTree::Node selected_ = MapTree::kNone;
    MapTree::Node hovered_ = MapTree::kNone;
    std::vector<MapTile> tiles_;
    QImage image_;
    qreal dpr_ = 1;  // the device pixel ratio the layout was made for
    bool layoutDirty_ = true;
};

}  // namespace talvek::ui
