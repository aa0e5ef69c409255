/*
 * Loads a saved scan into locals and hands it to the window; failures travel up as text, empty
 * meaning success. The start-up functions turn that text into a bool and a deferred box.
 */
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
    // Moved in only after a successful read, so a half-read file never reaches the form.
    if (error.empty()) form.ShowSavedScan(header, std::move(dirs));
    return error;
}

namespace {

// The reason on standard error and, from the event loop, in a box over the window once it is
// there to stand over.
bool Refuse(TForm1& form, const std::string& what, const std::string& file,
            const std::string& error) {
    platform::WriteErr("talvek: " + file + ": " + error + "\n");
    // With the form as context, the call is dropped if the form dies first; the text is captured
    // by value because it outlives this call.
    QTimer::singleShot(0, &form, [&form, text = FromBytes(what + " " + file + ":\n" + error)] {
        ShowErrorBox(&form, text);
    });
    return false;
}

}  // namespace

bool ShowSavedFile(TForm1& form, const std::string& file) {
    form.show();
    const std::string error = OpenSavedFile(form, file);
    // Refuse returns false, so an error is reported and becomes the result.
    return error.empty() || Refuse(form, "Cannot open", file, error);
}

bool ShowComparedFiles(TForm1& form, const std::string& oldFile, const std::string& newFile) {
    // NEW must be in the form before CompareWith, which is given only OLD.
    if (!ShowSavedFile(form, newFile)) return false;
    const std::string error = form.CompareWith(oldFile);
    if (!error.empty()) return Refuse(form, "Cannot compare with", oldFile, error);
    form.b_mapClick();
    return true;
}

}  // namespace talvek::ui
