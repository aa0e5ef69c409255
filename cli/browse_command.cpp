/*
 * Turns the parsed options into one request for the terminal browser and hands back the browser's
 * result as the exit status.
 */
#include "cli/browse_command.h"

#include "cli/directory.h"
#include "scan/walk.h"
#include "tui/browse.h"

namespace talvek::cli {

int RunBrowse(const Options& o) {
    tui::BrowseRequest r;
    using Kind = tui::BrowseRequest::Kind;
    // A saved scan wins over a diff, and a diff over a walk.
    r.kind = !o.open.empty() ? Kind::Open : !o.diffOld.empty() ? Kind::Diff : Kind::Walk;
    r.directory = ScanDirectory(o.directory);
    r.run.threads = o.threads == 0 ? DefaultWalkThreads() : o.threads;
    r.run.walk = o.walk;
    r.open = o.open;
    r.diffOld = o.diffOld;
    r.diffNew = o.diffNew;
    r.si = o.si;
    return tui::Browse(r);
}

}  // namespace talvek::cli
