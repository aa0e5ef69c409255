/*
 * Writes lines into a text document and tracks in empty_ whether any were added, since a cleared
 * document still holds one blank block.
 */
#include "ui/protocol_pane.h"

#include <QScrollBar>
#include <QTextBlock>

namespace talvek::ui {

ProtocolPane::ProtocolPane(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAcceptDrops(false);
    QPalette p = palette();
    // A disabled widget paints from the Disabled group, so setting only Active would lose the
    // colour here.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::Text, QColor(0x00, 0xFF, 0x00));
    setPalette(p);
}

void ProtocolPane::AppendLine(const QString& line) {
    // The pane starts with one empty line; the first protocol line takes its place.
    if (empty_) {
        setPlainText(line);
        // The flag decides, not the text: after AppendLine("") Lines() returns one empty string,
        // not an empty list.
        empty_ = false;
    } else {
        appendPlainText(line);
    }
    FollowNewest();
}

void ProtocolPane::ClearLines() {
    clear();
    empty_ = true;
}

QStringList ProtocolPane::Lines() const {
    if (empty_) return {};
    QStringList lines;
    for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next()) lines << b.text();
    return lines;
}

void ProtocolPane::FollowNewest() {
    // Disabling blocks only the user's input; code can still move the bar.
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}

}  // namespace talvek::ui
