// The map itself: the squarified layout of the zoomed directory, painted from a cached image.
//
// The view holds no tree logic: it lays out (results/treemap_layout.h) when its size, zoom or
// tree changes, fills the tiles into an image once per layout (each pixel written by the few
// tiles above it, no QPainter call per tile), and paints the labels, the selection and the hover
// over it. Coordinates are device pixels, so a scaled screen gets its full resolution.
//
// A new layout for a new size, zoom or look is made on a thread of its own (map_job.h) once there
// is a picture to show meanwhile (the old one, stretched to the new size, with hits and outlines
// read through the same stretch), so a resize drag or a zoom over a million directories keeps the
// event loop free; one such job runs at a time, and when it ends for a size that is no longer
// wanted, the next starts. After a zoom the old tiles name other directories: until the zoom's job
// delivers, hover finds nothing, and clicks and keys that need tiles are held and replayed on the
// new ones, so the window's thread lays out only a tree's first picture (and Tiles, for tests).
//
// Files tiles large enough (FileHolderNodes, treemap_files.h) show the files a MapFileTiles lists
// for them (SetFileLists): laid out when a layout is taken or lists come, painted into the
// picture over their files tile (map_render_files.h), hit by hover and clicks.
#pragma once

#include "results/treemap_files.h"
#include "results/treemap_layout.h"
#include "results/treemap_tree.h"
#include "ui/map_job.h"
#include "ui/map_render.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <climits>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace talvek::ui {

class MapView final : public QWidget {
    Q_OBJECT

  public:
    explicit MapView(QWidget* parent = nullptr);
    // A running layout job reads the tree: it ends first.
    ~MapView() override;

    // The tree to show (none: the view shows `message` instead) and the colour mode built for it
    // (colour_mode.h; none: by folder); the zoom and selection are reset to `top` and `selected`.
    void SetTree(const MapTree* tree, MapTree::Node top, MapTree::Node selected,
                 std::shared_ptr<const ColourMode> mode = {});
    void SetMessage(const QString& message);
    // Another colour mode for the tree shown (built for it): the picture is made again, as for a
    // new size.
    void SetColourMode(std::shared_ptr<const ColourMode> mode);
    const std::shared_ptr<const ColourMode>& Mode() const { return mode_; }
    // Outlines every tile whose legend group (ColourMode::Group) is `group`; -1: none. Kept
    // across layouts until the mode or the tree changes. Escape on the view clears it.
    void SetOutline(int group);
    int Outline() const { return outline_; }
    // The outlined tiles, as indices into the layout in use, and the outlined file tiles, in
    // logical pixels.
    const std::vector<int>& OutlinedTiles();
    std::vector<QRectF> OutlinedFiles() const;

    MapTree::Node Top() const { return top_; }
    MapTree::Node Selected() const { return selected_; }
    // Zooms into `node` (it becomes the whole view); the selection stays on it.
    void ZoomTo(MapTree::Node node);
    void Select(MapTree::Node node);
    // The directory under a point of the widget (logical pixels), or kNone.
    MapTree::Node DirectoryAt(QPoint pos) const;
    // Where `node`'s tile is, in logical pixels; empty when it is not laid out.
    QRect TileRect(MapTree::Node node) const;
    // The hover text for a point, empty over nothing.
    QString HoverText(QPoint pos) const;
    // The layout for the present size and zoom, made here if need be: for tests, which compare
    // it with their own.
    const std::vector<MapTile>& Tiles();
    // How many layouts were made on the window's thread: a tree's first picture, and Tiles.
    int LayoutsHere() const { return layoutsHere_; }
    // Whether clicks or keys wait for a zoom's layout.
    bool Holding() const { return !held_.empty(); }
    // Whether the picture shown is laid out for the present size, zoom and look.
    bool Fresh() const { return !layoutDirty_; }

    // What a layout and picture for the view's present size are made with, so that they can be
    // made on another thread and handed over with Adopt (ignored when the size or zoom changed
    // meanwhile: the view then makes its own).
    MapRect LayoutBounds() const;
    MapLayoutOptions LayoutOptions() const;
    MapPicture Picture(const MapTree* tree, const std::vector<MapTile>* tiles) const;
    void Adopt(MapFrame frame);

    // The files shown in files tiles, by directory: kept until replaced or the tree changes.
    using FileLists = std::unordered_map<MapTree::Node, std::shared_ptr<const DirFiles>>;
    void SetFileLists(FileLists lists);
    const FileLists& Lists() const { return fileLists_; }
    // The directories whose files tiles are large enough to show files, in the layout in use
    // (none while a new one is awaited), largest first.
    std::vector<MapTree::Node> FileHolderNodes() const;
    // A file under a point (logical pixels): its directory and index into its list; the rest
    // of a directory's files and everything else is none.
    struct FileHit {
        MapTree::Node node = MapTree::kNone;
        uint32_t file = MapFileTile::kRest;
        const DirFiles* files = nullptr;
    };
    FileHit FileAt(QPoint pos) const;
    // The full path of a file hit; empty for none.
    std::string FilePath(const FileHit& hit) const;
    // Where the file tiles of `node` are, in logical pixels (the rest's included); none when it
    // shows no files.
    std::vector<QRect> FileRects(MapTree::Node node) const;
    const MapTree* Tree() const { return tree_; }

  Q_SIGNALS:
    void SelectionChanged(MapTree::Node node);
    void ZoomChanged(MapTree::Node top);
    // A right click on a directory, at a global position.
    void MenuRequested(MapTree::Node node, QPoint globalPos);
    // A right click on a file tile: the file's full path.
    void FileMenuRequested(const std::string& file, QPoint globalPos);
    // A layout was taken: the holders of files may be others (queued to whom lists them).
    void LaidOut();
    // Escape cleared the outline.
    void OutlineCleared();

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
    // A click or key that needs the tiles of a zoom still being laid out.
    struct Held {
        enum Kind { Press, DoubleClick, Key } kind;
        Qt::MouseButton button = Qt::NoButton;
        QPoint pos = {};
        QPoint globalPos = {};
        int key = 0;
    };
    Request Wanted() const;
    // The layout in use, stale only while a job makes the next one; empty while a zoom's job is
    // pending (the old tiles would name other directories). Only reads.
    const std::vector<MapTile>& Current() const;
    // Makes Current answer for the present zoom as soon as it can: a tree's first picture is
    // laid out here, a zoom's on a job's thread.
    void Prepare();
    // Whether Current has tiles for the present zoom; if not, `input` is held until it has.
    bool Ready(const Held& input);
    void Replay();
    void Press(Qt::MouseButton button, QPoint pos, QPoint globalPos);
    void DoubleClick(QPoint pos);
    void Key(int key);
    void StartJob();
    void JobDone(unsigned generation, const Request& made, MapFrame& frame);
    void EnsureLayout();
    void Render();
    QRectF Logical(const MapRect& r) const;
    void MoveSelection(MapDirection d);
    void PaintOutline(QPainter& p);
    // After tiles_ and image_ changed: the file tiles laid out and painted again.
    void Took();
    void PlaceFiles();
    QPointF Device(QPoint pos) const;
    QRect HoveredFileRect() const;

    const MapTree* tree_ = nullptr;
    std::shared_ptr<const ColourMode> mode_;
    QString message_;
    MapTree::Node top_ = MapTree::kNone;
    MapTree::Node selected_ = MapTree::kNone;
    MapTree::Node hovered_ = MapTree::kNone;
    std::vector<MapTile> tiles_;
    QImage image_;
    MapRect laidFor_;    // the device pixels tiles_ and image_ were made for
    unsigned look_ = 0;  // counts palette, font and colour mode changes
    bool layoutDirty_ = true;
    std::vector<MapTile> noTiles_;  // what Current answers while a zoom is laid out
    std::vector<Held> held_;
    int layoutsHere_ = 0;
    int outline_ = -1;
    std::vector<int> outlined_;  // tiles of `outline_` in the layout `outlinedFor_` counts
    unsigned laidOut_ = 0;       // counts the layouts taken
    unsigned outlinedFor_ = UINT_MAX;
    // The file tiles of the layout in use, by files tile; `painted` once in image_.
    struct Placed {
        FileHolder holder;
        std::shared_ptr<const DirFiles> files;
        std::vector<MapFileTile> tiles;
        std::vector<int> groups;  // each tile's legend group (ColourMode::FileGroup)
    };
    FileLists fileLists_;
    std::vector<FileHolder> holders_;  // of the layout in use
    std::vector<Placed> placed_;
    // The colour of each files tile in image_ before its files covered it.
    std::unordered_map<MapTree::Node, QRgb> holderColours_;
    uint32_t hoveredFile_ = MapFileTile::kRest;
    MapJob job_;
    // Bumped when the tree changes or a layout is made here: what a job makes then is dropped.
    unsigned generation_ = 0;
};

}  // namespace talvek::ui
