/*
 * Fills the pane from a tree and one selected node: a block of rich text, then a row per listed
 * child. Each row carries its node and raw byte counts under roles of their own beside the text
 * shown; sorting reads the counts, and the signals read the node back, so a row's position never
 * matters. The tree itself is not kept, yet the rows' nodes belong to it, so Show must run again
 * when the tree changes. With a comparison set, Show leaves the filling to ShowGrowth.
 */
#include "ui/map_details.h"

#include "platform/platform.h"
#include "results/treemap_text.h"
#include "ui/text_bytes.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace talvek::ui {

namespace {

enum Column { kName, kTree, kFiles, kShare };
constexpr int kNodeRole = Qt::UserRole;
// Must differ from kNodeRole, as both live on the same items: the node on the name column, the
// byte counts on the others.
constexpr int kSortRole = Qt::UserRole + 1;

// Size columns sort by their bytes, not their text.
class Item final : public QTreeWidgetItem {
  public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        // An item not yet in a list has no sort column to ask for, so whole-tree size decides.
        const int c = treeWidget() ? treeWidget()->sortColumn() : kTree;
        if (c == kName) return text(kName) < other.text(kName);
        // Compared as text, a size starting with 10 would come before one starting with 9.
        return data(c, kSortRole).toLongLong() < other.data(c, kSortRole).toLongLong();
    }
};

}  // namespace

MapDetails::MapDetails(QWidget* parent)
    : QWidget(parent),
      caveat_(new QLabel(this)),
      figures_(new QLabel(this)),
      list_(new QTreeWidget(this)),
      goneTitle_(new QLabel(this)),
      gone_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("MapDetails"));
    caveat_->setObjectName(QStringLiteral("MapCaveat"));
    caveat_->setWordWrap(true);
    caveat_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    caveat_->setFrameShape(QFrame::StyledPanel);
    caveat_->setMargin(4);
    QFont bold = caveat_->font();
    bold.setBold(true);
    caveat_->setFont(bold);
    caveat_->hide();
    figures_->setObjectName(QStringLiteral("MapFigures"));
    figures_->setWordWrap(true);
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    figures_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // A long path wraps at its separators instead of widening the pane (and the window).
    figures_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    list_->setObjectName(QStringLiteral("MapLargest"));
    // The columns say what they hold (the bytes of the files directly in a subdirectory are no
    // count of files) and are as wide as their titles and contents; a narrow pane scrolls.
    SetColumns();
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSortingEnabled(true);
    list_->sortByColumn(kTree, Qt::DescendingOrder);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caveat_);
    layout->addWidget(figures_);
    // The stretch gives the list the height left over by the labels.
    layout->addWidget(list_, 1);
    layout->addWidget(goneTitle_);
    layout->addWidget(gone_);
    goneTitle_->hide();
    gone_->hide();
    // Without this policy Qt does not emit customContextMenuRequested.
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point is in viewport coordinates, which itemAt expects and which must be mapped through
    // the viewport, not the list. A click below the last row finds no item and emits nothing.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        if (QTreeWidgetItem* item = list_->itemAt(at))
            Q_EMIT MenuRequested(static_cast<MapTree::Node>(item->data(kName, kNodeRole).toUInt()),
                                 list_->viewport()->mapToGlobal(at));
    });
    connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        Q_EMIT Chosen(static_cast<MapTree::Node>(item->data(kName, kNodeRole).toUInt()));
    });
}

void MapDetails::SetCaveat(const QString& text) {
    caveat_->setText(text);
    caveat_->setVisible(!text.isEmpty());
}

void MapDetails::Show(const MapTree* tree, MapTree::Node node) {
    list_->clear();
    if (!tree || node == MapTree::kNone) {
        figures_->clear();
        return;
    }
    // Comes after the null check because ShowGrowth takes the tree by reference.
    if (growth_) return ShowGrowth(*tree, node);
    // Two shares with different wholes: the figures measure against the scan root, the rows
    // against the selected directory. In a scan of 200, a directory of 50 shows a quarter, and its
    // child of 25 shows a half.
    const int64_t whole = tree->TreeSize(tree->Root());
    std::string path;
    if (tree->Path(node) != DirList::kNoPath) tree->Dirs().AppendPath(tree->Path(node), path);
    const auto children = tree->Children(node);
    // Escaped before any markup is added, so that a < in a name is shown rather than read as a
    // tag. The bold tags come after the separators are replaced, or the slash in the closing tag
    // would be split too.
    QString shown = FromBytes(path).toHtmlEscaped();
    const QString separator(QLatin1Char(platform::kSeparator));
    shown.replace(separator, separator + QChar(0x200b));  // a place to wrap
    figures_->setText(
        shown.prepend(QStringLiteral("<b>")) + QStringLiteral("</b><br>Files here: ") +
        FromBytes(HumanSize(tree->RootSize(node))) + QStringLiteral("<br>Whole tree: ") +
        FromBytes(HumanSize(tree->TreeSize(node))) + QStringLiteral("<br>Share of the scan: ") +
        FromBytes(ShareText(tree->TreeSize(node), whole)) + QStringLiteral("<br>Subdirectories: ") +
        QString::number(children.size()));
    const int64_t here = tree->TreeSize(node);
    // With sorting on, rows would be ordered as they arrive; switching it back on below sorts
    // once, by the column the user last chose.
    list_->setSortingEnabled(false);
    QList<QTreeWidgetItem*> items;
    // Takes the first children, so it relies on the tree giving them largest first.
    for (size_t i = 0; i < std::min(children.size(), kListed); ++i) {
        const MapTree::Node c = children[i];
        // Nobody owns the item until addTopLevelItems hands it to the list, whose next clear()
        // deletes it.
        auto* item = new Item;
        const std::string_view seg = tree->Dirs().Segment(tree->Path(c));
        // Drops the segment's closing separator: "src/" is listed as "src".
        item->setText(kName, FromBytes(std::string(seg.substr(0, seg.size() - 1))));
        item->setData(kName, kNodeRole, c);
        item->setText(kTree, FromBytes(HumanSize(tree->TreeSize(c))));
        item->setData(kTree, kSortRole, static_cast<qlonglong>(tree->TreeSize(c)));
        item->setText(kFiles, FromBytes(HumanSize(tree->RootSize(c))));
        item->setData(kFiles, kSortRole, static_cast<qlonglong>(tree->RootSize(c)));
        item->setText(kShare, FromBytes(ShareText(tree->TreeSize(c), here)));
        // All rows share one whole, so the bytes give the same order as the shares, without ties
        // from rounding.
        item->setData(kShare, kSortRole, static_cast<qlonglong>(tree->TreeSize(c)));
        for (int col : {kTree, kFiles, kShare}) item->setTextAlignment(col, Qt::AlignRight);
        items.append(item);
    }
    list_->addTopLevelItems(items);
    list_->setSortingEnabled(true);
}

}  // namespace talvek::ui
