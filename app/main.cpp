// talvek: the window. Creates Form1 on the command line's walk options and directory and runs
// the event loop until the window closes. `talvek --open FILE` shows a saved scan instead (or
// the window with a box saying why it cannot, and exit status 2 once it is closed);
// `talvek --diff OLD NEW` shows NEW and its map of growth since OLD (or, likewise, why not).

#include "platform/platform.h"
#include "ui/form1.h"
#include "ui/open_saved.h"
#include "ui/window_arguments.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Before QApplication, which sets the locale from the environment too: a locale named there
    // but not generated falls back to "C" here instead of half-applying.
    talvek::platform::InitLocale();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("talvek"));
    // The raw bytes of the arguments: a path need not be valid in any encoding.
    const auto args =
        talvek::ui::ParseWindowArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!args.usage.empty()) {
        talvek::platform::WriteErr(args.usage + "\n");
        return 2;
    }
    if (args.open) {
        talvek::ui::TForm1 form;
        const bool shown = args.compareWith
                               ? talvek::ui::ShowComparedFiles(form, *args.compareWith, *args.open)
                               : talvek::ui::ShowSavedFile(form, *args.open);
        const int status = QApplication::exec();
        // Nothing could be shown: the launcher hears of it too, once the window is closed.
        return shown ? status : 2;
    }
    if (!args.error.empty()) {
        talvek::platform::WriteErr("talvek: " + args.error + "\n");
        return 2;
    }
    talvek::ui::TForm1 form(args.directory, nullptr, args.walk);
    form.show();
    return QApplication::exec();
}
