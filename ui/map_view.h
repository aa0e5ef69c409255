// The map itself: the squarified layout of the zoomed directory, painted from a cached image.
//
// The view holds no tree logic: it lays out (results/treemap_layout.h) when its size, zoom or
// tree changes, fills the tiles into an image once per layout (each pixel written by the few
// tiles above it, no QPainter call per tile), and paints the labels, the selection and the hover
// over it. Coordinates are device pixels, so a scaled screen gets its full resolution.
//
// A new layout for a new size, zoom or look is made on a thread of its own once there is a
// picture to show meanwhile (the old one, stretched to the new size, with hits and outlines read
// through the same stretch), so a resize drag or a zoom over a million directories keeps the event
// loop free; one such job runs at a time, and when it ends for a size that is no longer wanted,
// the next starts. The accessors that need the present layout (Tiles) make it where they are.
#pragma once

#include "results/treemap_layout.h"
#include "results/treemap_tree.h"
#include "ui/map_render.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <future>
#include <vector>

namespace talvek::ui {

class MapView final : public QWidget {
    Q_OBJECT

  public:
    explicit MapView(QWidget* parent = nullptr);
    // A running layout job reads the tree: it ends first.
    ~MapView() override;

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
    // Whether the picture shown is laid out for the present size, zoom and look.
    bool Fresh() const { return !layoutDirty_; }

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
    // What a layout is made for: a picture made for another is not taken.
    struct Request {
        MapRect bounds;
        MapTree::Node top;
        qreal dpr;
        unsigned look;
        bool operator==(const Request& o) const {
            return bounds.w == o.bounds.w && bounds.h == o.bounds.h && top == o.top &&
                   dpr == o.dpr && look == o.look;
        }
    };
    Request Wanted() const;
    // The layout in use, stale only while a job makes the next one.
    const std::vector<MapTile>& Current();
    void StartJob();
    void JobDone(unsigned generation, const Request& made, std::vector<MapTile>& tiles,
                 QImage& image);
    void WaitForJob();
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
    MapRect laidFor_;    // the device pixels tiles_ and image_ were made for
    unsigned look_ = 0;  // counts palette and font changes
    bool layoutDirty_ = true;
    std::future<void> job_;
    // Bumped when the tree changes or a layout is made here: what a job makes then is dropped.
    unsigned generation_ = 0;
};

}  // namespace talvek::ui
