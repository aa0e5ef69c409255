/*
 * Fills a View menu with checkable entries in one exclusive group and pairs each entry's action
 * with the factory that builds its colour mode. Add serves both the built-in modes here and later
 * ones; Chosen finds the checked action and hands back its factory.
 */
#include "ui/colour_mode_menu.h"

#include "ui/colour_mode_kinds.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace talvek::ui {

ColourModeMenu::ColourModeMenu(QMenuBar* bar, const ScanState* state, QObject* parent)
    : QObject(parent),
      menu_(bar->addMenu(QStringLiteral("&View"))),
      group_(new QActionGroup(this)) {
    menu_->setObjectName(QStringLiteral("MapViewMenu"));
    group_->setExclusive(true);
    // Checked after Add has connected it, so this already emits Changed, before a caller can have
    // connected to the signal.
    Add(QStringLiteral("Colour by &Folder"), [](const MapTree& /*tree*/,
                                                const std::shared_ptr<const MapColours>& numbers) {
        return FolderMode(numbers);
    })->setChecked(true);
    Add(QStringLiteral("Colour by &Kind"),
        [state](const MapTree& tree, const std::shared_ptr<const MapColours>& /*numbers*/) {
            return KindMode(tree, *state);
        });
    Add(QStringLiteral("Colour by &Age"),
        [state](const MapTree& tree, const std::shared_ptr<const MapColours>& /*numbers*/) {
            return AgeMode(tree, *state);
        });
}

QAction* ColourModeMenu::Add(const QString& text, ColourModeFactory make) {
    QAction* action = menu_->addAction(text);
    action->setCheckable(true);
    group_->addAction(action);
    // The digit keys are consecutive: index 2 gives Key_1 + 2, Ctrl+3. A tenth entry has no digit
    // left and goes without a shortcut.
    if (entries_.size() < 9)
        action->setShortcut(
            QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + entries_.size())));
    entries_.push_back({action, std::move(make)});
    // A new choice toggles two actions, the old one off and the new one on; answering just the
    // second gives one Changed.
    connect(action, &QAction::toggled, this, [this](bool on) {
        if (on) Q_EMIT Changed();
    });
    return action;
}

ColourModeFactory ColourModeMenu::Chosen() const {
    for (const Mode& e : entries_)
        if (e.action->isChecked()) return e.make;
    return entries_.front().make;
}

}  // namespace talvek::ui
