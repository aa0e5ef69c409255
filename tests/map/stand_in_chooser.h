// A file chooser for the map's File menu that asks nobody: it hands out the names it was given,
// one a question, and notes where each question started.
#pragma once

#include "ui/scan_files.h"

#include <deque>
#include <string>
#include <vector>

namespace talvek::test {

class StandInChooser final : public ui::ScanFileChooser {
  public:
    explicit StandInChooser(std::deque<std::string>* names, std::vector<std::string>* asked)
        : names_(names), asked_(asked) {}
    std::string SaveName(QWidget*, const QString&, const std::string& suggested,
                         const QString&) override {
        return Next(suggested);
    }
    std::string OpenName(QWidget*, const QString&, const std::string& folder,
                         const QString&) override {
        return Next(folder);
    }

  private:
    std::string Next(const std::string& start) {
        asked_->push_back(start);
        if (names_->empty()) return {};
        std::string name = names_->front();
        names_->pop_front();
        return name;
    }
    std::deque<std::string>* names_;
    std::vector<std::string>* asked_;
};

}  // namespace talvek::test
