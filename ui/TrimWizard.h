#pragma once
// "偏移校准": the offset trim of one channel or both, a step at a time. The operator gives the
// reference, the reference instrument, the tolerance and the decision rule; the wizard waits
// for a settled reading, shows the new offset, writes it only on "写入", reads it back, waits
// for a second settled reading, judges it and files the record as kx72ctl's trim does. A
// cancel after the write offers to put the old offset back.
//
// "多点核查" in the same window: one channel at several points, nothing written. For each point
// the operator brings the reference there and types the reference instrument's reading; the
// wizard settles the channel's reading and judges it. The check files a record of its own, in
// the checks file; one that follows a trim names the trim's record.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "Check.h"
#include "Instruments.h"
#include "Record.h"
#include "Trim.h"
#include "TrimRecord.h"
#include "Work.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QStackedWidget;
class QTableWidget;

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

    // Point: a check waits for the operator to bring the reference to its next point.
    enum class Step { Setup, Measuring, Confirm, Writing, Finishing, Done, Point };
    Step step() const { return step_; }
    enum class Mode { Trim, Check };
    Mode mode() const;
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
    // A check's point: the reference as typed (empty: the nominal), then the settled reading.
    void measurePoint();
    // "再核查其他点": after a trim, a check of its own that names the trim's record.
    void checkAfterTrim();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildSetupPage();
    void buildPointPage();
    void keepOneSize();
    void showStep(Step step);
    void modeChosen();
    // The register, read again; the choice kept by its id.
    void listInstruments();
    void showTurWarning();
    void showAfterTrim();
    bool readInputs(commission::TrimOptions& options,
                    std::vector<commission::ChannelTrim>& channels);
    // The tolerance and the settling criteria, both modes'.
    bool readFigures(double& tolerance, commission::SettleOptions& settle);
    // The points of a check, in the order typed; false, said why, when they cannot be.
    bool readPoints(std::vector<double>& nominals);
    // The chosen instrument, or false when it may not be used (said why).
    bool chooseInstrument(std::optional<commission::Instrument>& instrument);
    commission::DecisionRule chosenRule() const;
    // The port for work whose record goes to recordFile: nullptr (and why, in a box) when the
    // record could not be filed or the port is not to be had; nothing is done to the module then.
    commission::ModuleLink* claimPortFor(const QString& recordFile);
    // The record's start: who, where, the serial and how the work is judged.
    void beginRecord(double tolerance, commission::DecisionRule rule,
                     const std::optional<commission::Instrument>& instrument,
                     const commission::SettleOptions& settle);
    void startCheck();
    bool halted() const;
    void sampled(const commission::Sample& sample, const commission::SettleWindow& window);
    // The settling criteria of the work under way.
    const commission::SettleOptions& settleOptions() const;
    void settlingStarts(const QString& what);
    void settling(const commission::ChannelTrim& channel, bool after);
    void onStopRequested();
    // The steps' work runs in the window's event loop, never below a click handler.
    void run(Work<> work);
    Work<> measure();
    Work<> writeOffsets();
    Work<> finish();
    Work<> offerRestore();
    Work<> beginCheck();
    Work<> checkPoint(double reference);
    Work<> finishCheck();
    void showPoint();
    void fileRecord();
    void fileCheckRecord();
    // Writes record_ to file with the rate the module answers at now, and its PDF beside it.
    void writeRecordTo(const QString& file);
    // The record's verdict on the result page: passed, failed, stopped or cancelled.
    void showVerdict();
    void letGoOfPort();
    void showConfirm();
    void showResult();
    void showCheckResult();
    // The judged points: each trim's error after, or each check point so far.
    void showJudged();
    // The instrument, tolerance, TUR and rule the verdicts rest on, and the warnings.
    void showJudging();
    void showRecordFiles();

    PortLender& window_;
    Step step_ = Step::Setup;
    QPointer<commission::ModuleLink> link_;
    commission::TrimOptions options_;
    // The check under way: its channel, points, options and what each point came to.
    commission::Item checkChannel_ = commission::Item::Ch1;
    std::vector<double> nominals_;
    std::vector<commission::CheckPointResult> points_;
    commission::CheckOptions checkOptions_;
    // The register as last listed in the instrument box.
    std::vector<commission::Instrument> instruments_;
    bool checking_ = false;  // the work under way, or the last one, is a check
    // The JSON file name of the trim a check follows ("" for a check of its own).
    QString afterTrim_;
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
    QFormLayout* setupForm_ = nullptr;
    QComboBox* cboMode_ = nullptr;
    QComboBox* cboChannel_ = nullptr;
    QLineEdit* txtPoints_ = nullptr;
    QComboBox* cboInstrument_ = nullptr;
    QComboBox* cboRule_ = nullptr;
    QLabel* lblTur_ = nullptr;
    QLineEdit* txtSerial_ = nullptr;
    QLabel* lblAfterTrim_ = nullptr;
    QLabel* lblPoint_ = nullptr;
    QLineEdit* txtPointReference_ = nullptr;
    QTableWidget* tblPoints_ = nullptr;
    QLabel* lblJudging_ = nullptr;
    QLabel* lblWarnings_ = nullptr;
    QPushButton* cmdMeasure_ = nullptr;
    QPushButton* cmdCheckAfter_ = nullptr;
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
