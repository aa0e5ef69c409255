/*
 * Compares the machine a saved scan names with the one running now, and words what follows for
 * actions on the listed directories. OriginOf settles the source once, when a save is opened.
 * Refusal and QuestionNote then read only that result, so they need neither the header nor the
 * machine again.
 */
#include "store/scan_origin.h"

#include "platform/platform.h"

namespace talvek::store {

ScanOrigin OriginOf(const SaveHeader& header, const platform::Machine& here) {
    ScanOrigin o;
    o.file = header.file;
    o.host = header.machine.host;
    if (header.start) o.when = platform::DateTimeText(*header.start);
    const platform::Machine& there = header.machine;
    // An id missing on either side drops the test to host names. When both ids are present they
    // settle it alone: equal hosts with different ids still give OtherMachine.
    if (!there.id.empty() && !here.id.empty()) {
        o.source = there.id == here.id ? Source::ThisMachine : Source::OtherMachine;
    } else if (!there.host.empty() && !here.host.empty()) {
        o.source = there.host == here.host ? Source::ThisMachine : Source::OtherMachine;
    } else {
        o.source = Source::Unknown;
    }
    return o;
}

std::string Refusal(const ScanOrigin& origin, Acting acting) {
    switch (origin.source) {
        case Source::Walk:
        case Source::ThisMachine:
            return {};
        case Source::OtherMachine:
            return "The list was read from " + origin.file + ", a scan made on " +
                   (origin.host.empty() ? std::string("another machine") : origin.host) +
                   ": its folders are not this machine's, so nothing is done to them here.";
        case Source::Unknown:
            // Only here does the kind of action matter: OtherMachine refuses looking and
            // destroying alike.
            if (acting == Acting::Look) return {};
            return "The list was read from " + origin.file +
                   ", which does not say on which machine it was scanned: its folders are "
                   "cleared or deleted only from a scan made on this machine.";
    }
    return {};
}

std::string QuestionNote(const ScanOrigin& origin) {
    if (origin.source == Source::Walk) return {};
    return "\n\nThe list was read from " + origin.file +
           (origin.when.empty() ? std::string() : ", scanned " + origin.when) +
           ", not scanned now.";
}

}  // namespace talvek::store
