// Threads lent to one listing's look at a huge directory (platform/read_help.h), for a reader
// that runs alone, outside a walk's crew: the Files tab's listing of one directory.
//
// A look at a directory's entries (fstatat on each) is nearly all of a large listing's time,
// and the entries are independent: the reader hands a part of a few thousand entries out in
// pieces, and each thread Offer starts takes pieces until none is left; Withdraw joins them.
// The threads run at the caller's priority, not a step below as a walk's crew does: they live
// for a few milliseconds each, and a step below, on a loaded machine, they got so few turns
// that four gained a tenth over one thread (the window's event loop was kept no longer at the
// caller's priority). A thread that cannot be started (or memory that runs out) leaves fewer
// helpers, never a failed read: the reader looks at what is left itself.
//
// One reader at a time: Offer and Withdraw come in pairs from the thread that reads.
#pragma once

#include "platform/read_help.h"
#include "platform/thread.h"

#include <vector>

namespace talvek {

class LookHelpers final : public platform::Helpers {
  public:
    // `threads`: the threads that look in all, the reader's own counting one (1: no helper).
    explicit LookHelpers(unsigned threads);
    ~LookHelpers();
    LookHelpers(const LookHelpers&) = delete;
    LookHelpers& operator=(const LookHelpers&) = delete;

  private:
    bool OfferLook(platform::SharedWork& work);
    void WithdrawLook();

    unsigned extra_;
    std::vector<platform::Thread> threads_;
};

}  // namespace talvek
