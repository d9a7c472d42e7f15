// The monitor: entries, their times, and the context menu that saves and copies them.

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSettings>
#include <QTextCursor>

#include "Host.h"
#include "MakerInfo.h"
#include "Settings.h"
#include "frmMain.h"

namespace kx72 {

namespace {
const QString kConfigMonitorTime = QStringLiteral("Config/MonitorTime");
constexpr char kCrLf[] = "\r\n";
}  // namespace

void frmMain::buildMonitorMenu() {
    clockAt_ = QDateTime::currentDateTime();
    clockTick_ = host_.ticks().GetTickCount();

    actMonitorTime = new QAction(tr("显示时间"), this);
    actMonitorTime->setObjectName(QStringLiteral("actMonitorTime"));
    actMonitorTime->setCheckable(true);
    actMonitorSave = new QAction(tr("保存…"), this);
    actMonitorSave->setObjectName(QStringLiteral("actMonitorSave"));
    actMonitorCopyAll = new QAction(tr("复制全部"), this);
    actMonitorCopyAll->setObjectName(QStringLiteral("actMonitorCopyAll"));
    connect(actMonitorTime, &QAction::toggled, this, &frmMain::SetMonitorTimeShown);
    connect(actMonitorSave, &QAction::triggered, this, &frmMain::SaveMonitor);
    connect(actMonitorCopyAll, &QAction::triggered, this, &frmMain::CopyMonitor);

    // Only "true" turns it on: anything else in the file leaves the monitor as it was.
    const bool shown = OpenSettingsStore()->value(kConfigMonitorTime).toString().trimmed() ==
                       QLatin1String("true");
    monitorTime_ = shown;
    actMonitorTime->setChecked(shown);

    // The text box's own menu, extended; the key that opens a menu reaches the box itself, a
    // right click its viewport.
    txtMonitor->installEventFilter(this);
    txtMonitor->viewport()->installEventFilter(this);
}

QMenu* frmMain::CreateMonitorMenu() {
    QMenu* menu = txtMonitor->createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(actMonitorTime);
    menu->addAction(actMonitorSave);
    menu->addAction(actMonitorCopyAll);
    return menu;
}

void frmMain::SetMonitorTimeShown(bool shown) {
    if (actMonitorTime->isChecked() != shown)
        actMonitorTime->setChecked(shown);  // comes back here through toggled
    if (monitorTime_ == shown)
        return;
    monitorTime_ = shown;
    const auto store = OpenSettingsStore();
    store->setValue(kConfigMonitorTime, shown ? QStringLiteral("true") : QStringLiteral("false"));
    store->sync();
}

void frmMain::SaveMonitor() {
    const QString suggested = QDir::home().filePath(
        QStringLiteral("kx72-monitor-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString path = host_.dialogs().SaveFileName(tr("保存监视窗口"), suggested,
                                                      tr("文本文件 (*.txt);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    // Written beside the target and then put in its place: a failure leaves an old file whole.
    QSaveFile file(path);
    QString error;
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
    } else {
        const QByteArray bytes = MonitorText().toUtf8();
        if (file.write(bytes) != bytes.size() || !file.commit())
            error = file.errorString();
    }
    if (!error.isEmpty()) {
        host_.dialogs().MsgBox(tr("保存失败: %1\r\n%2").arg(QDir::toNativeSeparators(path), error),
                               ApplicationTitle(), Dialogs::Icon::Information);
    }
}

void frmMain::CopyMonitor() {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(txtMonitor->toPlainText());
}

void frmMain::AppendMonitor(const QString& text) {
    AppendEntry(text, host_.ticks().GetTickCount(), false);
}

void frmMain::AppendFrame(const QString& text, std::uint32_t tick) {
    AppendEntry(text, tick, true);
}

void frmMain::AppendEntry(const QString& text, std::uint32_t tick, bool frame) {
    QString stamp;
    if (monitorTime_) {
        // Signed: a tick a little before the anchor (a reply stamped before the window's
        // clock was read) still gives the right time.
        const auto sinceAnchor = static_cast<std::int32_t>(tick - clockTick_);
        stamp = clockAt_.addMSecs(sinceAnchor).toString(QStringLiteral("HH:mm:ss.zzz "));
        if (lastFrameKnown_) {
            const auto since = static_cast<std::int32_t>(tick - lastFrameTick_);
            stamp += QStringLiteral("(+%1 ms) ").arg(since);
        }
    }
    if (frame) {
        lastFrameKnown_ = true;
        lastFrameTick_ = tick;
    }
    // The document keeps a CR LF as one paragraph break, so each appended line is one block
    // and toPlainText() shows it ended by "\n"; MonitorText() writes the breaks back as CR LF.
    // Appending through a cursor at the end never copies the text already there.
    QTextCursor end(txtMonitor->document());
    end.movePosition(QTextCursor::End);
    end.insertText(stamp.isEmpty() ? text + QString::fromLatin1(kCrLf)
                                   : stamp + text + QString::fromLatin1(kCrLf));
    // The insertion point goes to the end, which brings the last line into view.
    txtMonitor->moveCursor(QTextCursor::End);
    txtMonitor->ensureCursorVisible();
}

QString frmMain::MonitorText() const {
    QString text = txtMonitor->toPlainText();
    text.replace(QChar('\n'), QString::fromLatin1(kCrLf));
    return text;
}

}  // namespace kx72
