// The shown scan as the map's File menu saves it.

#include "store/open_scan.h"
#include "ui/form1.h"

namespace talvek::ui {

store::SaveHeader TForm1::ShownHeader() const {
    store::SaveHeader h = store::HeaderOfRun(*state_, sorted_, runOptions_.threads);
    if (opened_) {
        // What the records cannot tell is kept from the file: a scan of another machine stays
        // that machine's, and an export without the second measure does not claim one.
        h.machine = opened_->machine;
        h.threads = opened_->threads;
        h.sizeKinds = opened_->sizeKinds;
        h.volumeLabel = opened_->volumeLabel;
        h.diskSizeKB = opened_->diskSizeKB;
        h.diskFreeKB = opened_->diskFreeKB;
    }
    return h;
}

std::string TForm1::ShownFile() const { return opened_ ? opened_->file : std::string(); }

}  // namespace talvek::ui
