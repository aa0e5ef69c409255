// `talvek --open FILE`: the main window showing a saved scan; `talvek --diff OLD NEW`: the
// same with NEW, and the map of what grew since OLD.
//
// A desktop launcher has no terminal: when the file cannot be opened, the window still comes
// up, with an error box giving the reason (which also goes to standard error), so the user sees
// why nothing is shown.
#pragma once

#include <string>

namespace talvek::ui {

class TForm1;

// Shows `form` and the scan saved in `file` ("-": standard input) in it; false when the file
// could not be read, and then the error box opens as soon as the event loop runs.
bool ShowSavedFile(TForm1& form, const std::string& file);

// `talvek --diff OLD NEW`: shows `form` with NEW in it, compared with OLD (TForm1::CompareWith),
// and its map; false, with the box as above, when either cannot be read or the two compared.
bool ShowComparedFiles(TForm1& form, const std::string& oldFile, const std::string& newFile);

// Reads `file` and shows it in `form` (and so in its map); the error text when it cannot, and
// then what the window shows is as it was.
std::string OpenSavedFile(TForm1& form, const std::string& file);

}  // namespace talvek::ui
