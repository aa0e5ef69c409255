#include "ui/open_saved.h"

#include "platform/platform.h"
#include "store/open_scan.h"
#include "ui/form1.h"
#include "ui/message_boxes.h"
#include "ui/text_bytes.h"

#include <QTimer>

namespace talvek::ui {

bool ShowSavedFile(TForm1& form, const std::string& file) {
    form.show();
    store::SaveHeader header;
    DirList dirs;
    const std::string error = store::OpenScan(file, header, dirs);
    if (error.empty()) {
        form.ShowSavedScan(header, std::move(dirs));
        return true;
    }
    platform::WriteErr("talvek: " + file + ": " + error + "\n");
    // From the event loop, over the window once it is there to stand over.
    QTimer::singleShot(0, &form, [&form, text = FromBytes("Cannot open " + file + ":\n" + error)] {
        ShowErrorBox(&form, text);
    });
    return false;
}

}  // namespace talvek::ui
