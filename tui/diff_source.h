// Two scans compared directory by directory, as the browser's source.
//
// The tops of the two scans stand for each other whatever their paths; below them a directory
// matches the one of the same name under the matching parent, as the command line's --diff
// matches paths below each root. A directory only one scan has is New or Gone. The children of
// one directory are paired by a hash of the new side's names when it is listed: the cost of a
// listing is its own children.
#pragma once

#include "tui/source.h"
#include "tui/tree_index.h"

namespace talvek::tui {

class DiffSource final : public Source {
  public:
    // `oldOther`: the old scan counted the other measure, so its second pair is compared.
    DiffSource(const DirList& oldDirs, const DirList& newDirs, bool oldOther)
        : old_(oldDirs), now_(newDirs), oldOther_(oldOther) {}

    bool Comparing() const override { return true; }
    Handle Root() const override { return {now_.Root(), old_.Root()}; }
    Entry Describe(Handle h) const override;
    void ChildHandles(Handle h, std::vector<Handle>& out) const override;
    std::string PathText(Handle h) const override;

  private:
    const TreeIndex old_, now_;
    bool oldOther_;
};

}  // namespace talvek::tui
