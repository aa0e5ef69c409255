// One scan's records as the browser's source.
#pragma once

#include "tui/source.h"
#include "tui/tree_index.h"

namespace talvek::tui {

class ScanSource final : public Source {
  public:
    explicit ScanSource(const DirList& dirs) : index_(dirs) {}

    const TreeIndex& Index() const { return index_; }
    bool Comparing() const override { return false; }
    Handle Root() const override { return {index_.Root()}; }
    Entry Describe(Handle h) const override;
    void ChildHandles(Handle h, std::vector<Handle>& out) const override;
    std::string PathText(Handle h) const override { return index_.PathText(h.now); }

  private:
    TreeIndex index_;
};

// The entry of node `n` of `index`.
Entry EntryOf(const TreeIndex& index, TreeIndex::Node n);

}  // namespace talvek::tui
