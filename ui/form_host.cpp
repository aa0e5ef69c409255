/*
 * Carries the engine's reads and writes over to the window's widgets, with texts of line edits and
 * memo converted between byte strings and QString by ToBytes and FromBytes. Nothing is cached: a
 * call goes through `c_` to the control at that moment, so the controls must exist before the
 * first call, though not yet when the host is built.
 */
#include "ui/form_host.h"

#include "ui/form1.h"
#include "ui/message_boxes.h"
#include "ui/text_bytes.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace talvek::ui {

std::string FormHost::DirectoryText() { return c_.DirectoryEdit1->Path(); }

void FormHost::SetDirectoryEnabled(bool on) { c_.DirectoryEdit1->setEnabled(on); }

void FormHost::SetExitEnabled(bool on) { c_.btExit->setEnabled(on); }

void FormHost::ShowNoDrive() { ShowSimpleBox(&window_, QStringLiteral("ERROR: No Drive")); }

void FormHost::ClearRows() { c_.ListBox1->Rows().Clear(); }

// Runs the callback given to the constructor; an empty std::function would throw
// std::bad_function_call here.
void FormHost::Refresh() { refresh_(); }

bool FormHost::SortByTree() { return c_.dirsizesort->isChecked(); }

bool FormHost::FilterOn() { return c_.cb_show->isChecked(); }

std::string FormHost::GreaterText() { return ToBytes(c_.Edit_gr->text()); }

std::string FormHost::LessText() { return ToBytes(c_.Edit_less->text()); }

void FormHost::SetThresholdTexts(const std::string& gr, const std::string& less) {
    c_.Edit_gr->setText(FromBytes(gr));
    c_.Edit_less->setText(FromBytes(less));
}

void FormHost::SetThresholdsEnabled(bool on) {
    c_.Edit_gr->setEnabled(on);
    c_.Edit_less->setEnabled(on);
}

void FormHost::AddRows(std::vector<std::string>& rows) { c_.ListBox1->Rows().AddRows(rows); }

void FormHost::AddListRows(const DirList& dirs, std::vector<ListRow>& rows) {
    c_.ListBox1->Rows().AddListRows(dirs, rows);
}

void FormHost::ReserveRows(size_t rows) { c_.ListBox1->Rows().Reserve(rows); }

void FormHost::LineAdded(const std::string& line) { c_.Memo1->AppendLine(FromBytes(line)); }

void FormHost::Cleared() { c_.Memo1->ClearLines(); }

}  // namespace talvek::ui
