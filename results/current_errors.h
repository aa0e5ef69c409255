// Which directories a scan could not read, as it is now: the Errors tab after rescans.
//
// The protocol only grows after a walk: each batch of rescans adds the error lines its walks
// met in the rescanned directories' subtrees, then the total's line. Those replace the lines
// written before for directories in those subtrees, which were read again and either failed
// again (and have a new line) or are readable now (and have none); lines for directories
// elsewhere still hold. CurrentErrors follows one scan's protocol from one look to the next,
// told which directories were asked to be rescanned in between. A protocol that is not the
// last one grown (another scan, a save opened) starts afresh.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace talvek {

class CurrentErrors {
  public:
    // `protocol` of the scan named by `scan` (its root and start, say). `rescanned`: the
    // directories (paths ending with the separator) asked to be rescanned since the last look;
    // they count once the protocol holds a total's line after that look (a rescan that a stop
    // ended writes none, and changed nothing), and are then taken out of the list.
    void Follow(const std::string& scan, const std::vector<std::string>& protocol,
                std::vector<std::string>& rescanned);
    // The error lines that hold, in the protocol's order.
    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    bool Grown(const std::string& scan, const std::vector<std::string>& protocol) const;

    std::vector<std::string> lines_;
    std::string scan_;
    size_t seen_ = 0;  // the protocol's lines at the last look, and the last of them
    std::string last_;
};

// Whether `protocol`, of a walk of this run, says that a rescan ran since the walk: the walk
// ends with the total's line, and every batch of rescans ends with one more.
bool RescannedSinceWalk(const std::vector<std::string>& protocol);

}  // namespace talvek
