// The details pane of a comparison: old, new and change of the selected directory, its
// subdirectories by growth, and the directories gone since the old scan.

#include "platform/platform.h"
#include "results/growth_text.h"
#include "results/treemap_text.h"
#include "store/growth.h"
#include "ui/map_details.h"
#include "ui/text_bytes.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

#include <algorithm>

namespace talvek::ui {

namespace {

// The columns of a comparison. The plain scan list also has four, with other meanings, so these
// names hold while growth_ is set.
enum Column { kName, kOld, kNew, kChange };
constexpr int kNodeRole = Qt::UserRole;  // as the scan's list keeps it (map_details.cpp)
// The raw byte count behind a size cell, kept apart from the text the cell shows.
constexpr int kSortRole = Qt::UserRole + 1;

// Sizes sort by their bytes, not their text.
class Item final : public QTreeWidgetItem {
  public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Compares by the column the view is sorted on; an item not yet in a tree falls back to the
    // change. Names compare as text, the other columns as signed numbers, so a shrunk directory's
    // negative change sorts below zero.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int c = treeWidget() ? treeWidget()->sortColumn() : kChange;
        if (c == kName) return text(kName) < other.text(kName);
        return data(c, kSortRole).toLongLong() < other.data(c, kSortRole).toLongLong();
    }
};

void SetSize(QTreeWidgetItem* item, int column, const std::string& text, int64_t bytes) {
    item->setText(column, FromBytes(text));
    item->setData(column, kSortRole, static_cast<qlonglong>(bytes));
    item->setTextAlignment(column, Qt::AlignRight);
}

const char* StatusText(store::GrowthStatus s) {
    switch (s) {
        case store::GrowthStatus::kGrown:
            return "grew";
        case store::GrowthStatus::kShrunk:
            return "shrank";
        case store::GrowthStatus::kNew:
            return "new since the old scan";
        case store::GrowthStatus::kUnchanged:
            break;
    }
    return "unchanged";
}

}  // namespace

// Sets the list up for whichever mode growth_ selects, so growth_ must be assigned before the
// call. The rows go first, because their cells were filled for the other set of columns.
void MapDetails::SetColumns() {
    list_->clear();
    if (growth_) {
        list_->setHeaderLabels({QStringLiteral("Subdirectory"), QStringLiteral("Old"),
                                QStringLiteral("New"), QStringLiteral("Change")});
        list_->sortByColumn(kChange, Qt::DescendingOrder);
        // Three size columns: the names give way (elided; wider by a drag) so that the
        // change stays in view in a narrow pane.
        list_->header()->setSectionResizeMode(kName, QHeaderView::Interactive);
        list_->header()->resizeSection(kName, 110);
    } else {
        // Undoes the Interactive mode a comparison may have left on the name column.
        list_->header()->setSectionResizeMode(kName, QHeaderView::ResizeToContents);
        list_->setHeaderLabels({QStringLiteral("Subdirectory"), QStringLiteral("Whole tree"),
                                QStringLiteral("Files here"), QStringLiteral("Share")});
        list_->sortByColumn(1, Qt::DescendingOrder);
    }
}

// Enters a comparison, or leaves it when growth is null: the scan's columns come back and both the
// title and the list of gone directories are hidden. With nothing gone the list is hidden too, but
// the title stays and says so.
void MapDetails::SetGrowth(std::shared_ptr<const store::Growth> growth) {
    growth_ = std::move(growth);
    SetColumns();
    gone_->clear();
    goneTitle_->setVisible(growth_ != nullptr);
    gone_->setVisible(growth_ && !growth_->Gone().empty());
    if (!growth_) return;
    const auto& gone = growth_->Gone();
    goneTitle_->setText(
        gone.empty() ? QStringLiteral("Gone since the old scan: none")
        : gone.size() == 1
            ? QStringLiteral("Gone since the old scan: 1 directory")
            : QStringLiteral("Gone since the old scan: %1 directories").arg(gone.size()));
    gone_->setObjectName(QStringLiteral("MapGone"));
    gone_->setHeaderLabels({QStringLiteral("Directory"), QStringLiteral("Old size")});
    gone_->setRootIsDecorated(false);
    gone_->setUniformRowHeights(true);
    gone_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    QList<QTreeWidgetItem*> items;
    // At most kListed rows are made, while the title above counts all the gone directories.
    for (size_t i = 0; i < std::min(gone.size(), kListed); ++i) {
        const store::DiffChange& c = growth_->Rows()[gone[i]];
        auto* item = new QTreeWidgetItem;
        item->setText(0, FromBytes(growth_->Rows().PathOf(gone[i])));
        // A gone directory's change is minus its old size, so the sign is turned: -4096 is shown
        // as the size of 4096 bytes.
        item->setText(1, FromBytes(HumanSize(-c.tree)));
        item->setTextAlignment(1, Qt::AlignRight);
        items.append(item);
    }
    gone_->addTopLevelItems(items);
}

// Fills the figures and the list for one node. It reads growth_ without a check, so a comparison
// must be set, and it appends its rows, so list_ must be empty beforehand.
void MapDetails::ShowGrowth(const MapTree& tree, MapTree::Node node) {
    const store::Growth& g = *growth_;
    std::string path;
    if (tree.Path(node) != DirList::kNoPath) tree.Dirs().AppendPath(tree.Path(node), path);
    // Escaped before the tags are put round it, since the label's text is HTML: a directory named
    // a<b would otherwise be read as markup.
    QString shown = FromBytes(path).toHtmlEscaped();
    const QString separator(QLatin1Char(platform::kSeparator));
    shown.replace(separator, separator + QChar(0x200b));  // a place to wrap
    const auto children = tree.Children(node);
    QString figures = QStringLiteral("<b>") + shown + QStringLiteral("</b>");
    // A node without a record has no sizes to show; it gets its path, which may be empty, and the
    // count of its subdirectories.
    if (node < tree.Records()) {
        figures += QStringLiteral("<br>Old: ") + FromBytes(HumanSize(g.OldTree(node))) +
                   QStringLiteral("<br>New: ") + FromBytes(HumanSize(g.NewTree(node))) +
                   QStringLiteral("<br>Change: ") + FromBytes(SignedSize(g.Change(node))) +
                   QStringLiteral(" (") + QString::fromLatin1(StatusText(g.Status(node))) +
                   QStringLiteral(")");
    }
    figures += QStringLiteral("<br>Subdirectories: ") + QString::number(children.size());
    figures_->setText(figures);
    // With sorting on, rows would be put in order while they are being added. Switching it back on
    // at the end sorts them once, by the column and direction the header holds, so a column the
    // user picked is kept.
    list_->setSortingEnabled(false);
    QList<QTreeWidgetItem*> items;
    const std::vector<uint32_t> byGrowth = g.ByGrowth(children);
    // The cut follows ByGrowth's order, so sorting by another column rearranges these rows but
    // brings in none of those left out.
    for (size_t i = 0; i < std::min(byGrowth.size(), kListed); ++i) {
        const MapTree::Node c = byGrowth[i];
        auto* item = new Item;
        const std::string_view seg = tree.Dirs().Segment(tree.Path(c));
        // Drops the segment's last character, its separator: "src/" becomes "src". For an empty
        // segment size() - 1 wraps to the largest value, which substr clips, so the name is empty.
        item->setText(kName, FromBytes(std::string(seg.substr(0, seg.size() - 1))));
        item->setData(kName, kNodeRole, c);
        const bool isNew = g.Status(c) == store::GrowthStatus::kNew;
        // The cell reads "(new)" but still sorts by the number OldTree gives.
        SetSize(item, kOld, isNew ? "(new)" : HumanSize(g.OldTree(c)), g.OldTree(c));
        SetSize(item, kNew, HumanSize(g.NewTree(c)), g.NewTree(c));
        SetSize(item, kChange, SignedSize(g.Change(c)), g.Change(c));
        items.append(item);
    }
    list_->addTopLevelItems(items);
    list_->setSortingEnabled(true);
}

}  // namespace talvek::ui
