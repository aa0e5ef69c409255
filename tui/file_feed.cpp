/*
 * Serves an opened save's files through the same interface as a disk read, but with the answer
 * made and sorted inside Ask. Busy is therefore false throughout, and Take can follow Ask
 * directly.
 */
#include "tui/file_feed.h"

#include "tui/browser.h"
#include "tui/kept_files.h"

#include <utility>

namespace talvek::tui {

namespace {

class KeptFeed final : public FileFeed {
  public:
    explicit KeptFeed(const FileTally* tally) : kept_(tally) {}
    void Ask(Handle dir, const std::string& path, SortKey key, bool reversed) override {
        // Overwrites an answer nobody took, so the latest request wins.
        answer_ = kept_.In(dir, path);
        SortFiles(*answer_, key, reversed);
    }
    std::optional<FileLines> Take() override { return std::exchange(answer_, std::nullopt); }
    bool Busy() const override { return false; }
    void Drop() override { answer_.reset(); }

  private:
    KeptFiles kept_;
    std::optional<FileLines> answer_;
};

}  // namespace

std::unique_ptr<FileFeed> KeptFileFeed(const FileTally* tally) {
    return std::make_unique<KeptFeed>(tally);
}

}  // namespace talvek::tui
