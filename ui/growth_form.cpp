// The shown scan compared with a saved one: the main window's side of the map of growth.

#include "results/record_path.h"
#include "store/growth.h"
#include "store/open_scan.h"
#include "store/save_name.h"
#include "ui/form1.h"
#include "ui/map_window.h"
#include "ui/text_bytes.h"

#include <QEventLoop>

#include <new>
#include <thread>

namespace talvek::ui {

namespace {

struct Compared {
    std::shared_ptr<const store::Growth> growth;
    std::string error;
    std::optional<platform::TimePoint> oldStart;
};

// Reads OLD and matches it with the shown records; OLD's records go with this call.
Compared Compare(const std::string& file, const store::SaveHeader& shown, const DirList& dirs) {
    Compared c;
    try {
        store::SaveHeader oldHeader;
        DirList oldDirs;
        c.error = store::OpenScan(file, oldHeader, oldDirs);
        if (!c.error.empty()) return c;
        auto growth = std::make_shared<store::Growth>(oldHeader, oldDirs, shown, dirs);
        c.error = growth->Error();
        if (c.error.empty()) c.growth = std::move(growth);
        c.oldStart = oldHeader.start;
    } catch (const std::bad_alloc&) {
        c.error = "not enough memory to compare the two scans";
    }
    return c;
}

}  // namespace

std::string TForm1::CompareWith(const std::string& file) {
    if (busy_ || closing_) return "a walk or a refresh is in progress";
    if (state_->Dirs.empty()) return "there is no finished scan to compare it with";
    const store::SaveHeader shown = ShownHeader();
    Compared c;
    // An engine call of its own: what is asked for meanwhile waits, as behind a walk. The
    // records are only read, by the map's builds too.
    busy_ = true;
    {
        QEventLoop waiting;
        std::thread worker([&] {
            c = Compare(file, shown, state_->Dirs);
            QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
        });
        waiting.exec();
        worker.join();
    }
    busy_ = false;
    if (closing_) return {};
    if (exitRequested_ || startPending_ || refreshPending_ || !rescansPending_.empty()) {
        // What was asked for meanwhile changes what the comparison read: it comes first, and
        // the comparison is dropped.
        RunPending();
        return c.error;
    }
    if (!c.error.empty()) return c.error;
    growth_ = std::move(c.growth);
    growthSince_ = store::ShownFileTitle(file, c.oldStart);
    ShowGrowth();
    return {};
}

void TForm1::ShowGrowth() {
    const std::shared_ptr<const store::Growth> g = growth_;
    const DirList* dirs = &state_->Dirs;
    const store::DiffRows& rows = g->Rows();
    Rows().ShowWritten({rows.size(), [g](size_t i, std::string& out) { g->Rows().Append(i, out); },
                        [g, dirs](std::string_view path) -> std::optional<int> {
                            const store::DiffRows& r = g->Rows();
                            for (size_t i = 0; i < r.size(); ++i)
                                if (r[i].mark != store::DiffChange::kGone &&
                                    PathIs(*dirs, dirs->slots()[r[i].ref].path, path))
                                    return static_cast<int>(i);
                            return std::nullopt;
                        },
                        [g](size_t i) -> std::optional<std::string> {
                            if (g->Rows()[i].mark == store::DiffChange::kGone) return std::nullopt;
                            return g->Rows().PathOf(i);
                        }});
    if (map_) map_->ShowGrowth(growth_, FromBytes(growthSince_));
}

void TForm1::EndGrowth() {
    if (!growth_) return;
    Rows().Clear();  // its rows read the records
    growth_.reset();
    growthSince_.clear();
    if (map_) map_->ShowGrowth(nullptr, {});
}

void TForm1::LeaveGrowth() {
    if (!growth_ || busy_ || closing_) return;
    // The rows again as the refresh of an Open makes them; the map follows as after any.
    RefreshExclusive();
}

}  // namespace talvek::ui
