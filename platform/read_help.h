// Idle threads lending a hand with one large read: a reader that meets a huge directory splits
// the look at its entries into parts, offers the job, takes parts itself and, once none is left,
// withdraws the job and waits for the threads still on their last part.
//
// Plain function pointers, not virtual functions: a sanitized build checks a dynamic type on its
// first use, and that check needs a descriptor, which a walk short of descriptors may not have.
#pragma once

namespace talvek::platform {

// Work that several threads may share: Help takes parts until none is left, then returns.
class SharedWork {
  public:
    void Help() { help_(*this); }

  protected:
    explicit SharedWork(void (*help)(SharedWork&)) : help_(help) {}
    ~SharedWork() = default;

  private:
    void (*help_)(SharedWork&);
};

// The threads that may help (a parallel walk's waiting workers).
class Helpers {
  public:
    // Lets idle threads call work.Help() until Withdraw; false when it could not be offered.
    bool Offer(SharedWork& work) { return offer_(*this, work); }
    // No thread begins on `work` after this; returns once every one that began has left Help.
    void Withdraw(SharedWork& work) { withdraw_(*this, work); }

  protected:
    Helpers(bool (*offer)(Helpers&, SharedWork&), void (*withdraw)(Helpers&, SharedWork&))
        : offer_(offer), withdraw_(withdraw) {}
    ~Helpers() = default;

  private:
    bool (*offer_)(Helpers&, SharedWork&);
    void (*withdraw_)(Helpers&, SharedWork&);
};

}  // namespace talvek::platform
