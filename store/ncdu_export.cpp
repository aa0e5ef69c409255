#include "store/ncdu_export.h"

namespace talvek::store {

std::string WriteNcduExport(const std::string&, std::FILE*) { return "not built yet"; }

}  // namespace talvek::store
