// A whole screen as plain rows, made by the views (view.h) and painted by the screen layer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace talvek::tui {

enum class Look : unsigned char { Plain, Title, Selected, Bar, Box, Warning };

struct Row {
    std::string text;  // printable (escaped) text, exactly the screen's width
    Look look = Look::Plain;
    // A part of the row drawn another way (the share bar): bytes [at, at + length).
    size_t at = 0, length = 0;
    Look partLook = Look::Plain;
};

struct Frame {
    std::vector<Row> rows;  // exactly the screen's height
};

}  // namespace talvek::tui
