/*
 * Shows a colour mode's legend as a strip of swatches and keeps at most one group chosen. Show
 * rebuilds the entries and drops the choice. Clicks and the keys caught by the event filter meet
 * in Toggle, which emits Chosen with the new group, or -1 for none. Show and Clear emit nothing
 * themselves, so their caller has to deal with the lost choice.
 */
#include "ui/map_legend.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace talvek::ui {

namespace {

constexpr int kGroupRole = Qt::UserRole + 1;

QIcon Swatch(QRgb colour) {
    QPixmap p(14, 14);
    p.fill(QColor(colour));
    QPainter painter(&p);
    painter.setPen(Qt::black);
    // A one-pixel pen draws one pixel past the given size, so 13 puts the outline on the edge of
    // the 14-pixel square.
    painter.drawRect(0, 0, 13, 13);
    return QIcon(p);
}

}  // namespace

MapLegend::MapLegend(QWidget* parent)
    : QWidget(parent), note_(new QLabel(this)), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("MapLegend"));
    list_->setObjectName(QStringLiteral("MapLegendList"));
    note_->setObjectName(QStringLiteral("MapLegendNote"));
    note_->setWordWrap(true);
    // Entries side by side, wrapping: a strip under the map rather than a column beside it.
    list_->setFlow(QListView::LeftToRight);
    list_->setWrapping(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setUniformItemSizes(false);
    list_->setSpacing(2);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFocusPolicy(Qt::StrongFocus);
    // Three rows of entries (a swatch and a line of text each) without a scroll bar.
    const int row = std::max(list_->fontMetrics().height(), 16) + 2 * list_->spacing() + 4;
    // With a row of 25 pixels and a frame of 1, this comes to 75 + 2 + 4 = 81.
    list_->setMaximumHeight(3 * row + 2 * list_->frameWidth() + 4);
    list_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(note_);
    layout->addWidget(list_);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Toggle(list_->row(item)); });
    hide();
}

void MapLegend::Show(const ColourMode* mode) {
    chosen_ = -1;
    list_->clear();
    const QString missing = mode ? mode->Missing() : QString();
    const std::vector<LegendEntry> entries = mode ? mode->Legend() : std::vector<LegendEntry>{};
    note_->setText(missing);
    note_->setVisible(!missing.isEmpty());
    for (const LegendEntry& e : entries) {
        // Passing the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(Swatch(e.colour), e.label, list_);
        item->setData(kGroupRole, e.group);
    }
    // A missing-data note takes the place of the entries, even if the mode has some.
    list_->setVisible(!entries.empty() && missing.isEmpty());
    setVisible(!missing.isEmpty() || !entries.empty());
}

void MapLegend::Clear() {
    chosen_ = -1;
    list_->clearSelection();
}

void MapLegend::Toggle(int row) {
    QListWidgetItem* item = list_->item(row);
    // Space or Enter with no current row arrives here as -1, which has no item.
    if (item == nullptr) return;
    const int group = item->data(kGroupRole).toInt();
    // Groups are compared, not rows, so another entry of the chosen group also clears the choice.
    if (group == chosen_) {
        Clear();
    } else {
        chosen_ = group;
        list_->setCurrentItem(item);
        item->setSelected(true);
    }
    Q_EMIT Chosen(chosen_);
}

bool MapLegend::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            Toggle(list_->currentRow());
            return true;
        }
        // With nothing chosen, Escape passes on, so the window around can still use it.
        if (key == Qt::Key_Escape && chosen_ >= 0) {
            Clear();
            Q_EMIT Chosen(-1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace talvek::ui
