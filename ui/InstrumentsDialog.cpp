/*
 * Shows the reference instruments file as an editable table and writes the table back as a whole
 * file. read() loads the file, fills the table and the list of unreadable lines, and clears
 * modified_; cell edits arrive through itemChanged in edited(), which sets it again. save() turns
 * the rows back into instruments with instruments(), writes them and then calls read(), so the
 * table shows what was stored. While filling_ is set, cell changes made by the code itself do not
 * count as edits. modified_ decides whether reloading and closing ask first, and whether showing
 * the window reads the file again.
 */
#include "InstrumentsDialog.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "FrameCodec.h"
#include "Host.h"
#include "PortLender.h"

namespace kx72 {

using namespace commission;

namespace {

// The same red as the #c00000 in the label style sheets below; change them together.
const QColor kBad(0xC0, 0x00, 0x00);
// The date of the valid-until cell; its text is what the table shows.
constexpr int kDateRole = Qt::UserRole;

// tr() runs at each call, so the title follows the translator installed at that moment.
QString Title() {
    return InstrumentsDialog::tr("参考仪器");
}

QPushButton* NamedButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The valid-until cell is edited as a date, with a calendar; an empty one starts at today.
class DateDelegate : public QStyledItemDelegate {
public:
    // today is called each time an editor opens on a cell without a date, not once here, so a
    // window left open past midnight still offers the current day.
    DateDelegate(std::function<QDate()> today, QObject* parent)
        : QStyledItemDelegate(parent), today_(std::move(today)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* editor = new QDateEdit(parent);
        editor->setObjectName(QStringLiteral("dateEditor"));
        editor->setCalendarPopup(true);
        editor->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return editor;
    }
    // Reads the date from kDateRole, not from the cell's text, because markRow() may have added
    // words to that text.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QDate date = index.data(kDateRole).toDate();
        static_cast<QDateEdit*>(editor)->setDate(date.isValid() ? date : today_());
    }
    // Stores only the date. The change reaches edited() through itemChanged, and markRow() then
    // rewrites the cell's text and colour. Committing the editor of a cell that had no date stores
    // the day it was showing, which is today unless another was picked.
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        model->setData(index, static_cast<QDateEdit*>(editor)->date(), kDateRole);
    }

private:
    std::function<QDate()> today_;
};

}  // namespace

// The lender's widget is the parent and so owns this one, while Qt::Window still makes it a window
// of its own. The controls must exist before read() fills them, and the size hint is taken last,
// when the labels have their text. The today member still has its default during this first
// read(); one put in later counts from the next marking of the rows.
InstrumentsDialog::InstrumentsDialog(PortLender& window)
    : QWidget(&window.lenderWidget()), window_(window) {
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("instrumentsDialog"));
    setWindowTitle(Title());
    buildControls();
    read();
    setFixedSize(sizeHint().expandedTo(QSize(760, 440)));
}

void InstrumentsDialog::buildControls() {
    lblFile_ = new QLabel(this);
    lblFile_->setObjectName(QStringLiteral("lblFile"));
    lblFile_->setWordWrap(true);
    lblFile_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    table_ = new QTableWidget(0, Columns, this);
    table_->setObjectName(QStringLiteral("tblInstruments"));
    table_->setHorizontalHeaderLabels(
        {tr("编号"), tr("说明"), tr("证书编号"), tr("U (±℃, k=2)"), tr("有效期至"), tr("类型")});
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setStretchLastSection(true);
    // The table does not take ownership of a delegate, so this window is its parent. The lambda
    // looks up the today member at each call and so follows a replacement of it.
    table_->setItemDelegateForColumn(ValidUntil,
                                     new DateDelegate([this] { return today(); }, this));
    // Widths are counted in digits of the current font: with a "0" 7 pixels wide, the Id column
    // gets 12 * 7 = 84 pixels. Kind is not listed because the last column stretches over what is
    // left.
    const int unit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (const auto& [column, characters] : {std::pair{Id, 12},
                                             {Description, 24},
                                             {Certificate, 14},
                                             {Uncertainty, 10},
                                             {ValidUntil, 18}})
        table_->setColumnWidth(column, unit * characters);

    lblUnread_ = new QLabel(this);
    lblUnread_->setObjectName(QStringLiteral("lblUnread"));
    lblUnread_->setWordWrap(true);
    lblUnread_->setStyleSheet(QStringLiteral("color: #c00000"));
    lstUnread_ = new QListWidget(this);
    lstUnread_->setObjectName(QStringLiteral("lstUnread"));
    lstUnread_->setMaximumHeight(5 * (fontMetrics().height() + 4));
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setWordWrap(true);
    lblStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    cmdAdd_ = NamedButton("cmdAdd", tr("添加"), this);
    cmdRemove_ = NamedButton("cmdRemove", tr("删除"), this);
    cmdReload_ = NamedButton("cmdReload", tr("重新读取"), this);
    cmdSave_ = NamedButton("cmdSave", tr("保存"), this);
    cmdClose_ = NamedButton("cmdClose", tr("关闭"), this);
    connect(cmdAdd_, &QPushButton::clicked, this, &InstrumentsDialog::addInstrument);
    connect(cmdRemove_, &QPushButton::clicked, this, &InstrumentsDialog::removeInstrument);
    connect(cmdReload_, &QPushButton::clicked, this, &InstrumentsDialog::reload);
    connect(cmdSave_, &QPushButton::clicked, this, &InstrumentsDialog::save);
    connect(cmdClose_, &QPushButton::clicked, this, &QWidget::close);
    // itemChanged also fires when code changes a cell, which is why setRow() and markRow() hold
    // filling_ while they write.
    connect(table_, &QTableWidget::itemChanged, this, &InstrumentsDialog::edited);
    connect(table_, &QTableWidget::itemSelectionChanged, this,
            [this] { cmdRemove_->setEnabled(table_->currentRow() >= 0); });

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdAdd_, cmdRemove_, cmdReload_}) buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton* b : {cmdSave_, cmdClose_}) buttons->addWidget(b);
    auto* column = new QVBoxLayout(this);
    column->addWidget(lblFile_);
    column->addWidget(table_, 1);
    column->addWidget(lblUnread_);
    column->addWidget(lstUnread_);
    column->addWidget(lblStatus_);
    column->addLayout(buttons);
}

// Replaces everything shown, without asking, so callers must deal with unsaved edits first.
// Instruments and errors are taken from the same reading: a file can fill some rows and still list
// lines that could not be read.
void InstrumentsDialog::read() {
    path_ = ReferencesFile();
    const InstrumentsReading reading = ReadInstruments(path_);
    unread_ = reading.errors;
    fillTable(reading.instruments);
    modified_ = false;
    lblFile_->setText(tr("文件: %1").arg(path_));
    showUnread();
    // The hint to add an instrument appears only when there are no errors either; with no
    // instruments and 2 unreadable lines the status counts 0 instruments.
    setStatus(reading.instruments.empty() && unread_.empty()
                  ? tr("还没有参考仪器: 按 \"添加\" 登记一台")
                  : tr("%1 台参考仪器").arg(reading.instruments.size()),
              false);
    // The old rows went with their selection, so there is nothing to remove until a row is picked.
    cmdRemove_->setEnabled(false);
}

// The question comes only when there are edits to lose; a refusal leaves the table and modified_
// as they were.
void InstrumentsDialog::reload() {
    if (modified_ && !window_.host().dialogs().Ask(
                         tr("有未保存的修改, 重新读取会丢失它们。仍要重新读取?"), Title()))
        return;
    read();
}

// Going through 0 rows drops the old cells and the current row before the new ones are made.
void InstrumentsDialog::fillTable(const std::vector<Instrument>& instruments) {
    filling_ = true;
    table_->setRowCount(0);
    table_->setRowCount(static_cast<int>(instruments.size()));
    for (std::size_t i = 0; i < instruments.size(); ++i)
        setRow(static_cast<int>(i), instruments[i]);
    filling_ = false;
}

// Makes new cells for a row that must already exist. The former value of filling_ is put back
// rather than false, because fillTable() calls this with the flag set and needs it to stay set for
// the following rows.
void InstrumentsDialog::setRow(int row, const Instrument& instrument) {
    const bool was = filling_;
    filling_ = true;
    // Uncertainty is left blank only for a new row, with no id and a value of 0, so that it has to
    // be typed. A registered instrument whose value is 0 shows "0".
    const QString u = instrument.id.isEmpty() && instrument.uncertainty == 0
                          ? QString()
                          : QString::number(instrument.uncertainty, 'g', 6);
    // The order must match the Column enum. The valid-until text stays empty here because
    // markRow() writes it from the date.
    const QString texts[Columns] = {
        instrument.id, instrument.description, instrument.certificate, u,
        QString(),     instrument.kind};
    for (int column = 0; column < Columns; ++column)
        table_->setItem(row, column, new QTableWidgetItem(texts[column]));
    table_->item(row, ValidUntil)->setData(kDateRole, instrument.validUntil);
    table_->item(row, ValidUntil)->setTextAlignment(Qt::AlignCenter);
    table_->item(row, Uncertainty)->setTextAlignment(Qt::AlignCenter);
    markRow(row);
    filling_ = was;
}

// Derives the text, colour and tip of a row from its stored date, so it can be run again at any
// time. For 2024-05-31 the cell reads "2024-05-31" while valid and "2024-05-31 (已过期)" once
// expired; without a valid date it says so in words.
void InstrumentsDialog::markRow(int row) {
    QTableWidgetItem* dateCell = table_->item(row, ValidUntil);
    if (!dateCell)
        return;
    const bool was = filling_;
    filling_ = true;
    const QDate date = dateCell->data(kDateRole).toDate();
    // An instrument holding nothing but the date, so that the expiry rule stays in
    // Instrument::expired().
    Instrument probe;
    probe.validUntil = date;
    const bool expired = probe.expired(today());
    const QString iso = date.toString(Qt::ISODate);
    dateCell->setText(!date.isValid() ? tr("(无有效期)")
                      : expired       ? tr("%1 (已过期)").arg(iso)
                                      : iso);
    const QString tip = !date.isValid() ? tr("没有有效期: 不能用于校准或核查")
                        : expired       ? tr("已过期: 有效期至 %1").arg(iso)
                                        : QString();
    for (int column = 0; column < Columns; ++column) {
        QTableWidgetItem* cell = table_->item(row, column);
        if (!cell)
            continue;
        // An empty brush takes the red away again once a later date has been entered.
        cell->setForeground(expired ? QBrush(kBad) : QBrush());
        cell->setToolTip(tip);
    }
    filling_ = was;
}

// Every row is marked again, not just the changed one, so rows that expired while the window was
// open turn red as well.
void InstrumentsDialog::edited() {
    if (filling_)
        return;
    modified_ = true;
    for (int row = 0; row < table_->rowCount(); ++row) markRow(row);
    setStatus(tr("有未保存的修改"), false);
}

// setRow() works under filling_, so its changes do not reach edited() and modified_ is set here.
// It must run before editItem(), which needs the cell it creates.
void InstrumentsDialog::addInstrument() {
    const int row = table_->rowCount();
    table_->insertRow(row);
    setRow(row, Instrument{});
    modified_ = true;
    setStatus(tr("有未保存的修改"), false);
    // The new row's id is the next thing to type.
    table_->setCurrentCell(row, Id);
    table_->setFocus();
    table_->editItem(table_->item(row, Id));
}

// Removing a row sends no itemChanged, so modified_ and the status are set by hand. The button is
// then set by whether a current row remains.
void InstrumentsDialog::removeInstrument() {
    const int row = table_->currentRow();
    if (row < 0)
        return;
    table_->removeRow(row);
    modified_ = true;
    setStatus(tr("有未保存的修改"), false);
    cmdRemove_->setEnabled(table_->currentRow() >= 0);
}

// Stops at the first fault, going down the rows, and returns an empty list. A table without rows
// also gives an empty list, so only the fault tells the two apart. Fault counts rows from 0 for
// the table, the messages from 1 for the reader: row 2 is reported as 3.
std::vector<Instrument> InstrumentsDialog::instruments(std::optional<Fault>* fault) const {
    std::vector<Instrument> out;
    const auto refuse = [&](int row, int column, const QString& message) {
        if (fault)
            *fault = Fault{row, column, message};
        return std::vector<Instrument>{};
    };
    // A missing cell counts as empty text, and blanks around a value are dropped.
    const auto text = [this](int row, int column) {
        const QTableWidgetItem* cell = table_->item(row, column);
        return cell ? cell->text().trimmed() : QString();
    };
    // Each row that passes is added once, so out[k] came from row k and before + 1 is the number
    // of the earlier row in the duplicate message.
    for (int row = 0; row < table_->rowCount(); ++row) {
        const int n = row + 1;
        Instrument i;
        i.id = text(row, Id);
        if (i.id.isEmpty())
            return refuse(row, Id, tr("第 %1 行: 请填写编号").arg(n));
        if (!IsInstrumentId(i.id))
            return refuse(
                row, Id,
                tr("第 %1 行: 编号 \"%2\" 无效 (只可用字母、数字、-、_ 和 .)").arg(n).arg(i.id));
        // Two ids that differ only in case would be told apart by the file, not by a person
        // choosing from a list.
        for (std::size_t before = 0; before < out.size(); ++before)
            if (out[before].id.compare(i.id, Qt::CaseInsensitive) == 0)
                return refuse(
                    row, Id,
                    tr("编号 %1 出现了两次: 第 %2 行和第 %3 行").arg(i.id).arg(before + 1).arg(n));
        i.description = text(row, Description);
        i.certificate = text(row, Certificate);
        i.kind = text(row, Kind);
        // Both 0 and 1000 are accepted. Written as !(*u >= 0), the test also refuses a NaN, which
        // *u < 0 would let through.
        const auto u = ParseDecimal(text(row, Uncertainty).toStdString());
        if (!u || !(*u >= 0) || *u > 1000)
            return refuse(row, Uncertainty,
                          tr("第 %1 行 (%2): 不确定度 U 应为 0..1000 ℃ 的数").arg(n).arg(i.id));
        i.uncertainty = *u;
        // The date comes from kDateRole, as the text is only for display. A new row holds an
        // invalid date and is refused until one is chosen.
        const QTableWidgetItem* dateCell = table_->item(row, ValidUntil);
        i.validUntil = dateCell ? dateCell->data(kDateRole).toDate() : QDate();
        if (!i.validUntil.isValid())
            return refuse(row, ValidUntil, tr("第 %1 行 (%2): 请填写有效期").arg(n).arg(i.id));
        out.push_back(i);
    }
    if (fault)
        fault->reset();
    return out;
}

// Each way out with false comes before read(), so the table and modified_ keep the operator's
// edits for another try.
bool InstrumentsDialog::save() {
    Dialogs& dialogs = window_.host().dialogs();
    std::optional<Fault> fault;
    const std::vector<Instrument> register_ = instruments(&fault);
    // This must come before the writing: with a fault the list is empty, and writing it would
    // empty the file. The cursor moves to the faulty cell before the message appears.
    if (fault) {
        table_->setCurrentCell(fault->row, fault->column);
        table_->setFocus();
        setStatus(tr("未保存: %1").arg(fault->message), true);
        dialogs.MsgBox(tr("未保存: %1").arg(fault->message), Title(), Dialogs::Icon::Information);
        return false;
    }
    // The file is written whole: what could not be read of it would be gone.
    if (!unread_.empty() &&
        !dialogs.Ask(tr("参考仪器文件 %1 中有 %2 处无法读取 (见列表)。保存将重写整个文件, "
                        "这些行将丢失。仍要保存?")
                         .arg(path_)
                         .arg(unread_.size()),
                     Title())) {
        setStatus(tr("未保存: 无法读取的行保留在文件中"), true);
        return false;
    }
    QString error;
    if (!WriteInstruments(path_, register_, &error)) {
        setStatus(tr("未保存: %1").arg(error), true);
        dialogs.MsgBox(error, Title(), Dialogs::Icon::Information);
        return false;
    }
    // What the file holds now, as the trim and the check will read it.
    read();
    // Set after read(), which puts its own text in the status.
    setStatus(tr("已保存 %1 台参考仪器: %2").arg(register_.size()).arg(path_), false);
    return true;
}

// Label and list are hidden together when every line could be read, which leaves their room to the
// table.
void InstrumentsDialog::showUnread() {
    lstUnread_->clear();
    for (const InstrumentsReading::Error& e : unread_) {
        auto* item = new QListWidgetItem(e.message, lstUnread_);
        item->setForeground(kBad);
        item->setData(Qt::UserRole, e.line);
    }
    lblUnread_->setText(
        unread_.empty() ? QString()
                        : tr("文件中有 %1 处无法读取, 保存时这些行将丢失:").arg(unread_.size()));
    lblUnread_->setVisible(!unread_.empty());
    lstUnread_->setVisible(!unread_.empty());
}

// An empty style sheet gives the label its normal colour back after an error.
void InstrumentsDialog::setStatus(const QString& text, bool bad) {
    lblStatus_->setText(text);
    lblStatus_->setStyleSheet(bad ? QStringLiteral("color: #c00000") : QString());
}

void InstrumentsDialog::showEvent(QShowEvent* event) {
    // Opened again from the menu: the file as it is now, unless there are edits to keep.
    if (!event->spontaneous() && !modified_)
        read();
    QWidget::showEvent(event);
}

// The close button comes through here too, by way of QWidget::close(). Ignoring the event keeps
// the window open with its edits.
void InstrumentsDialog::closeEvent(QCloseEvent* event) {
    if (modified_ &&
        !window_.host().dialogs().Ask(tr("有未保存的修改, 关闭会丢失它们。仍要关闭?"), Title())) {
        event->ignore();
        return;
    }
    // The edits that were let go are not shown again at the next opening.
    modified_ = false;
    event->accept();
}

}  // namespace kx72
