#include "QtHost.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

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
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }
    bool Ask(const QString& text, const QString& title) override {
        QMessageBox box;
        box.setText(text);
        box.setWindowTitle(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
        box.setIcon(QMessageBox::Question);
        QPushButton* yes =
            box.addButton(QCoreApplication::translate("kx72::QtHost", "是"), QMessageBox::YesRole);
        QPushButton* no =
            box.addButton(QCoreApplication::translate("kx72::QtHost", "否"), QMessageBox::NoRole);
        // The safe answer is the one Enter and Escape give.
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        return box.clickedButton() == yes;
    }
    void Tell(const QString& text, const QString& title, Icon icon) override {
        auto* box = new QMessageBox;
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setText(text);
        box->setWindowTitle(title.isEmpty() ? QGuiApplication::applicationDisplayName() : title);
        box->setIcon(icon == Icon::Information ? QMessageBox::Information : QMessageBox::NoIcon);
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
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
};

}  // namespace

struct QtHost::Impl {
    QtRuntime runtime;
    QtDialogs dialogs;
    QtShell shell;
};

QtHost::QtHost() : d(std::make_unique<Impl>()) {}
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
