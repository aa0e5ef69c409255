// The terminal itself, through ncurses: the only file that calls curses. It paints frames made
// by view.h and reads keys as plain values. The terminal is restored when the Screen goes (on
// every way out of the browser: a key, a signal, an error thrown through it).
#pragma once

#include "tui/frame.h"

#include <memory>
#include <string>

namespace talvek::tui {

enum class Key {
    None,  // nothing within the wait
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    Enter,
    Right,
    Left,
    Back,
    Resize,     // the terminal changed size: paint again
    Interrupt,  // Ctrl-C
    Escape,
    Char,  // a printable ASCII character, in KeyPress::ch
};

struct KeyPress {
    Key key = Key::None;
    char ch = 0;
};

class Screen {
  public:
    // Takes the terminal on standard input and output; nullptr with `error` set when it cannot
    // (an unknown terminal type).
    static std::unique_ptr<Screen> Open(std::string& error);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    size_t Rows() const;
    size_t Cols() const;
    // The locale's characters are UTF-8: names may be shown as they are.
    bool Utf8() const { return utf8_; }

    void Paint(const Frame& frame);
    // Waits up to `ms` milliseconds (0: only looks) for a key.
    KeyPress Read(int ms);

  private:
    Screen() = default;
    int Attribute(Look look) const;

    struct Terminal;
    Terminal* terminal_ = nullptr;
    bool colours_ = false;
    bool utf8_ = false;
};

}  // namespace talvek::tui
