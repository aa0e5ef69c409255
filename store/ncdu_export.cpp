/*
 * Turns the callbacks of a directory walk into nested JSON arrays, one per entered directory,
 * streamed through a memory buffer to the output. WriteNcduExport sets up the walk and passes the
 * writer to it as visitor; the constructor opens the outer array and Finish closes it, so Finish
 * has to come last. In between, EnterDir and LeaveDir must pair up, because two stacks remember
 * which directories have a bracket to close and which device each is on.
 */
#include "store/ncdu_export.h"

#include "platform/platform.h"
#include "platform/stat_walk.h"
#include "scan/exclusions.h"

#include <charconv>
#include <chrono>
#include <cstring>
#include <vector>

#ifndef TALVEK_VERSION
// Has to be a string literal: it is joined to the literals around it at compile time, and goes
// into the JSON unescaped.
#define TALVEK_VERSION "0"
#endif

namespace talvek::store {

namespace {

constexpr size_t kFlushAt = 1 << 20;

// Writes entries in ncdu's JSON export form (format 1.2) as the walk reports them.
class ExportWriter final : public platform::StatVisitor {
  public:
    explicit ExportWriter(platform::Output& out) : out_(out) {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::system_clock::now().time_since_epoch());
        buf_ = R"([1,2,{"progname":"talvek","progver":")" TALVEK_VERSION R"(","timestamp":)";
        Number(now.count());
        buf_ += "}";
    }

    void EnterDir(const platform::StatEntry& dir, int error,
                  platform::NotEntered skipped) override {
        // Each entry brings its own leading comma. That needs no first-entry case, since the
        // metadata or the directory's own object always stands before it.
        buf_ += ",\n";
        if (skipped != platform::NotEntered::kNo) {
            // Not entered: ncdu's marks for a kernel file system and another file system.
            Excluded(dir.name,
                     skipped == platform::NotEntered::kKernelFileSystem ? "kernfs" : "otherfs");
            // LeaveDir pops one element for this directory too; false tells it that no bracket was
            // opened and no device pushed.
            opened_.push_back(false);
            return;
        }
        buf_ += '[';
        // The device is written for the root and wherever it differs from the parent's: with the
        // root on 5, a child on 5 gets no "dev", a child on 7 does. Hence the push only after this
        // call.
        Info(dir, devices_.empty() || devices_.back() != dir.device);
        // Goes in before the closing brace Info has just written, so no flush may come between the
        // two.
        if (error != 0) buf_.insert(buf_.size() - 1, R"(,"read_error":true)");
        opened_.push_back(true);
        devices_.push_back(dir.device);
        Flush(false);
    }
    void File(const platform::StatEntry& file) override {
        buf_ += ",\n";
        Info(file, false);
        Flush(false);
    }
    void Excluded(std::string_view name) override {
        buf_ += ",\n";
        Excluded(name, "pattern");
        Flush(false);
    }
    void LeaveDir() override {
        if (opened_.back()) {
            buf_ += ']';
            devices_.pop_back();
        }
        opened_.pop_back();
    }

    std::string Finish() {
        buf_ += "]\n";
        Flush(true);
        return error_;
    }

  private:
    void Excluded(std::string_view name, const char* why) {
        buf_ += R"({"name":)";
        String(name);
        buf_ += R"(,"excluded":")";
        buf_ += why;
        buf_ += R"("})";
    }
    void Info(const platform::StatEntry& e, bool withDevice) {
        buf_ += R"({"name":)";
        String(e.name);
        // A size left out reads back as 0.
        if (e.size > 0) Field(R"(,"asize":)", e.size);
        if (e.diskSize > 0) Field(R"(,"dsize":)", e.diskSize);
        if (withDevice) Field(R"(,"dev":)", static_cast<int64_t>(e.device));
        // A directory's link count can exceed 1 through its subdirectories, so it says nothing
        // about hard links.
        if (!e.isDir && e.links > 1) {
            Field(R"(,"ino":)", static_cast<int64_t>(e.inode));
            buf_ += R"(,"hlnkc":true)";
            Field(R"(,"nlink":)", static_cast<int64_t>(e.links));
        }
        if (!e.isDir && !e.regular) buf_ += R"(,"notreg":true)";
        buf_ += '}';
    }
    void Field(const char* key, int64_t v) {
        buf_ += key;
        Number(v);
    }
    void Number(int64_t v) {
        // The longest value, -9223372036854775808, takes 20 characters.
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, v);
        buf_.append(digits, r.ptr);
    }
    // Names are bytes: quotes, backslashes and control characters are escaped, everything
    // else (also bytes that are not UTF-8) is written as it is, as ncdu does.
    void String(std::string_view s) {
        buf_ += '"';
        for (const char c : s) {
            // Where char is signed, bytes from 0x80 up would be negative and pass for control
            // characters below.
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                buf_ += '\\';
                buf_ += c;
            } else if (u < 0x20 || u == 0x7F) {
                static const char hex[] = "0123456789abcdef";
                buf_ += "\\u00";
                buf_ += hex[u >> 4];
                buf_ += hex[u & 15];
            } else {
                buf_ += c;
            }
        }
        buf_ += '"';
    }
    void Flush(bool always) {
        if (!always && buf_.size() < kFlushAt) return;
        // The first failure sticks and later writes are skipped, but the buffer is still emptied,
        // so memory stays bounded while the walk runs on.
        if (error_.empty() && out_.Write(buf_) != 0) error_ = "write error";
        buf_.clear();
    }

    platform::Output& out_;
    std::string buf_;
    std::vector<bool> opened_;
    std::vector<uint64_t> devices_;
    std::string error_;
};

}  // namespace

std::string WriteNcduExport(const std::string& root, platform::Output& out,
                            const WalkOptions& options, const std::atomic<bool>* stop) {
    ExportWriter writer(out);
    platform::StatWalkOptions walk;
    walk.oneFileSystem = options.oneFileSystem;
    Exclusions exclusions(options.excludes);
    if (!exclusions.empty())
        walk.excluded = [&exclusions](std::string_view dir, std::string_view name) {
            return exclusions.Excluded(dir, name);
        };
    // Returns without Finish, so the buffered tail is dropped and the outer array stays open,
    // though earlier flushes have already reached `out`.
    if (const int e = platform::StatWalk(root, writer, walk, stop); e != 0)
        return root + ": " + platform::ErrorText(e);
    return writer.Finish();
}

}  // namespace talvek::store
