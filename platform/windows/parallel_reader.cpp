// DirReader on Windows: a directory's path is rebuilt from the node chain on every read (the
// root node's name is the scan root as typed, the others' their names), put in the
// extended-length form and listed completely (dir_read.h). Nothing stays open between reads, so
// any order of reads works and CloseDirNode has nothing to release.
//
// Identity: links to directories are never entered and NTFS has no hard links to directories,
// so no directory can be on its own path; nodes carry no identity here.

#include "platform/platform.h"
#include "platform/windows/dir_read.h"

#include <limits>
#include <vector>

namespace talvek::platform {

struct DirReader::Impl {
    const std::atomic<bool>* stop;
    ReadOptions options;
    windows::EntryReader reader;
    std::string names;
    std::vector<DirCursor::Entry> entries;
    std::vector<DirCursor::Identity> keys;
    std::vector<const DirNode*> chain;

    std::wstring PathOf(const DirNode& dir) {
        chain.clear();
        for (const DirNode* n = &dir; n->parent; n = n->parent) chain.push_back(n);
        const DirNode* root = chain.empty() ? &dir : chain.back()->parent;
        std::wstring path = windows::RootPath(std::string(root->name()));
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            path = windows::ChildPath(path, (*it)->name());
        return path;
    }
};

DirReader::DirReader(const std::atomic<bool>* stop, const ReadOptions& options)
    : impl_(std::make_unique<Impl>()) {
    impl_->stop = stop;
    impl_->options = options;
}

DirReader::~DirReader() = default;

DirCursor::Result DirReader::Read(DirNode& dir) {
    Impl& m = *impl_;
    m.names.clear();
    m.entries.clear();
    m.keys.clear();
    return m.reader.ReadAll(m.PathOf(dir), m.names, m.entries, m.keys, m.options.fileDetails,
                            m.stop);
}

// The whole listing is one part here.
bool DirReader::More() const { return false; }

int DirReader::NextPart() { return 0; }

std::span<const DirCursor::Entry> DirReader::Entries() const { return impl_->entries; }

bool DirReader::Stopped() const { return impl_->reader.Stopped(); }

void DirReader::Identify(size_t, DirNode&) const {}

DirCursor::Identity DirReader::IdentityOf(size_t index) const { return impl_->keys[index]; }

size_t DirReader::MemoryBytes() const {
    const Impl& m = *impl_;
    return m.reader.MemoryBytes() + m.names.capacity() +
           m.entries.capacity() * sizeof(DirCursor::Entry) +
           m.keys.capacity() * sizeof(DirCursor::Identity) +
           m.chain.capacity() * sizeof(const DirNode*);
}

unsigned DirReadersAtOnce() { return std::numeric_limits<unsigned>::max(); }

void CloseDirNode(DirNode&) {}

}  // namespace talvek::platform
