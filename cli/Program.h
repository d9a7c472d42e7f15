#pragma once
// What the subcommands of kx72ctl share: the row each has in the table, the exit codes,
// standard output and the diagnostics, the global options, and one run's state (its port, a
// signal, a record that could not be written). Each subcommand lives in a file of its own;
// main.cpp parses the global options and hands the rest to the subcommand's row.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>
#include <optional>
#include <span>

#include "Commissioning.h"
#include "PortInfo.h"
#include "QtRuntime.h"
#include "Record.h"
#include "SerialLine.h"
#include "Trim.h"

namespace kx72::cli {

using commission::ApplyResult;
using commission::ModuleLink;
using commission::ModuleRecord;
using commission::PortChoice;
using commission::RecordWritten;
using commission::SerialLine;
using commission::SettingResult;
using commission::Snapshot;
using commission::TrimResult;
using commission::Verdict;

// The exit codes scripts rely on.
enum Exit {
    kPass = 0,
    kFailedCheck = 1,
    kUsage = 2,
    kNoAnswer = 3,
    kPortError = 4,
    kRecordNotWritten = 5,
    kInterrupted = 130,
};

QTextStream& Out();
QTextStream& Err();
// One object, one line of JSON Lines on stdout.
void PrintJson(const QJsonObject& object);
// A line on stderr, after the program's name.
void Diagnose(const QString& text);
// The rates a port is opened at, as the profile's baud key allows them: "300, 600, ...".
QString UsableRatesText();

struct Global {
    QString port;
    int baud = 9600;
    bool json = false;
    QString log;
    int retries = 1;
    std::optional<int> timeoutMs;  // none: the link's own
};

class Program;

// An option of a subcommand: its name, and the name of its value; none for a flag.
struct OptionDecl {
    const char* name;
    const char* value = nullptr;
};

// A row of the table of subcommands.
struct Subcommand {
    const char* name;
    std::span<const OptionDecl> options;
    QString (*help)();
    // The exit code. arguments: the positional ones after the subcommand's name.
    int (*run)(Program& program, const QCommandLineParser& parser, const QStringList& arguments);
    bool needsPort = true;  // refused without --port
    // Sets text in fonts (a PDF): takes a Gui application, which only kx72ctl-report has.
    bool drawsPdf = false;
};

// The rows, each in its subcommand's file.
extern const Subcommand kPorts, kSearch, kRead, kWrite, kApply, kWatch, kTrim, kCheck, kReport,
    kInstruments, kRecords, kHistory;

#ifndef KX72CTL_REPORT
// Replaces this process with kx72ctl-report, the arguments as they are; returns only when
// there is none to run.
void RunPdfProgram(char** argv);
#endif

class Program {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The run's exit code for the subcommand's: 5 whenever a record, a CSV or a traffic log
    // could not be written during the work.
    int exitCode(int code) const;

    const Global& global() const { return global_; }
    void setGlobal(const Global& global) { global_ = global; }
    QtRuntime& runtime() { return runtime_; }

    // Says what is wrong with the command line and where the usage is; the exit code.
    int usage(const QString& message);

    // A line over every port of the system, as the search tries them.
    SerialLine& openSearchLine();
    // Opens --port at --baud; the exit code when it did not open.
    std::optional<int> openLine();
    SerialLine& line() { return *line_; }
    ModuleLink& link();
    // The device --port stands for (after openLine()).
    const QString& device() const { return port_.device; }

    // A signal: the outstanding request finishes, the record is written, then the end.
    void interrupt();
    bool interrupted() const { return interrupted_; }
    // A record, a CSV or the traffic log could not be written.
    void recordNotWritten() { recordFailed_ = true; }

    int exitOf(Verdict verdict) const;
    // The port went away while open, and that it did, naming it.
    bool lost() const { return line_ && line_->lost(); }
    QString lostText() const;
    // "模块无应答", or that the port was lost when it was.
    QString noAnswerText() const;
    // That the module refused a request, with the exception reply's text (ExceptionText).
    static QString refusalText(const QString& exception);
    // The items of snapshot that were not read, grouped by why: "ch1, ch2 (异常应答); type2
    // (无效值 253)"; empty when everything asked for was read.
    static QString unreadText(const Snapshot& snapshot);
    // Says on stderr which values of the work could not be read and why.
    void reportUnread(const ApplyResult& result);
    void printSettings(const std::vector<SettingResult>& settings);
    // With its record's files when written is given, and the record's serial, instrument and
    // errors as found when record is.
    void printTrim(const TrimResult& trim, const RecordWritten* written,
                   const ModuleRecord* record = nullptr);
    // In text, a line for each channel's error as found that the record holds.
    void printAsFoundErrors(const ModuleRecord& record);
    // Puts into a printed object the record's "serial", "instrument" and "as_found_error", as
    // its JSON file has them.
    static void putRecordKeys(QJsonObject& object, const ModuleRecord& record);
    // The note of a record written to a CSV file with an older header, once per file, on
    // stderr.
    static void noteWritten(const RecordWritten& written);
    // In text, the record's JSON and CSV files, a line each, when it was written.
    static void printRecordFiles(const RecordWritten& written);

    // The words of text output in the program's language, as the windows word them; JSON
    // keeps the names (OutcomeName, ReasonName, TrimEndName, "pass" and "fail").
    static QString outcomeWord(commission::Outcome outcome);
    static QString reasonWord(commission::Reason reason);  // "" for none
    static QString trimEndWord(commission::TrimEnd end);
    // A trim's end, or its verdict when that is a conditional: no pass, and no plain fail.
    static QString trimWord(const TrimResult& trim);
    static QString verdictWord(bool passed);
    static QString pointVerdictWord(commission::PointVerdict verdict);
    // A value in text output: ValueText, and "—" for one that is not known (not asked for,
    // without an answer, refused).
    static QString valueText(commission::Item item, const commission::Value& value);

    // Before any work on a module: its record can be filed at csv; exit 5 when it cannot.
    std::optional<int> checkRecordFirst(const QString& csv);
    // --decision-rule into rule when given (any case); exit 2 for a name that is no rule.
    std::optional<int> takeRule(const QCommandLineParser& parser, commission::DecisionRule& rule);
    // The reference instrument id names ("" for none), looked up before anything is done;
    // exit 2 with the reason when it is unknown or expired, or when none is named and the
    // settings require one.
    std::optional<int> takeInstrument(const QString& id,
                                      std::optional<commission::Instrument>& instrument);
    // Before the work that judges by them: a TUR below 4 on stderr, and in text the reference
    // instrument's line (or that there is none), once.
    void tellJudging(double tolerance, const std::optional<commission::Instrument>& instrument);
    // The record of the work on the module at --port, begun now, with --operator and --serial.
    ModuleRecord newRecord(const QCommandLineParser& parser, const QString& tag) const;
    // The option's number into into when it is given: false when it is no number above 0 (or
    // one beyond reason).
    static bool positiveOption(const QCommandLineParser& parser, const char* name, double& into);
    // --record, else the default record file.
    static QString recordFile(const QCommandLineParser& parser);

private:
    // The link of a new line as the global options and the diagnostics want it.
    SerialLine& hookUp(std::unique_ptr<SerialLine> line);

    Global global_;
    QtRuntime runtime_;
    PortChoice port_;
    std::unique_ptr<SerialLine> line_;
    bool interrupted_ = false;
    bool recordFailed_ = false;
};

}  // namespace kx72::cli
