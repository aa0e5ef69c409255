#include "ui/open_saved.h"

#include "platform/platform.h"
#include "store/open_scan.h"
#include "ui/form1.h"
#include "ui/message_boxes.h"
#include "ui/text_bytes.h"

#include <QTimer>

namespace talvek::ui {

std::string OpenSavedFile(TForm1& form, const std::string& file) {
    if (form.Busy()) return "a walk or a refresh is in progress";
    store::SaveHeader header;
    DirList dirs;
    std::string error = store::OpenScan(file, header, dirs);
    if (error.empty()) form.ShowSavedScan(header, std::move(dirs));
    return error;
}

bool ShowSavedFile(TForm1& form, const std::string& file) {
    form.show();
    const std::string error = OpenSavedFile(form, file);
    if (error.empty()) return true;
    platform::WriteErr("talvek: " + file + ": " + error + "\n");
    // From the event loop, over the window once it is there to stand over.
    QTimer::singleShot(0, &form, [&form, text = FromBytes("Cannot open " + file + ":\n" + error)] {
        ShowErrorBox(&form, text);
    });
    return false;
}

}  // namespace talvek::ui
