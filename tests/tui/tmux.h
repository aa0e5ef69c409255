// A program in a real terminal: a tmux server of the test's own (its own socket), one pane
// running the program, keys sent with send-keys and the screen read with capture-pane.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace talvek::test {

class Tmux {
  public:
    // Starts `argv` in a detached pane of `cols` x `rows` from a shell that stays after the
    // program ends (writing "EXIT=" and its status), so that the terminal's state can be read.
    Tmux(const std::vector<std::string>& argv, int cols, int rows);
    ~Tmux();
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // The screen's text, one line per row (trailing blanks dropped).
    std::string Screen() const;
    // Keys as send-keys takes them ("j", "Enter", "C-c", "PageDown"); -l sends text literally.
    void Keys(const std::vector<std::string>& keys) const;
    void Resize(int cols, int rows) const;
    // A pane format ("#{alternate_on}", "#{pane_dead_status}") read now.
    std::string Format(const std::string& format) const;
    // The program's process id while it runs.
    int Pid() const;
    // The status the shell wrote once the program ended; -1 before.
    int ExitStatus() const;

    // Polls the screen until `ready` holds for it; false when `deadline` passes first. `last`
    // gets the last screen read, the one `ready` held for on success. The deadline is a failure,
    // never a way to wait.
    bool WaitFor(const std::function<bool(const std::string&)>& ready, std::string* last = nullptr,
                 std::chrono::seconds deadline = std::chrono::seconds(30)) const;
    bool WaitForText(const std::string& text, std::string* last = nullptr) const {
        return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; },
                       last);
    }
    // The browser's first whole frame: its heading and its key line. A frame is written top to
    // bottom, so a capture that shows the key line shows every row above it.
    bool WaitForBrowser(std::string* last = nullptr) const {
        return WaitFor(
            [](const std::string& s) {
                return s.find("Total") != std::string::npos &&
                       s.find(" q quit") != std::string::npos;
            },
            last);
    }
    bool WaitForExit() const;

  private:
    std::string Run(std::vector<std::string> args) const;
    std::string socket_;
};

}  // namespace talvek::test
