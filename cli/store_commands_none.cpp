// Builds without saved scans: the options are refused at run time.
#include "cli/store_commands.h"

#include "platform/platform.h"

namespace talvek::cli {

namespace {

// Returns 2, the same status as Fail, so a caller sees an ordinary file failure.
int Unavailable() {
    platform::WriteErr("talvek-cli: saved scans are not available in this build\n");
    return 2;
}

}  // namespace

int RunOpen(const Options&) { return Unavailable(); }
int RunDiff(const Options&) { return Unavailable(); }

struct ScanWriters::Impl {
    // Kept from the constructor because only Open can report a status; its 2 comes before the
    // scan.
    bool wanted;
};

ScanWriters::ScanWriters(ScanState&, const Options& o, unsigned)
    : impl_(std::make_unique<Impl>(Impl{!o.save.empty() || !o.exportNcdu.empty()})) {}
ScanWriters::~ScanWriters() = default;
// No output is ever opened here, so none can claim standard output.
bool ScanWriters::RowsShown() const { return true; }
int ScanWriters::Open() { return impl_->wanted ? Unavailable() : 0; }
int ScanWriters::Finish() { return 0; }

}  // namespace talvek::cli
