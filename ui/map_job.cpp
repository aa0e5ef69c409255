/*
 * Lays out and paints a frame in one call, and runs work on a separate thread whose end is queued
 * to the receiver's event loop.
 */
#include "ui/map_job.h"

#include <utility>

namespace talvek::ui {

MapFrame MakeFrame(MapPicture look, MapTree::Node top, MapRect bounds,
                   const MapLayoutOptions& options) {
    MapFrame frame{{}, bounds, top, {}};
    LayoutMap(*look.tree, top, bounds, options, frame.tiles);
    look.tiles = &frame.tiles;
    frame.image = RenderMap(look);
    return frame;
}

void MapJob::Start(QObject* receiver, std::function<void()> work, std::function<void()> done) {
    Wait();
    future_ = std::async(
        std::launch::async, [receiver, work = std::move(work), done = std::move(done)]() mutable {
            work();
            QMetaObject::invokeMethod(receiver, std::move(done), Qt::QueuedConnection);
        });
}

void MapJob::Wait() {
    if (future_.valid()) future_.wait();
    // Running() tests for a valid future, so a finished job counts as running until this.
    future_ = {};
}

}  // namespace talvek::ui
