// A temporary directory tree for the Windows tests, made through the wide API with
// extended-length paths (so it may go deeper than MAX_PATH) and removed again at the end.
#pragma once

#include <cstdint>
#include <string>

namespace talvek::test {

class WinTree {
  public:
    WinTree();
    ~WinTree();
    WinTree(const WinTree&) = delete;
    WinTree& operator=(const WinTree&) = delete;

    // The root as the engine takes it: UTF-8, a drive letter, ending with '\'.
    const std::string& root() const { return root_; }
    std::string operator/(const std::string& rel) const { return root_ + rel; }

    // `rel` is relative to the root, UTF-8, with '\' between names; parents are made as needed.
    void Dir(const std::string& rel) const;
    // A file of `size` bytes, sparse (nothing is written).
    void File(const std::string& rel, int64_t size) const;
    void Attributes(const std::string& rel, unsigned long attributes) const;
    // Removes a file, or a directory with everything in it.
    void Remove(const std::string& rel) const;

  private:
    std::string root_;
};

}  // namespace talvek::test
