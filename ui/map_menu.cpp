/*
 * Runs the File menu of the map window. Saving, opening, comparing and exporting each ask the
 * chooser for a name, remember its folder, and hand the work to a function of the link or to a
 * store writer; an empty name means the user gave up, and nothing happens. Save and the export
 * share WriteFile, which returns any failure as text for Fail to report. Save writes on the
 * calling thread, while the export runs on exporter_ and comes back through a queued ExportDone.
 * The two threads share the atomic stop_; exporting_ is read and written on the window's side
 * alone.
 */
#include "ui/map_menu.h"

#include "platform/machine.h"
#include "platform/output.h"
#include "scan/scan_state.h"
#include "store/ncdu_export.h"
#include "store/save_format.h"
#include "store/save_name.h"
#include "store/scan_origin.h"
#include "ui/message_boxes.h"
#include "ui/text_bytes.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <chrono>

namespace talvek::ui {

namespace {

const QString kSaves = QStringLiteral("TALVEK scans (*.tvk);;All files (*)");
const QString kOpenable =
    QStringLiteral("Scans and ncdu exports (*.tvk *.json *.gz *.zst);;All files (*)");
const QString kExports = QStringLiteral("ncdu exports (*.json);;All files (*)");

}  // namespace

// Keeps a reference to `link`, not a copy, so the link must outlive this object. The chooser and
// the report start as real dialogs and boxes and can be replaced later, because they are looked up
// at each use.
MapFileMenu::MapFileMenu(const MapLink& link, MapWindow* window)
    : QObject(window),
      link_(link),
      window_(window),
      chooser_(MakeDialogChooser()),
      report_([window](const QString& text) { ShowErrorBox(window, text); }),
      bar_(new QMenuBar(window)) {
    bar_->setObjectName(QStringLiteral("MapMenuBar"));
    QMenu* file = bar_->addMenu(QStringLiteral("&File"));
    save_ = file->addAction(QStringLiteral("&Save Scan\u2026"), QKeySequence::Save, this,
                            &MapFileMenu::Save);
    open_ = file->addAction(QStringLiteral("&Open Scan\u2026"), QKeySequence::Open, this,
                            &MapFileMenu::Open);
    compare_ = file->addAction(QStringLiteral("Co&mpare With\u2026"), this, &MapFileMenu::Compare);
    endCompare_ =
        file->addAction(QStringLiteral("E&nd Comparison"), this, [this] { link_.leaveGrowth(); });
    // Nothing is compared at the start; GrowthShown switches the item from then on.
    endCompare_->setEnabled(false);
    export_ = file->addAction(QStringLiteral("&Export for ncdu\u2026"), this, &MapFileMenu::Export);
    file->addSeparator();
    close_ =
        file->addAction(QStringLiteral("&Close"), QKeySequence::Close, window, &QWidget::close);
}

std::string MapFileMenu::Suggested(const char* extension) const {
    const ScanState& state = *link_.state;
    const std::string name = store::SuggestedSaveName(state.ScanRoot, state.StartTime,
                                                      std::chrono::system_clock::now(), extension);
    return folder_.empty() ? name : folder_ + platform::kSeparator + name;
}

// Keeps the part before the last separator. With '/' as the separator, "/home/a/x.tvk" gives
// "/home/a", and "/x.tvk" gives "/" rather than an empty string, which Suggested would take as no
// folder yet. A name without a separator leaves the folder as it was.
void MapFileMenu::Remember(const std::string& file) {
    const size_t slash = file.find_last_of(platform::kSeparator);
    if (slash != std::string::npos) folder_ = file.substr(0, slash == 0 ? 1 : slash);
}

// Touches no member, so the export can call it from its thread. The output's own failure is asked
// for before the writer's text is looked at, so a failed write is reported with the system's
// reason. Commit comes last, after both checks, because it is the step that replaces the old file.
template <typename Write>
std::string MapFileMenu::WriteFile(const std::string& file, Write&& write) {
    int code = 0;
    const std::unique_ptr<platform::Output> out = platform::OpenOutput(file, code);
    if (!out) return platform::ErrorText(code);
    std::string error = write(*out);
    if (out->Failure() != 0) return platform::ErrorText(out->Failure());
    if (!error.empty()) return error;
    // Without Commit the output's end removes the temporary file, leaving the old one.
    if (const int failed = out->Commit(); failed != 0) return platform::ErrorText(failed);
    return {};
}

void MapFileMenu::Fail(const std::string& what, const std::string& file, const std::string& why) {
    report_(FromBytes("Cannot " + what + " " + file + ":\n" + why));
}

void MapFileMenu::Save() {
    if (window_->Tree() == nullptr)
        return ShowSimpleBox(window_, QStringLiteral("There is no finished scan to save."));
    const std::string file =
        chooser_->SaveName(window_, QStringLiteral("Save Scan"), Suggested(".tvk"), kSaves);
    if (file.empty()) return;
    Remember(file);
    // The chooser let events run: the scan may have gone meanwhile.
    if (window_->Tree() == nullptr)
        return ShowSimpleBox(window_, QStringLiteral("There is no finished scan to save."));
    // Taken after the chooser has closed, so the header and the records written below belong to
    // the same scan, the one present now.
    const store::SaveHeader header = link_.header();
    const std::string error = WriteFile(file, [&](platform::Output& out) {
        return store::WriteSave(header, link_.state->Dirs, out);
    });
    if (!error.empty()) Fail("save", file, error);
}

void MapFileMenu::Open() {
    const std::string file =
        chooser_->OpenName(window_, QStringLiteral("Open Scan"), folder_, kOpenable);
    if (file.empty()) return;
    Remember(file);
    const std::string error = link_.open(file);
    if (!error.empty()) Fail("open", file, error);
}

void MapFileMenu::Compare() {
    if (window_->Tree() == nullptr)
        return ShowSimpleBox(window_, QStringLiteral("There is no finished scan to compare."));
    const std::string file =
        chooser_->OpenName(window_, QStringLiteral("Compare With"), folder_, kOpenable);
    if (file.empty()) return;
    Remember(file);
    const std::string error = link_.compare(file);
    if (!error.empty()) Fail("compare with", file, error);
}

void MapFileMenu::GrowthShown(bool shown) { endCompare_->setEnabled(shown); }

// The export walks the directory itself, as `talvek-cli --export-ncdu` does: a save holds the
// directories, not the files an export lists, so an opened save is exported from the disk as it
// is now (the chooser's title says so). Only of this machine's directories; on a thread of its
// own while the window goes on.
void MapFileMenu::Export() {
    if (window_->Tree() == nullptr)
        return ShowSimpleBox(window_, QStringLiteral("There is no finished scan to export."));
    if (exporting_)
        return ShowSimpleBox(window_, QStringLiteral("An export is running; wait for its end."));
    const std::string root = link_.state->ScanRoot;
    const store::ScanOrigin origin = store::OriginOf(link_.header(), platform::ThisMachine());
    if (const std::string why = store::Refusal(origin, store::Acting::Look); !why.empty())
        return Fail("export", root, why);
    const QString title =
        link_.shownFile().empty()
            ? QStringLiteral("Export for ncdu")
            : QStringLiteral("Export for ncdu: walks %1 on the disk now").arg(FromBytes(root));
    const std::string file = chooser_->SaveName(window_, title, Suggested(".json"), kExports);
    if (file.empty()) return;
    Remember(file);
    // Events ran during the chooser, so the scan may be gone or another export started. Going on
    // in the second case would assign to a std::thread that is still joinable, which ends the
    // program.
    if (window_->Tree() == nullptr || exporting_) return;
    exporting_ = true;
    stop_ = false;
    // The file, root and options are captured as copies, so the thread never reads the scan's
    // state, which may change meanwhile. It does use `this`, which stays valid because the
    // destructor joins the thread.
    exporter_ = std::thread([this, file, root, options = link_.state->Options] {
        std::string error = WriteFile(file, [&](platform::Output& out) {
            return store::WriteNcduExport(root, out, options, &stop_);
        });
        // Queued, so that ExportDone runs on this object's thread: a thread cannot join itself,
        // and boxes belong to the GUI thread. If the object is destroyed first, Qt drops the call.
        QMetaObject::invokeMethod(
            this, [this, file, error = std::move(error)] { ExportDone(file, error); },
            Qt::QueuedConnection);
    });
}

// The join is short, since posting this call is the thread's last act, and it leaves exporter_
// free for the next export. exporting_ is cleared before the report and the signal, so whoever
// reacts to them can start a new export.
void MapFileMenu::ExportDone(const std::string& file, const std::string& error) {
    exporter_.join();
    exporting_ = false;
    if (!error.empty() && !stop_) Fail("export to", file, error);
    Q_EMIT ExportFinished();
}

// The flag must be set before the join, or closing the window would wait for the whole walk.
// joinable() is also true for a thread that has finished but whose ExportDone has not run yet.
MapFileMenu::~MapFileMenu() {
    stop_ = true;  // the export is left unfinished, and its temporary file removed
    if (exporter_.joinable()) exporter_.join();
}

QString MapFileMenu::FileTitle() const {
    const std::string file = link_.shownFile();
    if (file.empty()) return {};
    return FromBytes(store::ShownFileTitle(file, link_.state->StartTime));
}

}  // namespace talvek::ui
