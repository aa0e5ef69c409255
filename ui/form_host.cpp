#include "ui/form_host.h"

#include "ui/form1.h"
#include "ui/message_boxes.h"
#include "ui/text_bytes.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace talvek::ui {

std::string FormHost::DirectoryText() { return form_.DirectoryEdit1->Path(); }

void FormHost::SetDirectoryEnabled(bool on) { form_.DirectoryEdit1->setEnabled(on); }

void FormHost::SetExitEnabled(bool on) { form_.btExit->setEnabled(on); }

void FormHost::ShowNoDrive() { ShowSimpleBox(&form_, QStringLiteral("ERROR: No Drive")); }

void FormHost::ClearRows() { form_.Rows().Clear(); }

void FormHost::Refresh() { form_.RunRefresh(); }

bool FormHost::SortByTree() { return form_.dirsizesort->isChecked(); }

bool FormHost::FilterOn() { return form_.cb_show->isChecked(); }

std::string FormHost::GreaterText() { return ToBytes(form_.Edit_gr->text()); }

std::string FormHost::LessText() { return ToBytes(form_.Edit_less->text()); }

void FormHost::SetThresholdTexts(const std::string& gr, const std::string& less) {
    form_.Edit_gr->setText(FromBytes(gr));
    form_.Edit_less->setText(FromBytes(less));
}

void FormHost::SetThresholdsEnabled(bool on) {
    form_.Edit_gr->setEnabled(on);
    form_.Edit_less->setEnabled(on);
}

void FormHost::AddRows(std::vector<std::string>& rows) { form_.Rows().AddRows(rows); }

void FormHost::LineAdded(const std::string& line) { form_.Memo1->AppendLine(FromBytes(line)); }

void FormHost::Cleared() { form_.Memo1->ClearLines(); }

}  // namespace talvek::ui
