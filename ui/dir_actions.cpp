/*
 * Carries out one action on a directory, after putting it to the scan's origin through Allowed. Do
 * asks before it clears or deletes, leaves the work to the platform calls, shows a failure in a
 * box and emits Changed when the disk may have changed. MayRescan and MayDestroy offer the same
 * gate to callers that act by other means.
 */
#include "ui/dir_actions.h"

#include "platform/shell.h"
#include "results/dir_action_text.h"
#include "ui/message_boxes.h"
#include "ui/text_bytes.h"

#include <QCoreApplication>
#include <QWidget>

namespace talvek::ui {

DirActions::DirActions(QWidget* window) : QObject(window), window_(window) {}

void DirActions::ShowErrorCode(int code) { ShowSimpleBox(window_, FromBytes(ErrorCodeText(code))); }

// An empty refusal text means the origin permits the action.
bool DirActions::Allowed(store::Acting acting) {
    const std::string why = store::Refusal(origin_, acting);
    if (why.empty()) return true;
    ShowErrorBox(window_, FromBytes(why));
    return false;
}

bool DirActions::MayRescan() { return Allowed(store::Acting::Look); }

bool DirActions::MayDestroy() { return Allowed(store::Acting::Destroy); }

bool DirActions::Do(DirAction action, const std::string& root, const std::string& dir) {
    // Explore and Console leave the files alone, so they need just the permission to look.
    const bool destroys = action == DirAction::Clear || action == DirAction::Delete;
    if (!Allowed(destroys ? store::Acting::Destroy : store::Acting::Look)) return false;
    const QString note = FromBytes(store::QuestionNote(origin_));
    switch (action) {
        case DirAction::Explore:
            // The window keeps serving its events while the file manager's helper runs.
            if (const int code =
                    platform::OpenInFileManager(dir, [] { QCoreApplication::processEvents(); })) {
                ShowErrorCode(code);
                return false;
            }
            return true;
        case DirAction::Console:
            if (const int code = platform::StartTerminalIn(dir)) {
                ShowErrorCode(code);
                return false;
            }
            return true;
        case DirAction::Clear: {
            if (!AskWarningBox(window_, FromBytes(ClearQuestion(dir)) + note)) return false;
            const int code = platform::DeleteFilesIn(root, dir);
            if (code) ShowErrorCode(code);
            // Sent whatever the code: files deleted before a failure are gone all the same.
            Q_EMIT Changed(dir);
            return code == 0;
        }
        case DirAction::Delete:
            if (!AskWarningBox(window_, FromBytes(DeleteQuestion(dir)) + note)) return false;
            // A refused removal leaves the directory in place, so Changed is not sent; the box
            // explains in words rather than by code.
            if (platform::RemoveEmptyDirectory(root, dir) != 0) {
                ShowErrorBox(window_, FromBytes(DeleteRefused(dir)));
                return false;
            }
            Q_EMIT Changed(dir);
            return true;
    }
    return false;
}

}  // namespace talvek::ui
