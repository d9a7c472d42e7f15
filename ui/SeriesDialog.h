#pragma once
// "批量调试": one profile applied to a series of modules connected one at a time, with the
// mouse. "下一台" takes the port, reads the module as found and shows what the profile will
// change; "应用" applies it, each write read back, shows the module as left, files its record
// and gives the port back. The station address counts up from module to module when the
// profile says so. The port is held only while a module is being worked on: between modules
// the main window and the other tools have it.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "Commissioning.h"
#include "Instruments.h"
#include "Profile.h"
#include "Record.h"
#include "Work.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kx72 {

class PortLender;

namespace commission {
class ModuleLink;
}

class SeriesDialog : public QWidget {
    Q_OBJECT
public:
    explicit SeriesDialog(PortLender& window);
    ~SeriesDialog() override;

    // The file choosers of "打开…" and "另存为…": a path, or "" when the operator cancelled.
    // Tests put their own in.
    std::function<QString(QWidget*parent, const QString&start)> chooseOpenPath, chooseSavePath;

    // A profile file into the editor; false, told in a message box, when it cannot be read.
    bool openProfile(const QString& path);

    // The buttons' work.
    void next();
    void apply();
    void end();
    // "保存 PDF…": the PDF of the record of the module chosen in the list of those done, or
    // else of the last one, where the operator chooses.
    void saveRecordPdf();

    // Idle: no module in work, the port is the window's. Reading: "下一台" reads a module.
    // Previewed: a module as found is shown, the port held. Applying: "应用" is at work.
    enum class Stage { Idle, Reading, Previewed, Applying };
    Stage stage() const { return stage_; }
    // The work of "下一台" or "应用" goes on in the event loop after the click.
    bool working() const { return work_.running(); }

    // The profile in the editor ("" when it was never saved).
    const QString& profilePath() const { return profilePath_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The module in work.
    struct Module {
        int n = 0;
        std::optional<int> address;  // the address it is given
        bool again = false;          // the last module once more
        commission::Snapshot found;
    };
    // A module done in this series.
    struct Done {
        int n = 0;
        QString tag;
        QString serial;
        std::optional<int> address;
        commission::ApplyResult result;
        commission::RecordWritten record;
        bool interrupted = false;
    };

    void buildControls();
    bool loadProfile(const QString& path, bool quiet);
    void checkProfile();
    bool profileReady() const;
    // Errors, not saved, or ready (and kept as it is while a series runs).
    void showProfileState();
    bool profileLocked() const;
    void chooseProfile();
    void saveProfile();
    void saveProfileAs();
    bool writeProfile(const QString& path);
    void jumpToError(QListWidgetItem* item);

    void onStopRequested();
    // The module in work is let go without being applied.
    void dropModule(const QString& why);
    void releasePort();
    void afterWork();
    // Where the open and save dialogs start.
    QString dialogStart() const;
    // The profile's path in its box, elided in the middle when it is longer than the box.
    void showProfilePath();
    // The buttons' work runs in the window's event loop, never below a click handler.
    void run(Work<> work);
    Work<> readModule();
    Work<> applyModule();
    void setStage(Stage stage);
    void updateControls();
    void setStatus(const QString& text, bool bad);

    void showModule(const commission::WantedSettings& wanted,
                    const commission::ApplyOptions& options, const commission::ApplyResult* result);
    void showList();
    // The module whose record "保存 PDF…" puts on paper; nullptr when none is done.
    const Done* pdfModule() const;
    commission::WantedSettings wantedFor(const Module& module) const;
    // The instrument the profile names for its trims; false, told in a message box, when it
    // may not be used (unknown, expired, or none where one is required).
    bool chooseInstrument();

    PortLender& window_;
    QPointer<commission::ModuleLink> link_;
    Work<> work_;  // the work under way; goes with the dialog
    Stage stage_ = Stage::Idle;
    QString profilePath_;  // absolute; "" for a profile not yet saved
    commission::ProfileReading reading_;
    std::optional<Module> module_;
    std::optional<commission::Instrument> instrument_;  // the profile's, as chosen for "应用"
    std::vector<Done> done_;
    bool ended_ = false;           // the list shows a series that "结束" ended
    bool stopAsked_ = false;       // "关闭", "结束" or a close came while a module was in work
    bool endAfterWork_ = false;    // "结束" came during the work
    bool closeAfterWork_ = false;  // the dialog was closed during the work

    QLineEdit* profilePathBox_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* saveAsButton_ = nullptr;
    QPlainTextEdit* profileEdit_ = nullptr;
    QLabel* profileStatus_ = nullptr;
    QListWidget* profileErrors_ = nullptr;
    QLineEdit* operatorBox_ = nullptr;
    QLineEdit* tagTemplateBox_ = nullptr;
    QLabel* moduleTitle_ = nullptr;
    QLineEdit* moduleTagBox_ = nullptr;
    QLineEdit* moduleSerialBox_ = nullptr;  // the serial on the module's label
    QTableWidget* moduleTable_ = nullptr;
    QLabel* moduleStatus_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QPushButton* endButton_ = nullptr;
    QPushButton* savePdfButton_ = nullptr;
    QTableWidget* seriesList_ = nullptr;
    QLabel* seriesSummary_ = nullptr;
};

}  // namespace kx72
