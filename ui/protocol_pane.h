// The protocol pane: a read-only log that takes no input at all (it is disabled, so it can be
// neither typed in, selected nor scrolled), drawn in lime also while disabled, and always showing
// its newest line.
#pragma once

#include <QPlainTextEdit>

namespace talvek::ui {

class ProtocolPane final : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit ProtocolPane(QWidget* parent = nullptr);

    void AppendLine(const QString& line);
    void ClearLines();
    // The lines as shown, for tests and diagnostics.
    QStringList Lines() const;

  private:
    void FollowNewest();
    bool empty_ = true;
};

}  // namespace talvek::ui
