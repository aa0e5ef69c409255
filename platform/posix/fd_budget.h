// How many directory descriptors the walks of this process may hold, shared by DirCursor and every
// DirReader, so that no walk runs into the descriptor limit while it can still make progress.
//
// The budget is sized when the first walker of a walk starts: the soft RLIMIT_NOFILE, less the
// descriptors the process already holds at that moment, less a reserve for the rest of the
// process (an eighth of the limit, at most 64), and at most 8,192. A read takes two units for as
// long as it runs (the directory and one more: its parent, a step of a reopen chain, or the mount
// table); one of them may stay behind as a kept descriptor. Kept descriptors never take the room
// the next read needs, so the walk can always go on with at least one reader: a low limit makes it
// run with fewer readers at once, never fail. When the process takes descriptors beyond the reserve
// during a walk, a read that finds none waits for the other reads to end, and when none runs, the
// kept descriptors are closed (TakeAlone) and the walk goes on by names.
//
// Threads: any thread; one FdBudget per walker and thread.
#pragma once

#include <cstddef>

namespace talvek::platform::posix {

class FdBudget {
  public:
    static constexpr int kPerRead = 2;

    FdBudget();
    ~FdBudget();
    FdBudget(const FdBudget&) = delete;
    FdBudget& operator=(const FdBudget&) = delete;

    // Waits until a read's units are free; a read never waits while no other read runs.
    void BeginRead();
    // Gives back the read's units, less `keeping` that stay behind as kept descriptors.
    void EndRead(int keeping = 0);
    // Whether one of the running read's descriptors may stay open beyond the read: true while
    // the kept ones leave room for the reads of a quarter of the budget (at least one, at most
    // one per walker), and fewer than 4,096 are kept. The caller then passes keeping = 1 to
    // EndRead.
    bool MayKeep() const;
    // A kept descriptor was closed (by whichever thread ends its last use).
    static void Unkept();

    // The running read found no descriptor (EMFILE or ENFILE) although the budget allowed it: the
    // limit leaves less than it was sized for, so the budget shrinks to what is held now. True
    // when another read is running, whose end frees descriptors: the caller should end its read,
    // begin again and retry. False when nothing the walk holds can come free.
    bool Exhausted();
    // For a read that found no descriptor while no other read runs: keeps any other read from
    // beginning until EndAlone, so that the caller may close the kept descriptors of every
    // walker. False when another read began meanwhile (the caller should retry instead).
    bool TakeAlone();
    void EndAlone();

    // Reads that can run at once (at least 1), each with room to keep descriptors beside it:
    // a quarter of the budget, sized afresh when no walker runs.
    static unsigned ReadsAtOnce();

    // Levels a walker on its own may keep open (the cursor's bound): at least 2.
    size_t SoloKeepLimit() const;

  private:
    bool reading_ = false;
};

// EMFILE or ENFILE: the open failed for want of a descriptor, not because of the directory.
bool NoDescriptor(int error);

}  // namespace talvek::platform::posix
