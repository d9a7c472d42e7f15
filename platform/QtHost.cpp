/*
 * Puts Qt behind the host's message boxes, save dialog and shell, and passes timers, ticks and
 * events on to a QtRuntime. Some boxes wait in their own event loop and return the answer; others
 * are shown while the caller goes on, and delete themselves when closed. Opening a folder works
 * the same way, with a process that reports its outcome later. The dialogs and shell handed out
 * live inside the host, so references to them end with it.
 */
#include "QtHost.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <memory>

#include "QtRuntime.h"

namespace kx72 {
namespace {

class QtDialogs : public Dialogs {
public:
    void MsgBox(const QString& text, const QString& title, Icon icon) override {
        QMessageBox box;
        box.setText(text);
        box.setWindowTitle(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
        box.setIcon(icon == Icon::Information ? QMessageBox::Information : QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        // A path or a reason in it can be copied.
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        box.setWindowModality(Qt::ApplicationModal);
        // exec() runs a nested event loop, so timers and other events are still handled while the
        // caller waits here.
        box.exec();
    }
    bool Ask(const QString& text, const QString& title) override {
        return Question(text, title, false);
    }
    bool AskYesFirst(const QString& text, const QString& title) override {
        return Question(text, title, true);
    }
    // Shared by both waiting questions, which differ only in the button that Enter presses.
    static bool Question(const QString& text, const QString& title, bool yesFirst) {
        QMessageBox box;
        box.setText(text);
        box.setWindowTitle(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
        box.setIcon(QMessageBox::Question);
        QPushButton* yes =
            box.addButton(QCoreApplication::translate("kx72::QtHost", "是"), QMessageBox::YesRole);
        QPushButton* no =
            box.addButton(QCoreApplication::translate("kx72::QtHost", "否"), QMessageBox::NoRole);
        // Enter gives the default; Escape and the close box always give the safe "否".
        box.setDefaultButton(yesFirst ? yes : no);
        box.setEscapeButton(no);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        // Escape and the close box count as a click on the escape button, so they compare unequal
        // to yes and give false.
        return box.clickedButton() == yes;
    }
    void Tell(const QString& text, const QString& title, Icon icon) override {
        // The box must outlive this call, so it is made on the heap and WA_DeleteOnClose frees it
        // once the operator closes it.
        auto* box = new QMessageBox;
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setText(text);
        box->setWindowTitle(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
        box->setIcon(icon == Icon::Information ? QMessageBox::Information : QMessageBox::NoIcon);
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
    void AskThen(const QString& text, const QString& title,
                 std::function<void(bool)> answered) override {
        auto* box = new QMessageBox;
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setText(text);
        box->setWindowTitle(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
        box->setIcon(QMessageBox::Question);
        QPushButton* yes =
            box->addButton(QCoreApplication::translate("kx72::QtHost", "是"), QMessageBox::YesRole);
        QPushButton* no =
            box->addButton(QCoreApplication::translate("kx72::QtHost", "否"), QMessageBox::NoRole);
        box->setDefaultButton(no);
        box->setEscapeButton(no);
        box->setWindowModality(Qt::ApplicationModal);
        // The box is also the connection's context, so the handler goes when the box does. It is
        // still alive while finished is being handled, which lets the handler ask which button was
        // clicked; closing without a choice reports false.
        QObject::connect(box, &QMessageBox::finished, box,
                         [box, yes, answered = std::move(answered)](int) {
                             answered(box->clickedButton() == yes);
                         });
        box->show();
    }
    QString SaveFileName(const QString& title, const QString& suggested,
                         const QString& filter) override {
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, suggested, filter);
    }
};

class QtShell : public Shell {
public:
    // The show command is a window-placement hint that has no meaning for a desktop URL
    // handler here; the outcome is not reported.
    void Open(const QString& target, const QString& workingDirectory,
              int /*showCommand*/) override {
        const QString dir = workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory;
        const QUrl url = QUrl::fromUserInput(target.trimmed(), dir, QUrl::AssumeLocalFile);
        if (url.isValid())
            QDesktopServices::openUrl(url);
    }
    // xdg-open's exit status says whether a file manager took the folder (QDesktopServices
    // tells only whether the opener started).
    void OpenFolder(const QString& folder, std::function<void(const QString&)> done) override {
#ifdef Q_OS_UNIX
        // start() does not wait for the program, so the process object lives on the heap and is
        // freed by whichever handler sees its end.
        auto* opener = new QProcess;
        opener->setProgram(QStringLiteral("xdg-open"));
        // The folder goes as one argument without a command shell, so spaces in it need no
        // quoting.
        opener->setArguments({folder});
        opener->setStandardOutputFile(QProcess::nullDevice());
        opener->setStandardErrorFile(QProcess::nullDevice());
        // Both handlers hold copies of tell, and the shared flag makes those copies act as one:
        // done hears at most one outcome.
        const auto told = std::make_shared<bool>(false);
        const auto tell = [done, told](const QString& failure) {
            if (*told)
                return;
            *told = true;
            if (done)
                done(failure);
        };
        QObject::connect(
            opener, &QProcess::errorOccurred, opener, [opener, tell](QProcess::ProcessError error) {
                // Only a failed start is handled here, because finished never follows it. After a
                // crash finished does come, and that handler reports and cleans up.
                if (error != QProcess::FailedToStart)
                    return;
                tell(QCoreApplication::translate(
                    "kx72::QtHost", "没有打开文件夹的程序 (xdg-open, 来自 xdg-utils)"));
                // The process is still emitting this signal, so its deletion is left to the event
                // loop.
                opener->deleteLater();
            });
        QObject::connect(
            opener, &QProcess::finished, opener,
            [opener, tell](int code, QProcess::ExitStatus status) {
                // An empty text means success. The exit code counts only after a normal exit, so a
                // crash takes the other branch whatever the code; a normal exit with 3 puts 3 in
                // the message.
                if (status == QProcess::NormalExit && code == 0)
                    tell(QString());
                else
                    tell(QCoreApplication::translate("kx72::QtHost",
                                                     "打开文件夹的程序 xdg-open 以状态 %1 结束")
                             .arg(code));
                opener->deleteLater();
            });
        // Started only after both handlers are connected, so that an early failure is not missed.
        opener->start();
#else
        Shell::OpenFolder(folder, std::move(done));
#endif
    }
};

}  // namespace

// Members are destroyed in reverse order, so the runtime goes last, after the shell and the
// dialogs.
struct QtHost::Impl {
    QtRuntime runtime;
    QtDialogs dialogs;
    QtShell shell;
};

QtHost::QtHost() : d(std::make_unique<Impl>()) {}
// Defined here because destroying the Impl needs its complete type, which only this file has.
QtHost::~QtHost() = default;

std::unique_ptr<Timer> QtHost::createTimer() {
    return d->runtime.createTimer();
}
TickCounter& QtHost::ticks() {
    return d->runtime.ticks();
}
EventPump& QtHost::events() {
    return d->runtime.events();
}
Dialogs& QtHost::dialogs() {
    return d->dialogs;
}
Shell& QtHost::shell() {
    return d->shell;
}

}  // namespace kx72
