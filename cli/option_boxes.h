// talvek-cli's side of the list refresh that the window's boxes are: the sort key, the filter
// and its thresholds come from the options; the threshold boxes have nothing to show.
#pragma once

#include "cli/options.h"
#include "results/refresh.h"

#include <string>

namespace talvek::cli {

class OptionBoxes : public RefreshHost {
  public:
    explicit OptionBoxes(const Options& o) : boxes_(o) {}
    bool SortByTree() override { return boxes_.byTree; }
    bool FilterOn() override { return !boxes_.all; }
    std::string GreaterText() override { return boxes_.greater; }
    std::string LessText() override { return boxes_.less; }
    void SetThresholdTexts(const std::string&, const std::string&) override {}
    void SetThresholdsEnabled(bool) override {}

  private:
    const Options& boxes_;
};

}  // namespace talvek::cli
