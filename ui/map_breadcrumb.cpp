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

// What a button needs besides its text.
int ButtonPadding(const QToolButton* b) {
    return b->sizeHint().width() - b->fontMetrics().horizontalAdvance(b->text());
}

}  // namespace

MapBreadcrumb::MapBreadcrumb(QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("MapBreadcrumb"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The layout would make its children's widths this widget's minimum.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout_->addStretch();
}

QSize MapBreadcrumb::minimumSizeHint() const { return {0, sizeHint().height()}; }

QSize MapBreadcrumb::sizeHint() const {
    QToolButton probe;
    probe.setAutoRaise(true);
    probe.setText(QStringLiteral("X"));
    return {0, probe.sizeHint().height()};
}

void MapBreadcrumb::Show(const MapTree* tree, MapTree::Node top) {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    chain_.clear();
    buttons_.clear();
    names_.clear();
    if (tree)
        for (MapTree::Node n = top; n != MapTree::kNone; n = tree->Parent(n)) chain_.push_back(n);
    std::reverse(chain_.begin(), chain_.end());
    for (size_t i = 0; i < chain_.size(); ++i) {
        if (i > 0) {
            auto* separator = new QLabel(QStringLiteral(" \u203a "), this);
            layout_->addWidget(separator);
            separator->show();  // now, not on the layout's next turn: no empty bar meanwhile
        }
        auto* b = new QToolButton(this);
        names_.push_back(SegmentText(*tree, chain_[i]));
        b->setText(names_.back());
        b->setToolTip(names_.back());
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The zoomed directory stands out; a click on it changes nothing.
        if (i + 1 == chain_.size()) {
            QFont f = b->font();
            f.setBold(true);
            b->setFont(f);
        }
        const MapTree::Node n = chain_[i];
        connect(b, &QToolButton::clicked, this, [this, n] { Q_EMIT Chosen(n); });
        layout_->addWidget(b);
        b->show();
        buttons_.push_back(b);
    }
    layout_->addStretch();
    Fit();
}

void MapBreadcrumb::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Fit();
}

// The whole names when they fit; else the directories above the zoomed one share what is left
// after it, and it takes the rest (at the least an ellipsis each).
void MapBreadcrumb::Fit() {
    if (buttons_.empty()) return;
    int room = width();
    int whole = 0;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setText(names_[i]);
        whole += buttons_[i]->sizeHint().width();
    }
    for (int i = 0; i < layout_->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(layout_->itemAt(i)->widget()))
            room -= label->sizeHint().width();
    if (whole <= room) return;
    QToolButton* last = buttons_.back();
    const int lastWhole = last->sizeHint().width();
    const size_t above = buttons_.size() - 1;
    const int share =
        above == 0 ? 0
                   : std::max(0, (room - std::min(lastWhole, room / 2))) / static_cast<int>(above);
    int used = 0;
    for (size_t i = 0; i < above; ++i) {
        QToolButton* b = buttons_[i];
        // An ellipsis at the least, so each directory above still shows a button to click.
        const int least = b->fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + 2;
        const int text = std::max(least, std::min(b->sizeHint().width(), share) - ButtonPadding(b));
        b->setText(b->fontMetrics().elidedText(names_[i], Qt::ElideMiddle, text));
        used += b->sizeHint().width();
    }
    const int text = std::max(0, room - used - ButtonPadding(last));
    last->setText(last->fontMetrics().elidedText(names_.back(), Qt::ElideMiddle, text));
}

}  // namespace talvek::ui
