#include "scan/walk.h"

#include "scan/scan_dir.h"

namespace talvek {

void Walk(ScanState& state, const std::string& root, unsigned /*threads*/,
          const std::function<void()>& yield) {
    ScanDir(state, root, yield);
}

}  // namespace talvek
