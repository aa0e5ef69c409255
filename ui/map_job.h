// The map's work off the window's thread: a layout and its picture (a frame), and the job that
// makes one on a thread of its own and hands it back through the window's event loop.
//
// The map window builds a new tree and its first frame this way; the view makes the frames of
// later sizes and zooms this way. The reader of a tree must be done before the tree changes:
// the owner waits for its job (Wait) before it changes or drops the tree.
#pragma once

#include "results/treemap_layout.h"
#include "results/treemap_tree.h"
#include "ui/map_render.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <future>
#include <vector>

namespace talvek::ui {

// A layout for `bounds` (device pixels) with the zoom at `top`, and its picture.
struct MapFrame {
    std::vector<MapTile> tiles;
    MapRect bounds;
    MapTree::Node top = MapTree::kNone;
    QImage image;
};

// Lays out `top` of `look.tree` and paints it with `look` (whose tiles it sets).
MapFrame MakeFrame(MapPicture look, MapTree::Node top, MapRect bounds,
                   const MapLayoutOptions& options);

// One job at a time.
class MapJob {
  public:
    MapJob() = default;
    MapJob(const MapJob&) = delete;
    MapJob& operator=(const MapJob&) = delete;
    ~MapJob() { Wait(); }

    // Runs `work` on a thread of its own, then `done` on `receiver`'s thread from its event loop
    // (not at all if the receiver is gone by then). Waits for the last job first.
    void Start(QObject* receiver, std::function<void()> work, std::function<void()> done);
    // Until the job's work is over (its `done` may still be queued).
    void Wait();
    bool Running() const { return future_.valid(); }

  private:
    std::future<void> future_;
};

}  // namespace talvek::ui
