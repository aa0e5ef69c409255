// talvek: the window. Creates Form1 on the command line's walk options and directory and runs
// the event loop until the window closes. `talvek --open FILE` shows a saved scan instead (or
// the window with a box saying why it cannot, and exit status 2 once it is closed).

#include "platform/platform.h"
#include "ui/form1.h"
#include "ui/open_saved.h"
#include "ui/window_arguments.h"

#include <QApplication>

#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    // Before QApplication, which sets the locale from the environment too: a locale named there
    // but not generated falls back to "C" here instead of half-applying.
    talvek::platform::InitLocale();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("talvek"));
    if (argc > 1 && std::string_view(argv[1]) == "--open") {
        if (argc != 3) {
            talvek::platform::WriteErr("usage: talvek --open FILE\n");
            return 2;
        }
        talvek::ui::TForm1 form;
        const bool shown = talvek::ui::ShowSavedFile(form, argv[2]);
        const int status = QApplication::exec();
        // Nothing could be shown: the launcher hears of it too, once the window is closed.
        return shown ? status : 2;
    }
    // The raw bytes of the arguments: a path need not be valid in any encoding.
    const auto args =
        talvek::ui::ParseWindowArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!args.error.empty()) {
        talvek::platform::WriteErr("talvek: " + args.error + "\n");
        return 2;
    }
    talvek::ui::TForm1 form(args.directory, nullptr, args.walk);
    form.show();
    return QApplication::exec();
}
