/*
 * Takes modules one after another through one profile. next() borrows the port and starts
 * readModule(), which ends in a preview; apply() starts applyModule(), which writes, trims, files
 * the record and gives the port back. stage_ goes from Idle through Reading, Previewed and
 * Applying to Idle again and decides what is enabled. The two jobs are coroutines, so the window
 * goes on living while they wait: ending, stopping or closing in that time leaves a flag for the
 * job to find. Both ways out, dropModule() and the end of applyModule(), call afterWork(), which
 * does what was put off.
 */
#include "SeriesDialog.h"

#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

#include "Host.h"
#include "ModuleLink.h"
#include "PortLender.h"
#include "RecordPdf.h"
#include "Series.h"
#include "Settings.h"
#include "ToolPort.h"
#include "cComm.h"

namespace kx72 {

using namespace commission;

namespace {

// The window's title, the port's holder and the message boxes' title.
QString ToolName() {
    return SeriesDialog::tr("批量调试");
}
// Keys in the settings store, read back by the constructor. The profile's path is stored on each
// load and save, the operator and the tag template when the dialog is closed.
const QString kStoredProfile = QStringLiteral("Series/Profile");
const QString kStoredOperator = QStringLiteral("Series/Operator");
const QString kStoredTagTemplate = QStringLiteral("Series/TagTemplate");
const QColor kBad(0xC0, 0x00, 0x00);
const QColor kGood(0x00, 0x70, 0x00);

// The rows of a module: its settings in the order they are applied, then its readings.
const std::vector<Item>& TableItems() {
    // Built at the first call and shared from then on. showModule() sizes its table by this list
    // and fills it in the same order.
    static const std::vector<Item> items = [] {
        std::vector<Item> all(kSettings.begin(), kSettings.end());
        all.insert(all.end(), kReadings.begin(), kReadings.end());
        return all;
    }();
    return items;
}

// Each kind but Number gets its own word, so a value that could not be had is not taken for one
// that was read; only a number goes on to ValueText().
QString Shown(Item item, const Value& value) {
    switch (value.kind) {
        case Value::Kind::None:
            return QStringLiteral("—");
        case Value::Kind::Fault:
            return SeriesDialog::tr("故障 (传感器)");
        case Value::Kind::Invalid:
            return SeriesDialog::tr("无效");
        case Value::Kind::NoAnswer:
            return SeriesDialog::tr("无应答");
        case Value::Kind::Exception:
            return SeriesDialog::tr("异常应答");
        case Value::Kind::Number:
            break;
    }
    return ValueText(item, value);
}

// "found → wanted", or the value and "(不变)" when the profile leaves it or it is already so.
QString ChangeText(Item item, const Value& found, const Value& wanted) {
    // An unknown wanted value means that the profile does not set this item; an equal one means
    // there is nothing to write. Both read the same to the operator.
    if (!wanted.known() || wanted == found)
        return SeriesDialog::tr("%1 (不变)").arg(Shown(item, found));
    return Shown(item, found) + QStringLiteral(" → ") + ValueText(item, wanted);
}

QString OutcomeText(const SettingResult& s) {
    QString text;
    switch (s.outcome) {
        case Outcome::Unchanged:
            text = SeriesDialog::tr("不变");
            break;
        case Outcome::Written:
            text = SeriesDialog::tr("已写入");
            break;
        case Outcome::Verified:
            text = SeriesDialog::tr("已校验");
            break;
        case Outcome::Failed:
            text = SeriesDialog::tr("失败");
            break;
        case Outcome::Skipped:
            text = SeriesDialog::tr("跳过");
            break;
    }
    // Reason and detail are added only where they exist: a failure with just a detail reads "失败:
    // detail", a plain outcome has no colon.
    QStringList why;
    if (s.reason != Reason::None)
        why << ReasonName(s.reason);
    if (!s.detail.isEmpty())
        why << s.detail;
    return why.isEmpty() ? text : text + QStringLiteral(": ") + why.join(QStringLiteral(", "));
}

// One decimal, so an error of 0.26 shows as 0.3.
QString DegreesText(double degrees) {
    return QString::number(degrees, 'f', 1);
}

QString TrimText(const TrimResult& t) {
    // A conditional verdict is named as such: no pass, and no plain fail either.
    const bool conditional = t.judgement && t.judgement->verdict == PointVerdict::Conditional;
    QString text = t.passed() ? SeriesDialog::tr("通过")
                              : SeriesDialog::tr("未通过: %1")
                                    .arg(conditional ? PointVerdictName(PointVerdict::Conditional)
                                                     : TrimEndName(t.end));
    if (t.errorAfter)
        text += SeriesDialog::tr(", 误差 %1").arg(DegreesText(*t.errorAfter));
    if (!t.detail.isEmpty())
        text += QStringLiteral(", ") + t.detail;
    return text;
}

// The cell can be selected and copied from but not edited. The table it is put into takes
// ownership.
QTableWidgetItem* Cell(const QString& text, std::optional<QColor> color = std::nullopt) {
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    cell->setToolTip(text);  // a long reason is cut in its column
    if (color)
        cell->setForeground(*color);
    return cell;
}

// The rows must exist before this is called, so setRowCount() comes first. An item already in a
// cell is replaced, and the table deletes it.
void SetRow(QTableWidget* table, int row, const QStringList& texts,
            std::optional<QColor> color = std::nullopt) {
    for (int column = 0; column < texts.size(); ++column)
        table->setItem(row, column, Cell(texts[column], color));
}

// The settings a module holds, without its readings, which drift from one moment to the next.
bool SameSettings(const Snapshot& a, const Snapshot& b) {
    // An unknown value counts as different: two settings that could not be read say nothing about
    // being equal, and a wrong "same" would lead to the question whether it is the same module.
    return std::all_of(kSettings.begin(), kSettings.end(),
                       [&](Item item) { return a[item].known() && a[item] == b[item]; });
}

}  // namespace

SeriesDialog::SeriesDialog(PortLender& window) : QWidget(&window.lenderWidget()), window_(window) {
    setObjectName(QStringLiteral("seriesDialog"));
    setWindowFlag(Qt::Window);
    setWindowTitle(ToolName());
    // The two path choosers are members that can be replaced, so the dialog can be driven without
    // a file dialog on the screen. An empty path means cancelled.
    chooseOpenPath = [](QWidget* parent, const QString& start) {
        return QFileDialog::getOpenFileName(parent, tr("打开配置"), start,
                                            tr("配置文件 (*.ini);;所有文件 (*)"));
    };
    chooseSavePath = [](QWidget* parent, const QString& start) {
        return QFileDialog::getSaveFileName(parent, tr("另存配置"), start,
                                            tr("配置文件 (*.ini);;所有文件 (*)"));
    };
    // Comes before the rest: the lines below fill the boxes it makes.
    buildControls();
    connect(&window_.toolPort(), &ToolPort::StopRequested, this, &SeriesDialog::onStopRequested);

    const auto store = OpenSettingsStore();
    operatorBox_->setText(store->value(kStoredOperator).toString());
    tagTemplateBox_->setText(store->value(kStoredTagTemplate, QStringLiteral("{n}")).toString());
    // The last profile again; a file since moved away or spoilt just leaves the editor empty.
    const QString last = store->value(kStoredProfile).toString();
    if (!last.isEmpty())
        loadProfile(last, true);
    // Needed when no profile was loaded: reading_ then has to be made from the empty editor before
    // the controls are set by it.
    checkProfile();
    setStage(Stage::Idle);
}

SeriesDialog::~SeriesDialog() {
    // Nothing of the work runs again once the dialog goes.
    work_.reset();
}

void SeriesDialog::run(Work<> work) {
    // The work is put into the member before it starts, so it is already in place when its first
    // lines run. Assigning replaces the job held before, which is why next() and apply() start one
    // only from Idle or Previewed.
    work_ = std::move(work);
    work_.start();
}

void SeriesDialog::buildControls() {
    // The profile.
    auto* profileGroup = new QGroupBox(tr("配置"), this);
    profilePathBox_ = new QLineEdit(profileGroup);
    profilePathBox_->setObjectName(QStringLiteral("profilePath"));
    profilePathBox_->setReadOnly(true);
    profilePathBox_->setPlaceholderText(tr("未保存的配置"));
    // Lets eventFilter() see the box change its width, on which the shortening of the path
    // depends.
    profilePathBox_->installEventFilter(this);
    openButton_ = new QPushButton(tr("打开…"), profileGroup);
    openButton_->setObjectName(QStringLiteral("openProfileButton"));
    saveButton_ = new QPushButton(tr("保存"), profileGroup);
    saveButton_->setObjectName(QStringLiteral("saveProfileButton"));
    saveAsButton_ = new QPushButton(tr("另存为…"), profileGroup);
    saveAsButton_->setObjectName(QStringLiteral("saveProfileAsButton"));
    profileEdit_ = new QPlainTextEdit(profileGroup);
    profileEdit_->setObjectName(QStringLiteral("profileEdit"));
    profileEdit_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    profileEdit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    profileEdit_->setPlaceholderText(
        QStringLiteral("[profile]\naddress = 20\naddress_step = 1\nbaud = 19200\n"
                       "type1 = PT1000\ntype2 = PT100\noffset1 = -0.3\noffset2 = 0"));
    profileStatus_ = new QLabel(profileGroup);
    profileStatus_->setObjectName(QStringLiteral("profileStatus"));
    profileErrors_ = new QListWidget(profileGroup);
    profileErrors_->setObjectName(QStringLiteral("profileErrors"));
    profileErrors_->setMaximumHeight(90);
    // The path has a row of its own, as wide as the group: beside the buttons it had a few
    // characters' room.
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(openButton_);
    fileRow->addWidget(saveButton_);
    fileRow->addWidget(saveAsButton_);
    fileRow->addStretch(1);
    auto* profileColumn = new QVBoxLayout(profileGroup);
    profileColumn->addWidget(profilePathBox_);
    profileColumn->addLayout(fileRow);
    profileColumn->addWidget(profileEdit_, 1);
    profileColumn->addWidget(profileStatus_);
    profileColumn->addWidget(profileErrors_);

    // Who works, and how the modules are named.
    auto* seriesGroup = new QGroupBox(tr("本批"), this);
    operatorBox_ = new QLineEdit(seriesGroup);
    operatorBox_->setObjectName(QStringLiteral("operatorName"));
    tagTemplateBox_ = new QLineEdit(seriesGroup);
    tagTemplateBox_->setObjectName(QStringLiteral("tagTemplate"));
    tagTemplateBox_->setToolTip(tr("{n}: 序号, {address}: 地址"));
    auto* form = new QFormLayout(seriesGroup);
    form->addRow(tr("操作员"), operatorBox_);
    form->addRow(tr("标签模板"), tagTemplateBox_);

    // The module in work.
    auto* moduleGroup = new QGroupBox(tr("当前模块"), this);
    moduleTitle_ = new QLabel(tr("请接上模块, 按 \"下一台\""), moduleGroup);
    moduleTitle_->setObjectName(QStringLiteral("moduleTitle"));
    moduleTagBox_ = new QLineEdit(moduleGroup);
    moduleTagBox_->setObjectName(QStringLiteral("moduleTag"));
    moduleSerialBox_ = new QLineEdit(moduleGroup);
    moduleSerialBox_->setObjectName(QStringLiteral("moduleSerial"));
    moduleSerialBox_->setToolTip(tr("模块铭牌上的序列号"));
    // Four columns, as many as the texts showModule() gives to SetRow(); a new column has to be
    // added in both places.
    moduleTable_ = new QTableWidget(0, 4, moduleGroup);
    moduleTable_->setObjectName(QStringLiteral("moduleTable"));
    moduleTable_->setHorizontalHeaderLabels(
        {tr("项目"), tr("原值 → 目标"), tr("现值"), tr("结果")});
    moduleTable_->verticalHeader()->hide();
    moduleTable_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    moduleTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    moduleTable_->horizontalHeader()->setStretchLastSection(true);
    moduleStatus_ = new QLabel(moduleGroup);
    moduleStatus_->setObjectName(QStringLiteral("moduleStatus"));
    moduleStatus_->setWordWrap(true);
    nextButton_ = new QPushButton(tr("下一台"), moduleGroup);
    nextButton_->setObjectName(QStringLiteral("nextButton"));
    applyButton_ = new QPushButton(tr("应用"), moduleGroup);
    applyButton_->setObjectName(QStringLiteral("applyButton"));
    endButton_ = new QPushButton(tr("结束"), moduleGroup);
    endButton_->setObjectName(QStringLiteral("endButton"));
    savePdfButton_ = new QPushButton(tr("保存 PDF…"), moduleGroup);
    savePdfButton_->setObjectName(QStringLiteral("savePdfButton"));
    savePdfButton_->setToolTip(tr("在\"已完成\"中所选模块的记录, 未选时为最后一台的"));
    auto* tagRow = new QHBoxLayout;
    tagRow->addWidget(moduleTitle_, 1);
    tagRow->addWidget(new QLabel(tr("标签"), moduleGroup));
    tagRow->addWidget(moduleTagBox_, 1);
    tagRow->addWidget(new QLabel(tr("序列号"), moduleGroup));
    tagRow->addWidget(moduleSerialBox_, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(nextButton_);
    buttonRow->addWidget(applyButton_);
    buttonRow->addWidget(endButton_);
    auto* moduleColumn = new QVBoxLayout(moduleGroup);
    moduleColumn->addLayout(tagRow);
    moduleColumn->addWidget(moduleTable_, 1);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(moduleStatus_, 1);
    statusRow->addWidget(savePdfButton_, 0, Qt::AlignTop);
    moduleColumn->addLayout(statusRow);
    moduleColumn->addLayout(buttonRow);

    // The modules done.
    auto* doneGroup = new QGroupBox(tr("已完成"), this);
    // Five columns in step with showList(), which also reaches for column 4, the record, by its
    // number.
    seriesList_ = new QTableWidget(0, 5, doneGroup);
    seriesList_->setObjectName(QStringLiteral("seriesList"));
    seriesList_->setHorizontalHeaderLabels(
        {tr("序号"), tr("标签"), tr("地址"), tr("结果"), tr("记录")});
    seriesList_->verticalHeader()->hide();
    seriesList_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    seriesList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    seriesList_->horizontalHeader()->setStretchLastSection(true);
    seriesSummary_ = new QLabel(doneGroup);
    seriesSummary_->setObjectName(QStringLiteral("seriesSummary"));
    auto* doneColumn = new QVBoxLayout(doneGroup);
    doneColumn->addWidget(seriesList_, 1);
    doneColumn->addWidget(seriesSummary_);

    auto* left = new QVBoxLayout;
    left->addWidget(profileGroup, 1);
    left->addWidget(seriesGroup);
    auto* right = new QVBoxLayout;
    right->addWidget(moduleGroup, 3);
    right->addWidget(doneGroup, 2);
    auto* columns = new QHBoxLayout(this);
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);
    resize(1000, 680);

    connect(openButton_, &QPushButton::clicked, this, &SeriesDialog::chooseProfile);
    connect(saveButton_, &QPushButton::clicked, this, &SeriesDialog::saveProfile);
    connect(saveAsButton_, &QPushButton::clicked, this, &SeriesDialog::saveProfileAs);
    connect(profileEdit_, &QPlainTextEdit::textChanged, this, &SeriesDialog::checkProfile);
    // profileReady() depends on the modified flag, and saving changes the flag without changing
    // the text, so textChanged alone would leave the buttons as they were.
    connect(profileEdit_->document(), &QTextDocument::modificationChanged, this,
            &SeriesDialog::checkProfile);
    // Both signals are needed: activation brings the keyboard, the click a single press of the
    // mouse. If both come for one action, the cursor just goes to the same line twice.
    connect(profileErrors_, &QListWidget::itemActivated, this, &SeriesDialog::jumpToError);
    connect(profileErrors_, &QListWidget::itemClicked, this, &SeriesDialog::jumpToError);
    connect(nextButton_, &QPushButton::clicked, this, &SeriesDialog::next);
    connect(applyButton_, &QPushButton::clicked, this, &SeriesDialog::apply);
    // Typed the serial from the label, Enter: the module is applied, as 应用 would.
    connect(moduleSerialBox_, &QLineEdit::returnPressed, this, &SeriesDialog::apply);
    connect(endButton_, &QPushButton::clicked, this, &SeriesDialog::end);
    connect(savePdfButton_, &QPushButton::clicked, this, &SeriesDialog::saveRecordPdf);
}

// ---- the profile ----------------------------------------------------------------------------

bool SeriesDialog::openProfile(const QString& path) {
    return loadProfile(path, false);
}

bool SeriesDialog::loadProfile(const QString& path, bool quiet) {
    // Read as kx72ctl reads it, so that a file it refuses (a FIFO, a device) is refused here
    // too; the editor gets the bytes of that one reading, never of a second open of the path.
    QByteArray bytes;
    const ProfileReading fromFile = ReadProfileFile(path, &bytes);
    if (!fromFile.errors.empty() && fromFile.errors.front().line == 0) {
        if (!quiet)
            window_.host().dialogs().MsgBox(fromFile.errors.front().message, ToolName(),
                                            Dialogs::Icon::Information);
        return false;
    }
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder.decode(bytes);
    // Set before the text goes in: setPlainText() signals textChanged, and checkProfile() reads
    // the text together with this path.
    profilePath_ = QFileInfo(path).absoluteFilePath();
    showProfilePath();
    profileEdit_->setPlainText(text);
    // Bytes that are no UTF-8 became U+FFFD in the editor: it no longer holds the file, and
    // must be saved before it is used.
    profileEdit_->document()->setModified(decoder.hasError());
    OpenSettingsStore()->setValue(kStoredProfile, profilePath_);
    // Run once more because the earlier signals came before the modified flag was settled, and
    // setModified() signals nothing when the flag stays as it was.
    checkProfile();
    return true;
}

QString SeriesDialog::dialogStart() const {
    // The profile in the editor, else the folder profiles are kept in: never the folder the
    // program happened to be started from.
    return profilePath_.isEmpty() ? ProfilesFolder() : profilePath_;
}

void SeriesDialog::showProfilePath() {
    // A long path keeps its start and its file name whole: the middle of its folders goes.
    const QFontMetrics metrics = profilePathBox_->fontMetrics();
    // A few pixels less than the box has, so that the text does not touch its edges. Before the
    // first layout this can be zero or less, and the path is then set whole until the resize
    // comes.
    const int room = profilePathBox_->contentsRect().width() - 8;
    QString shown = profilePath_;
    if (room > 0 && metrics.horizontalAdvance(profilePath_) > room) {
        const QFileInfo file(profilePath_);
        const QString name = QLatin1Char('/') + file.fileName();
        // With room for 200 pixels and a file name of 120, the folders get 80 and lose their
        // middle. With a name of 195 only 5 are left, less than "/…/" takes, so the whole path is
        // cut from the left and the end of the name stays.
        const int folderRoom = room - metrics.horizontalAdvance(name);
        shown = folderRoom > metrics.horizontalAdvance(QStringLiteral("/…/"))
                    ? metrics.elidedText(file.path(), Qt::ElideMiddle, folderRoom) + name
                    : metrics.elidedText(profilePath_, Qt::ElideLeft, room);
    }
    // The box may hold a shortened text, so the path itself is taken from profilePath_ and not
    // from here.
    profilePathBox_->setText(shown);
    profilePathBox_->setToolTip(profilePath_);
}

bool SeriesDialog::eventFilter(QObject* watched, QEvent* event) {
    // The event is only watched: it goes on to the base class, and the box still handles its own
    // resize. Setting the text does not resize the box, so this does not call itself.
    if (watched == profilePathBox_ && event->type() == QEvent::Resize)
        showProfilePath();
    return QWidget::eventFilter(watched, event);
}

void SeriesDialog::chooseProfile() {
    const QString path = chooseOpenPath(this, dialogStart());
    // The folder is remembered only for a file the operator picked and that loaded; the
    // constructor's reload of the last profile leaves it alone.
    if (!path.isEmpty() && openProfile(path))
        RememberProfilesFolder(profilePath_);
}

bool SeriesDialog::writeProfile(const QString& path) {
    // QSaveFile writes beside the target and replaces it at commit(), so a save that fails halfway
    // leaves the earlier profile whole.
    QSaveFile file(path);
    const QByteArray bytes = profileEdit_->toPlainText().toUtf8();
    // The steps run in this order and stop at the first that fails. A short write counts as a
    // failure, so a cut profile is not committed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        window_.host().dialogs().MsgBox(tr("无法保存配置 %1: %2").arg(path, file.errorString()),
                                        ToolName(), Dialogs::Icon::Information);
        return false;
    }
    profilePath_ = QFileInfo(path).absoluteFilePath();
    showProfilePath();
    RememberProfilesFolder(profilePath_);
    // Only after the commit: the clean flag is what lets profileReady() say that the editor and
    // the file agree.
    profileEdit_->document()->setModified(false);
    OpenSettingsStore()->setValue(kStoredProfile, profilePath_);
    checkProfile();
    return true;
}

void SeriesDialog::saveProfile() {
    if (profilePath_.isEmpty())
        saveProfileAs();
    else
        writeProfile(profilePath_);
}

void SeriesDialog::saveProfileAs() {
    const QString path = chooseSavePath(this, dialogStart());
    // Cancelling leaves the text, the path and the modified flag as they were.
    if (!path.isEmpty())
        writeProfile(path);
}

void SeriesDialog::checkProfile() {
    // Reads the text in the editor, not the file, and runs at each change, so reading_ goes with
    // what is on the screen. Whether that is also what the file holds is for profileReady() to
    // say.
    reading_ = ReadProfile(profileEdit_->toPlainText().toUtf8(), profilePath_);
    profileErrors_->clear();
    for (const ProfileError& e : reading_.errors) {
        auto* item = new QListWidgetItem(e.message, profileErrors_);
        item->setForeground(kBad);
        // The line travels with the entry, for jumpToError().
        item->setData(Qt::UserRole, e.line);
    }
    profileErrors_->setVisible(!reading_.errors.empty());
    updateControls();
}

void SeriesDialog::showProfileState() {
    QString text;
    // Bad until shown otherwise: just the last case, a saved profile without errors, clears it.
    bool bad = true;
    // The first case that fits is told. Errors come before the unsaved state, since saving would
    // not make a faulty profile usable.
    if (!reading_.errors.empty()) {
        text = tr("配置有 %1 处错误, 不能应用").arg(reading_.errors.size());
    } else if (profilePath_.isEmpty() && profileEdit_->document()->isEmpty()) {
        text = tr("请打开或输入配置");
    } else if (!profileReady()) {
        text = tr("配置未保存, 保存后才能应用");
    } else {
        text = profileLocked() ? tr("配置无误 (本批进行中, 结束后可修改)") : tr("配置无误");
        bad = false;
    }
    profileStatus_->setText(text);
    profileStatus_->setStyleSheet(bad ? QStringLiteral("color: #c00000") : QString());
}

bool SeriesDialog::profileReady() const {
    // The record names the file: what is applied is what the file holds.
    return reading_.profile && !profilePath_.isEmpty() && !profileEdit_->document()->isModified();
}

bool SeriesDialog::profileLocked() const {
    // One profile for a whole series: its records and its addresses belong together.
    return stage_ != Stage::Idle || (!done_.empty() && !ended_);
}

void SeriesDialog::jumpToError(QListWidgetItem* item) {
    const int line = item->data(Qt::UserRole).toInt();
    const QTextBlock block = profileEdit_->document()->findBlockByNumber(line - 1);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    profileEdit_->setTextCursor(cursor);
    profileEdit_->setFocus(Qt::OtherFocusReason);
}

// ---- the work -------------------------------------------------------------------------------

WantedSettings SeriesDialog::wantedFor(const Module& module) const {
    // The profile must have been read without errors, as it is used here unchecked. What it sets
    // is the same for each module; the address depends on the module and is added from it.
    WantedSettings wanted = ProfileWanted(*reading_.profile);
    if (module.address)
        wanted.push_back({Item::Address, Value::of(*module.address)});
    return wanted;
}

bool SeriesDialog::chooseInstrument() {
    const Profile& profile = *reading_.profile;
    // Emptied first, so that a refusal, or a profile that needs no instrument, does not leave the
    // one chosen last time.
    instrument_.reset();
    // Settings alone are not judged against a reference: no instrument to ask for.
    if (profile.instrument.isEmpty() && ProfileApplyOptions(profile).trims.empty())
        return true;
    const InstrumentChoice choice = ChooseInstrument(profile.instrument, QDate::currentDate());
    if (!choice.refusal.isEmpty()) {
        window_.host().dialogs().MsgBox(
            tr("配置的参考仪器不能使用, 未对模块做任何操作: %1").arg(choice.refusal), ToolName(),
            Dialogs::Icon::Information);
        return false;
    }
    instrument_ = choice.instrument;
    return true;
}

void SeriesDialog::next() {
    // Previewed is allowed too: the module shown is then put aside unapplied and another one read.
    if (!profileReady() || (stage_ != Stage::Idle && stage_ != Stage::Previewed))
        return;
    // Refused before a module is even read: none of the series could be trimmed.
    if (!chooseInstrument())
        return;
    // From Previewed the port is still held and is used again; from Idle it has to be asked for,
    // since it was given back after the last module.
    if (!link_) {
        commission::ModuleLink* link = window_.toolPort().acquire(ToolName(), this);
        if (!link)
            return;  // the message box said why
        link_ = link;
    }
    // Only here, with the port in hand, is the old list dropped. A refusal above leaves the ended
    // series on view.
    if (ended_) {
        // A new series after the one that was ended.
        done_.clear();
        ended_ = false;
        showList();
    }
    // A stop asked for earlier must not end the reading that starts now.
    stopAsked_ = false;
    module_.reset();
    // The stage changes before the work starts, so the buttons are already off when the coroutine
    // first waits and a second press cannot start another.
    setStage(Stage::Reading);
    setStatus(tr("正在读取…"), false);
    run(readModule());
}

Work<> SeriesDialog::readModule() {
    std::optional<RequestEnd> worst;
    const std::vector<Item> all(kAllItems.begin(), kAllItems.end());
    const Snapshot found = co_await ReadItems(*link_, all, &worst);
    // Checked after each wait in here: while the coroutine slept, the operator may have ended the
    // series, closed the window or had the port taken back.
    if (!link_ || stopAsked_) {
        dropModule(tr("已中止, 未应用"));
        co_return;
    }
    // A module that gives no answer cannot be previewed. Other bad ends go on to the table, where
    // the item concerned says what is wrong with it.
    if (worst == RequestEnd::NoAnswer) {
        dropModule(tr("模块无应答 (COM%1, %2 bit/s): 请检查接线和波特率")
                       .arg(link_->comm().CurPort())
                       .arg(link_->comm().Baudrate()));
        co_return;
    }

    Module module;
    module.found = found;
    const Profile& profile = *reading_.profile;
    QString chose;
    // Points into done_ and is still used after the question below. That holds because done_ is
    // not changed in stage Reading: next() and apply() turn back, and end() only sets its flags.
    const Done* last = done_.empty() ? nullptr : &done_.back();
    // Asked only when the last module's settings were read back at the end and each one is the
    // same now. Otherwise it is taken as a new module without a question.
    if (last && last->result.leftRead && SameSettings(found, last->result.asLeft)) {
        // It holds what the last module was left with: put on again, or one just like it?
        module.again = co_await Asked(window_.host().dialogs(), tr("是同一台模块吗?"), ToolName());
        if (!link_ || stopAsked_) {
            dropModule(tr("已中止, 未应用"));
            co_return;
        }
        chose = module.again ? tr("按同一台模块再次调试, 地址不变") : tr("按新模块调试");
    }
    // The same module keeps its number and its address, so working on it twice does not use up an
    // address of the series.
    if (module.again) {
        module.n = last->n;
        module.address = last->address;
    } else {
        // A module done again replaces its row, so the size counts modules and not attempts: 1, 2
        // and 2 again leave two rows, and the next one is number 3.
        module.n = static_cast<int>(done_.size()) + 1;
        // The first module takes up from the records of this profile, as kx72ctl does; the
        // next ones count from the module before.
        module.address =
            last ? AddressAfter(last->result, last->address, profile.addressStep.value_or(0))
                 : NextStationAddress(profile, DefaultRecordFile());
    }
    // A repeated module takes the tag it was filed under, which the operator may have typed over
    // the template's.
    moduleTagBox_->setText(
        module.again ? last->tag : SeriesTag(tagTemplateBox_->text(), module.n, module.address));
    // Each module's own label: a new one starts empty, the same one again keeps its serial.
    moduleSerialBox_->setText(module.again ? last->serial : QString());
    // Stored before showModule() is called: without a result, that takes the values found from
    // module_.
    module_ = module;
    moduleTitle_->setText((module.address
                               ? tr("第 %1 台, 地址 %2").arg(module.n).arg(*module.address)
                               : tr("第 %1 台").arg(module.n)) +
                          (module.again ? tr(" (再次)") : QString()));
    showModule(wantedFor(module), ProfileApplyOptions(profile), nullptr);
    // The reading ends here but the port stays held, so that apply() works on the link the preview
    // was read from.
    setStage(Stage::Previewed);
    setStatus(
        chose.isEmpty() ? tr("请核对后按 \"应用\"") : tr("%1; 请核对后按 \"应用\"").arg(chose),
        false);
}

void SeriesDialog::apply() {
    // Also reached by Enter in the serial box, so the stage is tested here and not left to the
    // button. The checks below come before the stage changes: a refusal leaves the preview
    // standing, and the operator can try again.
    if (stage_ != Stage::Previewed || !link_ || !module_ || !reading_.profile)
        return;
    // Again: the register may have changed, or the day, since the module was read.
    if (!chooseInstrument())
        return;
    // Nothing is written to a module whose record could not be filed.
    if (const QString why = CheckRecordCanBeFiled(DefaultRecordFile()); !why.isEmpty()) {
        window_.host().dialogs().MsgBox(tr("记录无法保存, 未对模块做任何操作: %1").arg(why),
                                        ToolName(), Dialogs::Icon::Information);
        return;
    }
    setStage(Stage::Applying);
    // A profile with trims has a message of its own, as the work then includes calibrating and
    // asks for patience.
    setStatus(ProfileApplyOptions(*reading_.profile).trims.empty() ? tr("正在应用…")
                                                                   : tr("正在应用并校准, 请稍候…"),
              false);
    run(applyModule());
}

Work<> SeriesDialog::applyModule() {
    // Copies taken before the wait, so that the record describes what was applied whatever becomes
    // of the members in the meantime.
    const Module module = *module_;
    const Profile profile = *reading_.profile;
    const WantedSettings wanted = wantedFor(module);
    ApplyOptions options = ProfileApplyOptions(profile);
    // The instrument goes into the options for the trim and, below, into the record: both name the
    // one chosen in apply().
    options.trim.instrument = instrument_;
    ModuleRecord record;
    // The time at which the work begins, not the one at which the record is filed.
    record.time = QDateTime::currentDateTime();
    record.operatorName = operatorBox_->text().trimmed();
    record.tag = moduleTagBox_->text().trimmed();
    record.serial = moduleSerialBox_->text().trimmed();
    record.port = window_.toolPort().portName();
    record.device = window_.toolPort().deviceName();
    record.profile = profile;
    record.instrument = instrument_;
    const ApplyResult result = co_await Apply(*link_, wanted, options);

    // stopAsked_ is read after the wait, so a stop that came during the work gets into the record
    // as an interruption.
    TakeResult(record, result, stopAsked_, options);
    // Filed whatever the outcome: a module that failed or was interrupted may already have been
    // written to, and its record says how it was left.
    const RecordWritten written = WriteRecord(record, DefaultRecordFile());
    // An unwritten record passes an empty path, which gives neither a PDF nor an error, so that
    // one failure is not told twice.
    const RecordPdfBeside pdf = WritePdfBesideRecord(written.ok ? written.jsonPath : QString());

    showModule(wanted, options, &result);
    const Done done{module.n, record.tag, record.serial,     module.address,
                    result,   written,    record.interrupted};
    // Replacing the row keeps one entry for each module, on which the numbering in readModule()
    // rests.
    if (module.again && !done_.empty())
        done_.back() = done;  // the same module: its row shows its latest work
    else
        done_.push_back(done);
    module_.reset();
    // Given back before any message below, so the port is not held while the operator reads.
    // next() borrows it again for the next module.
    releasePort();
    setStage(Stage::Idle);
    showList();

    QString status = record.passed ? tr("合格") : tr("不合格");
    if (record.interrupted)
        status += tr(" (已中断)");
    // Told only when the module now talks at another rate than the main window shows, as the
    // window would not reach it with its present setting.
    if (result.baudNow && result.baudNow != window_.shownRate())
        status += tr(", 模块现为 %1 bit/s").arg(*result.baudNow);
    if (written.ok)
        status += tr(", 记录: %1").arg(QFileInfo(written.jsonPath).fileName());
    else
        status += tr(", 记录未写入: %1").arg(written.failureText());
    if (!pdf.path.isEmpty())
        status += tr(", PDF: %1").arg(QFileInfo(pdf.path).fileName());
    if (!pdf.error.isEmpty())
        status += QStringLiteral(", ") + pdf.error;
    // Red for any of the three: a module that passed but whose record or PDF is missing still
    // needs attention.
    setStatus(status, !record.passed || !written.ok || !pdf.error.isEmpty());
    // One box at most: the lost record goes before the PDF, and the status line has the rest.
    if (!written.ok)
        window_.host().dialogs().Tell(tr("记录未写入: %1").arg(written.failureText()), ToolName(),
                                      Dialogs::Icon::Information);
    else if (!pdf.error.isEmpty())
        window_.host().dialogs().Tell(pdf.error, ToolName(), Dialogs::Icon::Information);
    // Comes last because it may close the dialog.
    afterWork();
}

void SeriesDialog::end() {
    // What ending means depends on the stage. Work under way is only asked to stop, a preview is
    // dropped at once, and only in Idle is the series marked as ended; the first two come back
    // here through afterWork().
    switch (stage_) {
        case Stage::Reading:
        case Stage::Applying:
            // The request that is out ends, the rest is not sent; the record says interrupted.
            stopAsked_ = true;
            // Remembered because the coroutine still has to finish; afterWork() calls end() again
            // once the stage is Idle.
            endAfterWork_ = true;
            if (link_)
                link_->interrupt();
            return;
        case Stage::Previewed:
            // Set before dropModule(), which runs afterWork() and with it the Idle part below
            // before it returns.
            endAfterWork_ = true;
            dropModule(tr("已结束, 未应用"));
            return;
        case Stage::Idle:
            break;
    }
    // Cleared here, so that the next module's afterWork() does not end its series too. The rows of
    // done_ stay on view until next() begins a new series.
    endAfterWork_ = false;
    ended_ = true;
    showList();
    updateControls();
}

void SeriesDialog::onStopRequested() {
    // Only when this tool holds the port: the signal is the port's, for whichever tool has it.
    if (!link_)
        return;
    stopAsked_ = true;
    // In a preview no coroutine is running that would notice the flag, so the module is dropped
    // and the port given back right here.
    if (stage_ == Stage::Previewed)
        dropModule(tr("主窗口收回了串口, 未应用"));
    // Reading or applying: the link is interrupted, the work ends and gives the port back.
}

// The way out for a module that was read, or was being read, and is not applied: no record is
// filed and done_ stays as it is. afterWork() comes last, after the stage is Idle, since end() and
// close() act by the stage.
void SeriesDialog::dropModule(const QString& why) {
    module_.reset();
    moduleTitle_->setText(tr("请接上模块, 按 \"下一台\""));
    moduleSerialBox_->clear();
    moduleTable_->setRowCount(0);
    releasePort();
    setStage(Stage::Idle);
    setStatus(why, true);
    afterWork();
}

void SeriesDialog::afterWork() {
    // The stop was meant for the work just finished. Ending comes before closing, so when both
    // were asked for, the series is marked ended and then the window goes.
    stopAsked_ = false;
    if (endAfterWork_)
        end();
    if (closeAfterWork_) {
        // Cleared before close(), as closeEvent() runs inside that call and must find nothing left
        // to put off.
        closeAfterWork_ = false;
        close();
    }
}

void SeriesDialog::releasePort() {
    if (!link_)
        return;
    // Emptied before release(), so that anything run from that call, onStopRequested() included,
    // already finds the port given up. Calling this twice does nothing more.
    link_ = nullptr;
    window_.toolPort().release();
}

void SeriesDialog::closeEvent(QCloseEvent* event) {
    // Stored at each attempt to close, also when the closing is put off below.
    const auto store = OpenSettingsStore();
    store->setValue(kStoredOperator, operatorBox_->text());
    store->setValue(kStoredTagTemplate, tagTemplateBox_->text());
    // The coroutine still needs the dialog and its link, so the event is refused. afterWork()
    // closes the window once the work is done; for a module being applied that is after its record
    // was dealt with.
    if (stage_ == Stage::Reading || stage_ == Stage::Applying) {
        // The work on the stack ends first; the dialog closes once it has filed its record.
        stopAsked_ = true;
        closeAfterWork_ = true;
        if (link_)
            link_->interrupt();
        event->ignore();
        return;
    }
    // Nothing is running in a preview, so the port can go back at once and the window closes now.
    if (stage_ == Stage::Previewed)
        dropModule(tr("窗口已关闭, 未应用"));
    event->accept();
}

// ---- what the dialog shows ------------------------------------------------------------------

void SeriesDialog::setStage(Stage stage) {
    // Changes of stage go through here, so that the controls follow each one.
    stage_ = stage;
    updateControls();
}

// Works everything out anew from stage_, done_, ended_ and the state of the profile, so it can be
// called after any change and as often as needed. It also runs on each key typed into the profile,
// which is why the focus stays put while the editor has it.
void SeriesDialog::updateControls() {
    const bool idle = stage_ == Stage::Idle;
    const bool locked = profileLocked();
    showProfileState();
    profileEdit_->setReadOnly(locked);
    openButton_->setEnabled(!locked);
    saveButton_->setEnabled(!locked);
    saveAsButton_->setEnabled(!locked);
    tagTemplateBox_->setEnabled(idle);
    operatorBox_->setEnabled(idle);
    moduleTagBox_->setEnabled(stage_ == Stage::Previewed);
    moduleSerialBox_->setEnabled(stage_ == Stage::Previewed);
    nextButton_->setEnabled((idle || stage_ == Stage::Previewed) && profileReady());
    applyButton_->setEnabled(stage_ == Stage::Previewed && profileReady());
    // With two modules done and none in work it is on, as the series is still open; after end() it
    // is off until next() begins another.
    endButton_->setEnabled(!idle || (!done_.empty() && !ended_));
    // Not while a module is worked on: the file dialog would wait inside the work.
    const bool filed =
        std::any_of(done_.begin(), done_.end(), [](const Done& d) { return d.record.ok; });
    savePdfButton_->setEnabled((idle || stage_ == Stage::Previewed) && filed);
    // The next step has the focus, so that the series goes on from the keyboard: 下一台 when
    // idle, once a module is shown the serial from its label, where Enter applies.
    if (stage_ == Stage::Previewed && applyButton_->isEnabled())
        moduleSerialBox_->setFocus();
    else if (idle && nextButton_->isEnabled() && !profileEdit_->hasFocus())
        nextButton_->setFocus();
}

const SeriesDialog::Done* SeriesDialog::pdfModule() const {
    const QList<QTableWidgetItem*> chosen = seriesList_->selectedItems();
    if (!chosen.isEmpty()) {
        // Row i of the list is done_[i], as showList() fills it; the two must stay in the same
        // order. The bound is tested before the row is used as an index.
        const std::size_t row = static_cast<std::size_t>(chosen.front()->row());
        if (row < done_.size())
            return &done_[row];
    }
    return done_.empty() ? nullptr : &done_.back();
}

void SeriesDialog::saveRecordPdf() {
    const Done* done = pdfModule();
    if (!done || (stage_ != Stage::Idle && stage_ != Stage::Previewed))
        return;
    // The button is on as soon as one module of the list has a record, so the row chosen may be
    // one without.
    if (!done->record.ok) {
        window_.host().dialogs().MsgBox(tr("第 %1 台的记录未写入, 没有可存的 PDF").arg(done->n),
                                        ToolName(), Dialogs::Icon::Information);
        return;
    }
    const int n = done->n;
    const QString json = done->record.jsonPath;  // the list may change while the dialog asks
    const QString pdf = SaveRecordPdfAs(window_.host().dialogs(), json, ToolName());
    // An empty path means that the operator cancelled or has already been told of the failure, so
    // the status stays as it was.
    if (!pdf.isEmpty())
        setStatus(tr("第 %1 台的 PDF 已保存: %2").arg(n).arg(pdf), false);
}

void SeriesDialog::setStatus(const QString& text, bool bad) {
    moduleStatus_->setText(text);
    moduleStatus_->setStyleSheet(bad ? QStringLiteral("color: #c00000") : QString());
}

// Fills the table twice for a module: without a result as the preview, which needs module_, and
// with one after the work, when the values found come from the result and module_ is not touched.
void SeriesDialog::showModule(const WantedSettings& wanted, const ApplyOptions& options,
                              const ApplyResult* result) {
    const auto wantedOf = [&](Item item) {
        const auto w = std::find_if(wanted.begin(), wanted.end(),
                                    [item](const auto& p) { return p.first == item; });
        // An item nobody set gives a value of kind None, which ChangeText() shows as unchanged.
        return w == wanted.end() ? Value::none() : w->second;
    };
    const std::vector<Item>& items = TableItems();
    // One row for each setting and reading, then one for each trim asked for; the two loops below
    // fill exactly these.
    moduleTable_->setRowCount(static_cast<int>(items.size() + options.trims.size()));
    int row = 0;
    for (Item item : items) {
        const Snapshot& found = result ? result->asFound : module_->found;
        const QString change = IsReading(item) ? Shown(item, found[item])
                                               : ChangeText(item, found[item], wantedOf(item));
        QString left, outcome;
        std::optional<QColor> color;
        if (result) {
            const auto s = std::find_if(result->settings.begin(), result->settings.end(),
                                        [item](const SettingResult& r) { return r.item == item; });
            // The value noted with the setting goes before the final reading. Without such a note
            // the final reading is shown if there was one, and otherwise the cell stays empty.
            left = result->leftRead || s != result->settings.end()
                       ? Shown(item, s != result->settings.end() ? s->left : result->asLeft[item])
                       : QString();
            // The setting's own result decides first. Only items without one are judged by what
            // was read at the end: a sensor fault for a reading, then anything that could not be
            // read.
            if (s != result->settings.end()) {
                outcome = OutcomeText(*s);
                if (!s->passed())
                    color = kBad;
            } else if (IsReading(item) && result->asLeft[item].kind == Value::Kind::Fault) {
                outcome = tr("故障 (传感器)");
                color = kBad;
            } else if (result->asLeft[item].unread()) {
                // Left so, it fails the module as a failed setting does.
                outcome = result->asLeft[item].kind == Value::Kind::Invalid ? tr("值无效")
                                                                            : tr("未能读出");
                color = kBad;
            }
        }
        SetRow(moduleTable_, row++, {ItemCaption(item), change, left, outcome}, color);
    }
    for (std::size_t i = 0; i < options.trims.size(); ++i) {
        const auto& [channel, reference] = options.trims[i];
        const QString caption = channel == Item::Ch2 ? tr("通道2 校准") : tr("通道1 校准");
        QString left, outcome;
        std::optional<QColor> color;
        // There may be fewer results than trims asked for; the rows left over keep their reference
        // and stay blank in the last two columns.
        if (result && i < result->trims.size()) {
            const TrimResult& t = result->trims[i];
            left = t.offsetNew.known()
                       ? tr("偏移 %1").arg(ValueText(OffsetOf(channel), t.offsetNew))
                       : QString();
            outcome = TrimText(t);
            if (!t.passed())
                color = kBad;
        }
        SetRow(moduleTable_, row++,
               {caption, tr("参考 %1").arg(DegreesText(reference)), left, outcome}, color);
    }
    // The reasons may be long: the last column takes the rest, and a cell's tooltip has it all.
    for (int column = 0; column < 3; ++column) moduleTable_->resizeColumnToContents(column);
}

void SeriesDialog::showList() {
    // The list is built anew from done_ each time, so a replaced entry needs no special care.
    seriesList_->setRowCount(static_cast<int>(done_.size()));
    int passed = 0;
    for (std::size_t i = 0; i < done_.size(); ++i) {
        const Done& d = done_[i];
        const bool pass = d.result.passed();
        // A bool adds 0 or 1.
        passed += pass;
        // The address the module was left with, not the one wanted; a dash when it could not be
        // read.
        const Value address = d.result.asLeft[Item::Address];
        QString verdict = pass ? tr("合格") : tr("不合格");
        if (d.interrupted)
            verdict += tr(" (中断)");
        const QString file = d.record.ok ? QFileInfo(d.record.jsonPath).fileName()
                                         : tr("未写入: %1").arg(d.record.error);
        const int row = static_cast<int>(i);
        SetRow(seriesList_, row,
               {QString::number(d.n), d.tag,
                address.known() ? ValueText(Item::Address, address) : QStringLiteral("—"), verdict,
                file},
               pass && d.record.ok ? kGood : kBad);
        // Set after SetRow(), which makes the cell and gives it its own text as tooltip. The cell
        // shows only the file name, the tooltip the full path or the reason.
        seriesList_->item(row, 4)->setToolTip(d.record.ok ? d.record.jsonPath : d.record.error);
    }
    for (int column = 0; column < 4; ++column) seriesList_->resizeColumnToContents(column);
    // Counts by the modules' results alone. Of three modules, two passed and one of these has no
    // record: the summary says 2 passed and 1 failed, while just one row is green, since green
    // asks for the record too.
    QString summary = done_.empty() ? QString()
                                    : tr("本批 %1 台: 合格 %2, 不合格 %3")
                                          .arg(done_.size())
                                          .arg(passed)
                                          .arg(static_cast<int>(done_.size()) - passed);
    // A series can be ended with no module done; the sentence then stands alone instead of
    // following a count.
    if (ended_)
        summary += done_.empty() ? tr("本批已结束") : tr(" (已结束)");
    seriesSummary_->setText(summary);
}

}  // namespace kx72
