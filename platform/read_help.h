// Idle threads lending a hand with one large read: a reader that meets a huge directory splits
// the look at its entries into parts, offers the job, takes parts itself and, once none is left,
// withdraws the job and waits for the threads still on their last part.
#pragma once

namespace talvek::platform {

// Work that several threads may share: Help takes parts until none is left, then returns.
class SharedWork {
  public:
    virtual void Help() = 0;

  protected:
    ~SharedWork() = default;
};

// The threads that may help (a parallel walk's waiting workers).
class Helpers {
  public:
    // Lets idle threads call work.Help() until Withdraw; false when it could not be offered.
    virtual bool Offer(SharedWork& work) = 0;
    // No thread begins on `work` after this; returns once every one that began has left Help.
    virtual void Withdraw(SharedWork& work) = 0;

  protected:
    ~Helpers() = default;
};

}  // namespace talvek::platform
