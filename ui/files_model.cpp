/*
 * Serves a directory's files to the view from one vector: row n is files_.files[n], and the text
 * of a cell is made from it on demand. SetFiles and sort replace or reorder that vector between
 * beginResetModel and endResetModel, after which the view asks data again; Name turns a row back
 * into its file's name.
 */
#include "ui/files_model.h"

#include "ui/text_bytes.h"

#include <utility>

namespace talvek::ui {

int FilesModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and answering 0 for it keeps a tree view from
    // nesting the list below its own rows.
    return parent.isValid() ? 0 : static_cast<int>(files_.files.size());
}

int FilesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFileColumns;
}

QVariant FilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<size_t>(index.row()) >= files_.files.size()) return {};
    const auto column = static_cast<FileColumn>(index.column());
    if (role == Qt::TextAlignmentRole)
        return column == FileColumn::Size ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                          : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const DirFile& file = files_.files[static_cast<size_t>(index.row())];
    // The same text in every column, so a name cut short in its own column can also be read by
    // hovering over the size.
    if (role == Qt::ToolTipRole) return FromBytes(files_.Name(file));
    return FromBytes(FileCell(files_, file, column, date_));
}

QVariant FilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kTitles[kFileColumns] = {"Name", "Size", "Modified", "Kind"};
    if (section < 0 || section >= kFileColumns) return {};
    return QString::fromLatin1(kTitles[section]);
}

void FilesModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kFileColumns) return;
    // A reset, not a layout change: no persistent index then points at another file.
    beginResetModel();
    SortFiles(files_, static_cast<FileColumn>(column), order == Qt::DescendingOrder);
    endResetModel();
}

std::string_view FilesModel::Name(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= files_.files.size()) return {};
    return files_.Name(files_.files[static_cast<size_t>(row)]);
}

void FilesModel::SetFiles(DirFiles files, Date date) {
    beginResetModel();
    files_ = std::move(files);
    date_ = std::move(date);
    endResetModel();
}

}  // namespace talvek::ui
