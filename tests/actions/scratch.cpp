/*
 * Makes throwaway files and fake helper programs, so a test can see which program was started,
 * where and with what arguments. Construction narrows PATH to the temporary directory and clears
 * TERMINAL for the whole process; a script from Add leaves a log there when run, and Log reads it
 * back.
 */
#include "tests/actions/scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace talvek::test {

namespace fs = std::filesystem;

void Scratch::File(const std::string& rel, const std::string& bytes) const {
    const fs::path p = *this / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

bool Scratch::Exists(const std::string& rel) const {
    struct stat st;
    return lstat((*this / rel).c_str(), &st) == 0;
}

StandIns::StandIns() {
    if (const char* p = std::getenv("PATH")) oldPath_ = p;
    if (const char* t = std::getenv("TERMINAL")) {
        hadTerminal_ = true;
        oldTerminal_ = t;
    }
    std::string path = scratch_.root();
    // root() ends with '/'; the PATH entry goes without it.
    path.pop_back();
    setenv("PATH", path.c_str(), 1);
    unsetenv("TERMINAL");
}

StandIns::~StandIns() {
    setenv("PATH", oldPath_.c_str(), 1);
    if (hadTerminal_) setenv("TERMINAL", oldTerminal_.c_str(), 1);
}

void StandIns::Add(const std::string& name, int exitStatus) const {
    const std::string log = scratch_ / (name + ".log");
    // The shell's > empties the log at each start, so runs don't add up. An argument containing a
    // newline takes several lines.
    std::ostringstream script;
    // Only shell built-ins: PATH holds nothing else.
    script << "#!/bin/sh\n"
           << "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo end; } > '" << log
           << "'\nexit " << exitStatus << "\n";
    scratch_.File(name, script.str());
    // A file made through ofstream has no execute permission, and exec would refuse it.
    fs::permissions(scratch_ / name, fs::perms::owner_all);
}

std::vector<std::string> StandIns::Log(const std::string& name) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true) {
        std::vector<std::string> lines;
        std::ifstream in(scratch_ / (name + ".log"), std::ios::binary);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // A detached script may still be writing, so a log without its last line is read again
        // from the start.
        if (!lines.empty() && lines.back() == "end") {
            lines.pop_back();
            return lines;
        }
        // A program that never ran costs the full ten seconds; Ran answers at once.
        if (std::chrono::steady_clock::now() > deadline) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool StandIns::Ran(const std::string& name) const { return scratch_.Exists(name + ".log"); }

void StandIns::Forget(const std::string& name) const {
    // Removing a log that doesn't exist is no error.
    std::filesystem::remove(scratch_ / (name + ".log"));
}

}  // namespace talvek::test
