// The Files tab's rows as a table model: a directory's files, each cell's text written when the
// view asks for it (results/dir_file_rows.h), so that a listing of 300,000 files is shown by
// handing over its vector, not by making an item per file.
#pragma once

#include "results/dir_file_rows.h"

#include <QAbstractTableModel>

#include <functional>
#include <string>
#include <string_view>

namespace talvek::ui {

class FilesModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    using Date = std::function<std::string(int64_t)>;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Sorts in place (the view's header asks for it).
    void sort(int column, Qt::SortOrder order) override;

    // The files, in the order given; `date` writes a modification time.
    void SetFiles(DirFiles files, Date date);
    const DirFiles& Files() const { return files_; }
    // The name of the file of `row`.
    std::string_view Name(int row) const;

  private:
    DirFiles files_;
    Date date_;
};

}  // namespace talvek::ui
