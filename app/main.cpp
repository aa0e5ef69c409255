// talvek: the window. Creates Form1 on the command line's walk options and directory and runs
// the event loop until the window closes.

#include "platform/platform.h"
#include "ui/form1.h"
#include "ui/window_arguments.h"

#include <QApplication>

#include <cstdio>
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
    if (!args.error.empty()) {
        std::fprintf(stderr, "talvek: %s\n", args.error.c_str());
        return 2;
    }
    talvek::ui::TForm1 form(args.directory, nullptr, args.walk);
    form.show();
    return QApplication::exec();
}
