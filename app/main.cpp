// talvek: the window. Creates Form1 on the first command-line argument and runs the event loop
// until the window closes.

#include "platform/platform.h"
#include "ui/form1.h"

#include <QApplication>

#include <optional>
#include <string>

int main(int argc, char** argv) {
    // Before QApplication, which sets the locale from the environment too: a locale named there
    // but not generated falls back to "C" here instead of half-applying.
    talvek::platform::InitLocale();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("talvek"));
    // The raw bytes of the argument: a path need not be valid in any encoding.
    std::optional<std::string> first;
    if (argc > 1) first = std::string(argv[1]);
    talvek::ui::TForm1 form(first);
    form.show();
    return QApplication::exec();
}
