/*
 * Holds what a scan reports as it runs: protocol lines pushed on to a listener, a status text
 * behind a mutex, and a time stamp measured from the scan's start.
 */
#include "scan/scan_state.h"

namespace talvek {

void Protocol::Add(std::string line) {
    lines_.push_back(std::move(line));
    // The listener gets a reference into lines_, so it must copy the line to keep it past a later
    // Add or Clear.
    if (listener_) listener_->LineAdded(lines_.back());
}

void Protocol::Clear() {
    lines_.clear();
    if (listener_) listener_->Cleared();
}

void StatusText::Set(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
}

std::string StatusText::Get() const {
    std::lock_guard lock(mutex_);
    return text_;
}

std::string ScanState::StampSinceStart() {
    const platform::TimePoint now = Now();
    // Measured from the zero date-time value, the elapsed time is the time of day.
    const auto elapsed = StartTime
                             ? std::chrono::duration_cast<std::chrono::seconds>(now - *StartTime)
                             : platform::LocalTimeOfDay(now);
    return platform::DateTimeText(now) + " ( +" + platform::ElapsedText(elapsed) + ")";
}

}  // namespace talvek
