#pragma once
// "偏移校准": the offset trim of one channel or both, a step at a time. The operator gives the
// reference and the tolerance; the wizard waits for a settled reading, shows the new offset,
// writes it only on "写入", reads it back, waits for a second settled reading and files the
// record as kx72ctl's trim does. A cancel after the write offers to put the old offset back.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "Record.h"
#include "Trim.h"
#include "TrimRecord.h"
#include "Work.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace kx72 {

class PortLender;

namespace commission {
class ModuleLink;
}

class TrimWizard : public QWidget {
    Q_OBJECT
public:
    explicit TrimWizard(PortLender& window);
    ~TrimWizard() override;

    enum class Step { Setup, Measuring, Confirm, Writing, Finishing, Done };
    Step step() const { return step_; }
    // The JSON file of the last record ("" before one was written).
    QString recordJsonPath() const { return recordJson_; }
    bool working() const { return work_.running(); }
    // "保存 PDF…": the PDF of the last record where the operator chooses.
    void saveRecordPdf();

    // The buttons' work (also for tests that drive the steps without a click). A step's work
    // goes on in the event loop after the call; working() until it waits for the operator.
    void start();
    void write();
    void cancel();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void keepOneSize();
    void showStep(Step step);
    bool readInputs(commission::TrimOptions& options,
                    std::vector<commission::ChannelTrim>& channels);
    bool halted() const;
    void sampled(const commission::Sample& sample, const commission::SettleWindow& window);
    void settling(const commission::ChannelTrim& channel, bool after);
    void onStopRequested();
    // The steps' work runs in the window's event loop, never below a click handler.
    void run(Work<> work);
    Work<> measure();
    Work<> writeOffsets();
    Work<> finish();
    Work<> offerRestore();
    void fileRecord();
    void showConfirm();
    void showResult();
    void showRecordFiles();

    PortLender& window_;
    Step step_ = Step::Setup;
    QPointer<commission::ModuleLink> link_;
    commission::TrimOptions options_;
    // What the trims came to, each channel's and the module's as found and as left.
    commission::TrimOutcome outcome_;
    commission::ModuleRecord record_;
    bool asFoundRead_ = false;
    bool cancelled_ = false;  // the operator's cancel
    bool stopped_ = false;    // the main window took the port back
    int samplesSoFar_ = 0;
    QString recordJson_, recordError_;
    Work<> work_;                         // the steps' work under way; goes with the window
    QString recordPdf_, recordPdfError_;  // the record's PDF, or why it was not written

    QStackedWidget* pages_ = nullptr;
    QComboBox* cboChannel_ = nullptr;
    QLineEdit* txtReference1_ = nullptr;
    QLineEdit* txtReference2_ = nullptr;
    QLineEdit* txtTolerance_ = nullptr;
    QCheckBox* chkAdvanced_ = nullptr;
    QGroupBox* grpAdvanced_ = nullptr;
    QLineEdit* txtBand_ = nullptr;
    QLineEdit* txtHold_ = nullptr;
    QLineEdit* txtLimit_ = nullptr;
    QLineEdit* txtOperator_ = nullptr;
    QLineEdit* txtTag_ = nullptr;
    QLabel* lblStep_ = nullptr;
    QLabel* lblSample_ = nullptr;
    QLabel* lblSamples_ = nullptr;
    QLabel* lblSpread_ = nullptr;
    QLabel* lblTimeLeft_ = nullptr;
    QProgressBar* barSettle_ = nullptr;
    QLabel* lblConfirm_ = nullptr;
    QLabel* lblVerdict_ = nullptr;
    QLabel* lblResult_ = nullptr;
    QLabel* lblRecord_ = nullptr;
    QPushButton* cmdStart_ = nullptr;
    QPushButton* cmdWrite_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QPushButton* cmdAgain_ = nullptr;
    QPushButton* cmdOpenFolder_ = nullptr;
    QPushButton* cmdSavePdf_ = nullptr;
};

}  // namespace kx72
