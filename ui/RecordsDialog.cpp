/*
 * Shows the records folder as a table that sorts and filters, with the chosen module's errors
 * plotted below. refresh() takes the rows of the index, adds one for each chain failure whose file
 * has no row, and hands them to Model; Filter stands between Model and the view, so the row
 * numbers of the dialog's own methods are rows as shown, and sourceRow() turns them into rows of
 * Model. refresh() and setFilterText() both note the chosen file, change the rows under holdPlot_
 * and choose the file again. The selection decides what the plot and the PDF button offer.
 */
#include "RecordsDialog.h"

#include <QAbstractTableModel>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <limits>
#include <map>

#include "Host.h"
#include "PortLender.h"
#include "Record.h"
#include "RecordChain.h"
#include "RecordFile.h"
#include "RecordHistoryPlot.h"

namespace kx72 {

using records::HistoryRow;

namespace {

// The same red as the #c00000 of the status line, so that the marked rows and the sentence that
// counts them belong together.
const QColor kChanged(0xC0, 0x00, 0x00);
// What the rows sort by: a time as its number, a text as it is shown.
constexpr int kSortRole = Qt::UserRole;

QString Title() {
    return RecordsDialog::tr("调试记录");
}

QPushButton* NamedButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// A row for what a record once was: no file, so no fields but the name the chain knows it by.
bool IsMissingRecord(const HistoryRow& row) {
    return row.path.isEmpty();
}

}  // namespace

// The records as the index gave them, and a row for each one the chain misses.
class RecordsDialog::Model : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The reset takes the view's selection with it, so a caller that wants to keep the choice
    // notes the file first. References and pointers got from rows() or row() end here too.
    void setRows(std::vector<HistoryRow> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<HistoryRow>& rows() const { return rows_; }
    // No range check: i must be a row of this model, from 0 to rowCount() - 1, not a row as the
    // view shows it. The dialog gets there through sourceRow().
    const HistoryRow& row(int i) const { return rows_[static_cast<std::size_t>(i)]; }

    // A table has no rows below a row: a valid parent has to answer 0, or the views would take it
    // for a tree.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    // Columns stands last in the enum, so its value is the number of real columns: Time is 0, File
    // is 6, Columns is 7. A new column goes in before it.
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : Columns;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // A first click on a header sorts newest first by time, from A by a text.
        if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
            return int(section == Time ? Qt::DescendingOrder : Qt::AscendingOrder);
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        switch (static_cast<Column>(section)) {
            case Time:
                return RecordsDialog::tr("时间");
            case Tag:
                return RecordsDialog::tr("标签");
            case Serial:
                return RecordsDialog::tr("序列号");
            case Operator:
                return RecordsDialog::tr("操作员");
            case Result:
                return RecordsDialog::tr("结果");
            case Drift:
                return RecordsDialog::tr("漂移");
            case File:
                return RecordsDialog::tr("记录文件");
            case Columns:
                break;
        }
        return {};
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const HistoryRow& r = row(index.row());
        const auto column = static_cast<Column>(index.column());
        switch (role) {
            case Qt::DisplayRole:
                return text(r, column);
            case kSortRole:
                // As a number the time keeps its milliseconds, which the shown text drops. A row
                // without a valid time gets the smallest number there is, so it stands last when
                // the newest come first and first when the oldest do.
                if (column == Time)
                    return r.time.isValid() ? r.time.toMSecsSinceEpoch()
                                            : std::numeric_limits<qint64>::min();
                return text(r, column);
            // The column is not looked at, so the whole row turns red.
            case Qt::ForegroundRole:
                if (commission::IsChainFailure(r.chain))
                    return kChanged;
                return {};
            case Qt::ToolTipRole:
                return toolTip(r, column);
            case Qt::TextAlignmentRole:
                if (column == Time || column == Result || column == Drift)
                    return int(Qt::AlignCenter);
                return int(Qt::AlignLeft | Qt::AlignVCenter);
            default:
                return {};
        }
    }

private:
    // Serves both the display and the sort role, so new wording for a verdict or the drift also
    // changes how that column sorts.
    static QString text(const HistoryRow& r, Column column) {
        switch (column) {
            case Time:
                return r.time.isValid() ? r.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                        : QStringLiteral("—");
            case Tag:
                return r.tag;
            case Serial:
                return r.serial;
            case Operator:
                return r.operatorName;
            case Result:
                // A record that is gone has no verdict; without this test the row would claim one.
                if (IsMissingRecord(r))
                    return QStringLiteral("—");
                return r.passed ? RecordsDialog::tr("通过") : RecordsDialog::tr("未通过");
            case Drift:
                return r.drift ? RecordsDialog::tr("漂移") : QString();
            case File:
                return r.file;
            case Columns:
                break;
        }
        return {};
    }

    // The chain's word goes before the column's own tip: on a drifting record that is not
    // Verified, the Drift cell tells the chain state and not what drift means.
    static QVariant toolTip(const HistoryRow& r, Column column) {
        // What the chain says of a record that is not simply verified, on every cell of it.
        if (r.chain != commission::ChainState::Verified)
            return commission::ChainStateWord(r.chain);
        if (column == Drift && r.drift)
            return RecordsDialog::tr("调试前误差比该模块上一条记录的大了其允差的一半以上");
        if (column == File)
            return r.path;
        return {};
    }

    // In the order refresh() built them. Sorting and filtering happen in Filter and leave this
    // order alone, so a source row is simply an index into it.
    std::vector<HistoryRow> rows_;
};

// A row stays when its tag or serial contains the text typed, in any case.
class RecordsDialog::Filter : public QSortFilterProxyModel {
public:
    // The model is kept by its own type beside setSourceModel(), so that filterAcceptsRow() can
    // read the record itself instead of going through data() cell by cell.
    Filter(Model& model, QObject* parent) : QSortFilterProxyModel(parent), model_(model) {
        setSourceModel(&model);
        setSortRole(kSortRole);
    }
    // Compared after trimming, so a space typed after "A1" filters nothing anew and a box of
    // spaces alone counts as no filter.
    void setText(const QString& text) {
        const QString trimmed = text.trimmed();
        if (trimmed == text_)
            return;
        text_ = trimmed;
        invalidateFilter();
    }
    bool active() const { return !text_.isEmpty(); }

protected:
    // Texts in the language's order and in any case ("alice" before "Bob"); a time as time.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const QVariant a = left.data(kSortRole), b = right.data(kSortRole);
        // Compared as numbers: as texts, 9 would come after 10.
        if (left.column() == Time)
            return a.toLongLong() < b.toLongLong();
        const QString x = a.toString(), y = b.toString();
        // Folded texts decide first. Only when they are equal does the plain comparison break the
        // tie, so "ABC" comes before "abc" each time and the two do not count as equal.
        const int folded = QString::localeAwareCompare(x.toCaseFolded(), y.toCaseFolded());
        return folded != 0 ? folded < 0 : x < y;
    }
    // refresh() gives the row of a missing record neither tag nor serial, so such rows go from the
    // table as soon as a filter is typed; the status line still counts them.
    bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override {
        if (text_.isEmpty())
            return true;
        const HistoryRow& r = model_.row(sourceRow);
        return r.tag.contains(text_, Qt::CaseInsensitive) ||
               r.serial.contains(text_, Qt::CaseInsensitive);
    }

private:
    Model& model_;
    QString text_;
};

RecordsDialog::RecordsDialog(PortLender& window)
    : QWidget(&window.lenderWidget()), window_(window) {
    // With a parent alone the widget would be drawn inside it. The flag makes it a window of its
    // own, while the parent still owns and deletes it.
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("recordsDialog"));
    setWindowTitle(Title());
    opener = [this](const QString& path, std::function<void(const QString&)> done) {
        window_.host().shell().OpenFolder(path, std::move(done));
    };
    buildControls();
    resize(sizeHint().expandedTo(QSize(960, 700)));
    setMinimumSize(640, 480);
}

RecordsDialog::~RecordsDialog() = default;

void RecordsDialog::buildControls() {
    lblFolder_ = new QLabel(this);
    lblFolder_->setObjectName(QStringLiteral("lblFolder"));
    lblFolder_->setWordWrap(true);
    lblFolder_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* lblFilter = new QLabel(tr("筛选:"), this);
    lblFilter->setObjectName(QStringLiteral("lblFilter"));
    txtFilter_ = new QLineEdit(this);
    txtFilter_->setObjectName(QStringLiteral("txtFilter"));
    txtFilter_->setPlaceholderText(tr("标签或序列号"));
    txtFilter_->setClearButtonEnabled(true);
    lblFilter->setBuddy(txtFilter_);

    model_ = new Model(this);
    filter_ = new Filter(*model_, this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("tblRecords"));
    // Must come before the connection to selectionModel() further down: setModel() gives the view
    // a new selection model, and a connection made to the earlier one would hear nothing.
    table_->setModel(filter_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setSectionsClickable(true);
    // Turning it on sorts at once by whatever the header indicates, so the order wanted at the
    // start is set after it.
    table_->setSortingEnabled(true);
    // Newest first: the record just filed is the one looked for most.
    table_->sortByColumn(Time, Qt::DescendingOrder);
    // Widths are counted in digits of the current font. The time takes 19 characters as yyyy-MM-dd
    // hh:mm:ss and gets 22. File is not in the list, as the last section stretches over what is
    // left.
    const int unit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (const auto& [column, characters] :
         {std::pair{Time, 22}, {Tag, 16}, {Serial, 16}, {Operator, 12}, {Result, 9}, {Drift, 7}})
        table_->setColumnWidth(column, unit * characters);

    plot_ = new RecordHistoryPlot(this);
    plot_->setObjectName(QStringLiteral("plotHistory"));
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitRecords"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(table_);
    splitter->addWidget(plot_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setWordWrap(true);
    lblStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    cmdRefresh_ = NamedButton("cmdRefresh", tr("刷新"), this);
    cmdOpenPdf_ = NamedButton("cmdOpenPdf", tr("打开 PDF"), this);
    cmdClose_ = NamedButton("cmdClose", tr("关闭"), this);
    // Off until showChosenModule() finds a chosen record that has a file.
    cmdOpenPdf_->setEnabled(false);

    connect(txtFilter_, &QLineEdit::textChanged, this, &RecordsDialog::setFilterText);
    // The index comes from the view and so from Filter: its row is a row as shown, which is what
    // openRecordPdf() takes.
    connect(table_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { openRecordPdf(index.row()); });
    // The plot follows the row chosen, which a filter may hide (the current row would move on to
    // a neighbour the operator did not choose).
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RecordsDialog::showChosenModule);
    connect(cmdRefresh_, &QPushButton::clicked, this, &RecordsDialog::refresh);
    connect(cmdOpenPdf_, &QPushButton::clicked, this, [this] { openRecordPdf(chosenRow()); });
    connect(cmdClose_, &QPushButton::clicked, this, &QWidget::close);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(lblFilter);
    filterRow->addWidget(txtFilter_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdRefresh_);
    buttons->addStretch();
    for (QPushButton* b : {cmdOpenPdf_, cmdClose_}) buttons->addWidget(b);
    auto* column = new QVBoxLayout(this);
    column->addWidget(lblFolder_);
    column->addLayout(filterRow);
    column->addWidget(splitter, 1);
    column->addWidget(lblStatus_);
    column->addLayout(buttons);
}

void RecordsDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored;
    // the folder is read again only when the program shows the dialog.
    if (!event->spontaneous())
        refresh();
}

// Empty until the first refresh() has made the index.
QString RecordsDialog::folder() const {
    return index_ ? index_->folder() : QString();
}

void RecordsDialog::refresh() {
    const QString folder = commission::RecordsFolder();
    // The index is kept from one refresh to the next and made anew only when the folder set for
    // records has changed.
    if (!index_ || index_->folder() != folder)
        index_ = std::make_unique<records::RecordIndex>(folder);
    lblFolder_->setText(tr("记录文件夹: %1").arg(folder));

    // The record chosen stays chosen, by its file, when it is still there.
    const QString chosen = chosenFile();

    std::vector<HistoryRow> rows = index_->rows();
    error_ = index_->error();
    // With an error the table is emptied, and showStatus() gives the reason instead of a count.
    if (!error_.isEmpty())
        rows.clear();
    changedRecords_ = 0;
    std::map<QString, QDateTime> files;  // the time of each record by its file
    for (const HistoryRow& row : rows) {
        // The map serves twice below: to tell which findings already have a row, and to look up
        // the time of the record that followed a missing one.
        files.emplace(row.file, row.time);
        if (commission::IsChainFailure(row.chain))
            ++changedRecords_;
    }
    if (error_.isEmpty()) {
        // A record removed, or a file that is no record any more, has no row of the index: the
        // chain's finding gets one, so that what is gone shows too.
        std::vector<HistoryRow> missing;
        for (const commission::ChainFinding& finding : index_->findings()) {
            // A failure whose file has a row was counted in the loop above; taking it here again
            // would list and count it twice.
            if (!commission::IsChainFailure(finding.state) || files.count(finding.file) > 0)
                continue;
            // The path stays empty, which is the mark IsMissingRecord() goes by.
            HistoryRow row;
            row.file =
                finding.file.isEmpty() ? tr("(%1 之前的记录)").arg(finding.after) : finding.file;
            row.chain = finding.state;
            // If the record after the gap was filed at 10:00, the missing one gets 10:00 too and
            // sorts next to it. With no such record the time stays invalid and the row goes to the
            // end of the newest-first order.
            if (const auto next = files.find(finding.after);
                !finding.after.isEmpty() && next != files.end())
                row.time = next->second;  // beside the record that followed it
            missing.push_back(std::move(row));
            ++changedRecords_;
        }
        for (HistoryRow& row : missing) rows.push_back(std::move(row));
    }
    // Keeps showChosenModule() still while the rows are exchanged; chooseFile() brings the plot up
    // to date once they are in place.
    holdPlot_ = true;
    model_->setRows(std::move(rows));
    holdPlot_ = false;
    chooseFile(chosen);
    showStatus();
}

void RecordsDialog::setFilterText(const QString& text) {
    // The box leads: a text given by code is put into it first, and the filter changes in the
    // second call, when both are equal. Typing comes straight to that second part.
    if (txtFilter_->text() != text) {
        txtFilter_->setText(text);  // comes back here through textChanged
        return;
    }
    // The view chooses a neighbour when the filter hides the row chosen; the operator did not.
    const QString chosen = chosenFile();
    holdPlot_ = true;
    filter_->setText(text);
    holdPlot_ = false;
    chooseFile(chosen);
    showStatus();
}

// The choice is remembered by file name because row numbers move with each sort, filter and
// refresh. It is a copy, since the record it comes from goes with the next setRows().
QString RecordsDialog::chosenFile() const {
    const HistoryRow* record = shownRecord(chosenRow());
    return record ? record->file : QString();
}

// Searches the rows as shown from the top and takes the first match. An empty name skips the
// search, so no choice before means no choice after.
void RecordsDialog::chooseFile(const QString& file) {
    int found = -1;
    for (int row = 0; !file.isEmpty() && row < shownCount() && found < 0; ++row)
        if (shownRecord(row)->file == file)
            found = row;
    if (found >= 0)
        chooseRow(found);
    else
        table_->selectionModel()->clear();
    // Called outright because the selection may not signal: a model reset empties it silently, and
    // choosing nothing after that changes nothing. The plot would then keep the module of before.
    showChosenModule();
}

void RecordsDialog::sortBy(Column column, Qt::SortOrder order) {
    table_->sortByColumn(column, order);
}

int RecordsDialog::shownCount() const {
    return filter_->rowCount();
}

// Any row out of range gives -1, the "none" of chosenRow() included, so shownRecord(chosenRow())
// needs no test before it.
int RecordsDialog::sourceRow(int row) const {
    if (row < 0 || row >= filter_->rowCount())
        return -1;
    return filter_->mapToSource(filter_->index(row, 0)).row();
}

// Gives nullptr just for a row out of range. The row of a missing record gives its HistoryRow, so
// callers that need a file ask IsMissingRecord() as well. The pointer holds until the next
// setRows().
const HistoryRow* RecordsDialog::shownRecord(int row) const {
    const int source = sourceRow(row);
    return source < 0 ? nullptr : &model_->row(source);
}

QString RecordsDialog::cellText(int row, Column column) const {
    if (row < 0 || row >= filter_->rowCount())
        return {};
    return filter_->index(row, column).data(Qt::DisplayRole).toString();
}

int RecordsDialog::chosenRow() const {
    // Asks for the selection and not for the current index, which the view may move to a neighbour
    // when the filter hides a row.
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void RecordsDialog::chooseRow(int row) {
    if (row < 0 || row >= filter_->rowCount()) {
        table_->clearSelection();
        return;
    }
    const QModelIndex cell = filter_->index(row, Time);
    // Moves the current cell along with the selection, so the arrow keys go on from here. The Rows
    // flag matters: selectedRows(), which chosenRow() uses, returns only rows selected in full.
    table_->selectionModel()->setCurrentIndex(
        cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table_->scrollTo(cell);
}

void RecordsDialog::showChosenModule() {
    if (holdPlot_)
        return;
    const int row = chosenRow();
    const HistoryRow* record = row >= 0 ? shownRecord(row) : nullptr;
    cmdOpenPdf_->setEnabled(record && !IsMissingRecord(*record));
    // A missing record has neither a file to open nor a module to plot, so the plot is emptied
    // although a row is chosen.
    if (!record || IsMissingRecord(*record)) {
        plot_->clear();
        return;
    }
    // The whole history of the module, whatever the filter leaves in the table.
    const QString key = record->moduleKey();
    plot_->setHistory(key, ModuleHistory(model_->rows(), key, record));
}

void RecordsDialog::showStatus() {
    if (!error_.isEmpty()) {
        lblStatus_->setStyleSheet(QStringLiteral("color: #c00000"));
        lblStatus_->setText(tr("记录无法读取: %1").arg(error_));
        return;
    }
    lblStatus_->setStyleSheet(QString());
    // Counts files that are there: with five rows of which one is missing it says 4, while
    // changedRecords_ includes the missing one.
    const int records =
        model_->rowCount() -
        static_cast<int>(std::count_if(model_->rows().begin(), model_->rows().end(),
                                       [](const HistoryRow& r) { return IsMissingRecord(r); }));
    // Asks for rows, not records: a folder whose records have all gone, but which the chain still
    // knows, must not pass for one that has had none yet.
    if (model_->rowCount() == 0) {
        lblStatus_->setText(tr("记录文件夹中还没有记录"));
        return;
    }
    QString text = tr("共 %1 条记录").arg(records);
    if (filter_->active())
        text += tr(", 显示 %1 条").arg(shownCount());
    if (changedRecords_ > 0) {
        text += tr("; %1 条记录被更改、删除或事后放入 (红色)").arg(changedRecords_);
        lblStatus_->setStyleSheet(QStringLiteral("color: #c00000"));
    }
    lblStatus_->setText(text);
}

QString RecordsDialog::status() const {
    return lblStatus_->text();
}

void RecordsDialog::openRecordPdf(int row) {
    const HistoryRow* record = shownRecord(row);
    if (!record)
        return;
    Dialogs& dialogs = window_.host().dialogs();
    if (IsMissingRecord(*record)) {
        dialogs.MsgBox(tr("记录 %1 已不在记录文件夹中").arg(record->file), Title(),
                       Dialogs::Icon::Information);
        return;
    }
    const QString pdf = RecordPdfPath(record->path);
    // A PDF that is already there is opened as it stands; only a missing one is made from the
    // JSON.
    if (!QFileInfo::exists(pdf)) {
        const RecordPdfWritten written = WriteRecordFilePdf(record->path, pdf);
        if (!written.ok()) {
            dialogs.MsgBox(tr("无法生成 PDF %1: %2").arg(pdf, written.error), Title(),
                           Dialogs::Icon::Information);
            return;
        }
    }
    // The viewer may answer after the dialog has gone: the box needs only the host's dialogs.
    opener(pdf, [&dialogs, pdf](const QString& failure) {
        if (failure.isEmpty())
            return;
        dialogs.Tell(tr("无法打开 %1: %2").arg(pdf, failure), Title(), Dialogs::Icon::Information);
    });
}

}  // namespace kx72
