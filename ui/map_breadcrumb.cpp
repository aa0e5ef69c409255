/*
 * Rebuilds a row of buttons from a node's chain of parents and reports a clicked one through
 * Chosen. Show discards the old row, climbs from the zoomed node to the root and lays the buttons
 * out in the opposite order.
 */
#include "ui/map_breadcrumb.h"

#include "ui/text_bytes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace talvek::ui {

namespace {

QString SegmentText(const MapTree& tree, MapTree::Node n) {
    const DirList::PathId id = tree.Path(n);
    if (id == DirList::kNoPath) return QStringLiteral("(all)");
    std::string_view seg = tree.Dirs().Segment(id);
    // Below the root a segment ends in its separator, which is cut: "src/" shows as "src".
    if (tree.Dirs().Parent(id) != DirList::kNoPath && !seg.empty()) seg.remove_suffix(1);
    return FromBytes(seg);
}

}  // namespace

MapBreadcrumb::MapBreadcrumb(QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("MapBreadcrumb"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addStretch();
}

void MapBreadcrumb::Show(const MapTree* tree, MapTree::Node top) {
    // takeAt gives up the item but not its widget, which is still a child here, so both are
    // deleted. The stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    chain_.clear();
    if (tree)
        for (MapTree::Node n = top; n != MapTree::kNone; n = tree->Parent(n)) chain_.push_back(n);
    std::reverse(chain_.begin(), chain_.end());
    for (size_t i = 0; i < chain_.size(); ++i) {
        if (i > 0) layout_->addWidget(new QLabel(QStringLiteral(" \u203a "), this));
        auto* b = new QToolButton(this);
        b->setText(SegmentText(*tree, chain_[i]));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        // The zoomed directory stands out; a click on it changes nothing.
        if (i + 1 == chain_.size()) {
            QFont f = b->font();
            f.setBold(true);
            b->setFont(f);
        }
        const MapTree::Node n = chain_[i];
        // The node is captured by value because the next Show refills `chain_`.
        connect(b, &QToolButton::clicked, this, [this, n] { Q_EMIT Chosen(n); });
        layout_->addWidget(b);
    }
    layout_->addStretch();
}

}  // namespace talvek::ui
