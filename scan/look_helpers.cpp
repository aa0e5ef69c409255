#include "scan/look_helpers.h"

#include <new>

namespace talvek {

namespace {
// A look calls fstatat and nothing deep; a sanitized build's frames are larger.
constexpr size_t kHelperStack = 256 * 1024;
}  // namespace

LookHelpers::LookHelpers(unsigned threads)
    : Helpers(
          [](Helpers& h, platform::SharedWork& w) {
              return static_cast<LookHelpers&>(h).OfferLook(w);
          },
          [](Helpers& h, platform::SharedWork&) { static_cast<LookHelpers&>(h).WithdrawLook(); }),
      extra_(threads > 1 ? threads - 1 : 0) {}

LookHelpers::~LookHelpers() { WithdrawLook(); }

// Threads started for each part: a part of 8,192 entries takes milliseconds to look at, a start
// some tens of microseconds, and no thread waits idle between listings.
bool LookHelpers::OfferLook(platform::SharedWork& work) {
    try {
        threads_.reserve(extra_);
        for (unsigned i = 0; i < extra_; ++i) {
            platform::Thread& t = threads_.emplace_back();
            if (t.Start([&work] { work.Help(); }, kHelperStack) != 0) {
                threads_.pop_back();
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // The threads started help; the reader does the rest.
    }
    return !threads_.empty();
}

void LookHelpers::WithdrawLook() {
    for (platform::Thread& t : threads_) t.Join();
    threads_.clear();
}

}  // namespace talvek
