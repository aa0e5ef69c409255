// A map window over a scan for the benches: a list and row actions of its own under `owner` (which
// owns them all), no rescans, no file shown, nothing to open or compare.
#pragma once

#include "scan/scan_state.h"
#include "ui/dir_actions.h"
#include "ui/map_window.h"
#include "ui/row_list_view.h"

#include <QWidget>

#include <string>

namespace talvek::bench {

inline ui::MapWindow* BenchMapWindow(ScanState& state, QWidget& owner) {
    auto* list = new ui::RowListView(&owner);
    auto* actions = new ui::DirActions(&owner);
    return new ui::MapWindow({&state,
                              list,
                              actions,
                              [](DirList::PathId) {},
                              {},
                              {},
                              [] { return std::string(); },
                              {},
                              {}},
                             &owner);
}

}  // namespace talvek::bench
