/*
 * Drives the terminal through curses: Open sets it up, Paint draws a finished frame, Read turns
 * key codes into KeyPress values and the destructor restores the terminal. Curses keeps its state
 * in globals such as stdscr, LINES and COLS, so the other calls rely on Open having selected the
 * screen.
 */
#include "tui/screen.h"

#include <curses.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace talvek::tui {

namespace {

// Starts at 1 because curses reserves pair 0 for the default colours.
enum Pair : short { kTitle = 1, kBar, kBox, kWarning };

}  // namespace

struct Screen::Terminal {
    SCREEN* screen;
};

std::unique_ptr<Screen> Screen::Open(std::string& error) {
    std::unique_ptr<Screen> s(new Screen());
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    // Returning here destroys a Screen without a terminal, which the destructor leaves alone.
    if (!screen) {
        const char* term = std::getenv("TERM");
        error =
            std::string("cannot use the terminal") + (term ? std::string(" \"") + term + "\"" : "");
        return nullptr;
    }
    s->terminal_ = new Terminal{screen};
    set_term(screen);
    // Depends on the locale already in force: in the "C" locale this is 1 and names are shown
    // escaped.
    s->utf8_ = MB_CUR_MAX > 1;
    raw();  // Ctrl-C comes as a key, and stops the walk or quits like q
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    // Milliseconds to wait after an Esc byte for the rest of a key sequence, so that a lone Escape
    // answers quickly.
    set_escdelay(25);
    curs_set(0);
    const char* noColour = std::getenv("NO_COLOR");
    s->colours_ = has_colors() && (noColour == nullptr || noColour[0] == '\0');
    if (s->colours_) {
        start_color();
        // Must come before the pairs below that use -1, the terminal's own background.
        use_default_colors();
        init_pair(kTitle, COLOR_WHITE, COLOR_BLUE);
        init_pair(kBar, COLOR_GREEN, -1);
        init_pair(kBox, COLOR_BLACK, COLOR_CYAN);
        init_pair(kWarning, COLOR_WHITE, COLOR_RED);
    }
    return s;
}

Screen::~Screen() {
    if (!terminal_) return;
    curs_set(1);
    // The terminal is restored while its SCREEN still exists; delscreen then frees it.
    endwin();
    delscreen(terminal_->screen);
    delete terminal_;
}

size_t Screen::Rows() const { return static_cast<size_t>(LINES > 0 ? LINES : 0); }
size_t Screen::Cols() const { return static_cast<size_t>(COLS > 0 ? COLS : 0); }

int Screen::Attribute(Look look) const {
    switch (look) {
        case Look::Plain:
            return A_NORMAL;
        case Look::Title:
            return colours_ ? COLOR_PAIR(kTitle) : A_REVERSE;
        case Look::Selected:
            return A_REVERSE | A_BOLD;
        case Look::Bar:
            return colours_ ? COLOR_PAIR(kBar) : A_BOLD;
        case Look::Box:
            return colours_ ? COLOR_PAIR(kBox) : A_REVERSE;
        case Look::Warning:
            return colours_ ? COLOR_PAIR(kWarning) | A_BOLD : A_REVERSE | A_BOLD;
    }
    return A_NORMAL;
}

void Screen::Paint(const Frame& frame) {
    // Blanks curses' copy of the screen; refresh sends just the cells that differ, which avoids
    // flicker.
    erase();
    for (size_t y = 0; y < frame.rows.size(); ++y) {
        const Row& r = frame.rows[y];
        const int row = static_cast<int>(y);
        const auto put = [&](size_t from, size_t to, Look look) {
            if (from >= to) return;
            attrset(Attribute(look));
            // The last cell of the screen cannot be written without a scroll: the error is
            // expected there and changes nothing.
            waddnstr(stdscr, r.text.data() + from, static_cast<int>(to - from));
        };
        move(row, 0);
        const size_t end = r.text.size();
        // Splits the row into before, part and after, clamped to the text. A bar at 19 of length
        // 10 in 80 bytes gives 0-19, 19-29 and 29-80; without a part, the first piece is the whole
        // row.
        const size_t at = r.length ? std::min(r.at, end) : end;
        const size_t partEnd = std::min(at + r.length, end);
        put(0, at, r.look);
        // On the selected row the part gives up its own look, so the highlight runs unbroken.
        put(at, partEnd, r.look == Look::Selected ? Look::Selected : r.partLook);
        put(partEnd, end, r.look);
    }
    attrset(A_NORMAL);
    refresh();
}

KeyPress Screen::Read(int ms) {
    // A negative `ms` waits for a key and 0 does not wait; when the time runs out getch gives ERR.
    timeout(ms);
    const int c = getch();
    switch (c) {
        case ERR:
            return {};
        case KEY_RESIZE:
            return {Key::Resize};
        case KEY_UP:
            return {Key::Up};
        case KEY_DOWN:
            return {Key::Down};
        case KEY_PPAGE:
            return {Key::PageUp};
        case KEY_NPAGE:
            return {Key::PageDown};
        case KEY_HOME:
            return {Key::Home};
        case KEY_END:
            return {Key::End};
        case KEY_RIGHT:
            return {Key::Right};
        case KEY_LEFT:
            return {Key::Left};
        case KEY_BACKSPACE:
        // Terminals differ in what Backspace sends, so DEL and Ctrl-H are taken as well.
        case 127:
        case 8:
            return {Key::Back};
        case KEY_ENTER:
        case '\r':
        case '\n':
            return {Key::Enter};
        case 3:
            return {Key::Interrupt};
        case 27:
            return {Key::Escape};
        default:
            break;
    }
    // Other bytes, such as those of a typed non-ASCII letter, come back as None.
    if (c >= 0x20 && c < 0x7F) return {Key::Char, static_cast<char>(c)};
    return {Key::None};
}

}  // namespace talvek::tui
