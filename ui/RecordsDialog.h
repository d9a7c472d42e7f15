#pragma once
// "调试记录": the records of the records folder as a table (time, tag, serial, operator, result,
// drift), filtered as one types by tag or serial and sorted by any column; a record the folder's
// chain finds changed, removed or put in after the fact is red. Below it, the errors as found of
// the chosen record's module over time. A double click opens a record's PDF, made beside its
// JSON when it is not there yet. It needs no port.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "RecordIndex.h"

class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QShowEvent;
class QTableView;

namespace kx72 {

class PortLender;
class RecordHistoryPlot;

class RecordsDialog : public QWidget {
    Q_OBJECT
public:
    explicit RecordsDialog(PortLender& window);
    ~RecordsDialog() override;

    // The columns of the table, in order.
    enum Column { Time, Tag, Serial, Operator, Result, Drift, File, Columns };

    // Opens a file with the desktop's viewer and tells done "" when the viewer took it, else
    // why not. The host's opener by default; tests put their own.
    using Opener = std::function<void(const QString& path, std::function<void(const QString&)>)>;
    Opener opener;

    // Brings the folder's index up to date and shows its records; what cannot be read is said
    // in the dialog. Done each time the dialog is shown, and by "刷新".
    void refresh();

    // The filter as typed into its box: a record stays when its tag or serial contains the
    // text, in any case.
    void setFilterText(const QString& text);
    // Sorts as a click on the column's header does.
    void sortBy(Column column, Qt::SortOrder order);

    // The records as shown, after the filter and the sort: their number, the record of a row
    // (nullptr for the row of a record the chain misses, which has no file any more) and what
    // a cell says.
    int shownCount() const;
    const records::HistoryRow* shownRecord(int row) const;
    QString cellText(int row, Column column) const;
    // The row chosen, whose module the plot shows; -1 for none.
    int chosenRow() const;
    void chooseRow(int row);
    // What a double click on a row does: the record's PDF (made first when it is missing)
    // opened with the opener; a failure is told in a message box.
    void openRecordPdf(int row);

    // The folder and index shown, and why the last update failed ("" when it did not).
    QString folder() const;
    const QString& error() const { return error_; }
    QString status() const;
    RecordHistoryPlot* plot() const { return plot_; }
    QTableView* table() const { return table_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Model;
    class Filter;

    void buildControls();
    void showStatus();
    void showChosenModule();
    int sourceRow(int row) const;
    // The record chosen by its file name, "" for none; choosing it again where it now is, or
    // nothing when it is not shown.
    QString chosenFile() const;
    void chooseFile(const QString& file);

    PortLender& window_;
    std::unique_ptr<records::RecordIndex> index_;
    QString error_;
    int changedRecords_ = 0;  // rows the chain finds changed, removed or put in
    bool holdPlot_ = false;   // the rows change under the view: its choice is not the operator's

    Model* model_ = nullptr;
    Filter* filter_ = nullptr;
    QLabel* lblFolder_ = nullptr;
    QLineEdit* txtFilter_ = nullptr;
    QTableView* table_ = nullptr;
    RecordHistoryPlot* plot_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    QPushButton* cmdRefresh_ = nullptr;
    QPushButton* cmdOpenPdf_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
};

}  // namespace kx72
