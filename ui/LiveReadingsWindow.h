#pragma once
// 实时数据: CH1, CH2 and the module temperature sampled at an interval through the window's
// port, shown large, with their lowest, highest and mean value since 开始, whether each has
// settled by the commissioning rule, a trend over the last minutes and, when asked, a CSV log
// in the form of kx72ctl watch. Samples go out without waiting (ModuleLink::submit) on a timer
// of the host, paced from 开始: one per interval, never earlier; an interval whose sample
// finds the last one still out is skipped.

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "FrameCodec.h"
#include "ModuleValues.h"
#include "Settle.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QFile;
class QTextStream;

namespace kx72 {

class Timer;
class TrendWidget;
class PortLender;
struct Request;
struct RequestResult;

namespace commission {
class ModuleLink;
}

class LiveReadingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit LiveReadingsWindow(PortLender& window);
    ~LiveReadingsWindow() override;

    // The name it borrows the port under.
    static QString ToolName() { return tr("实时数据"); }

    // 开始: borrows the port, opens the log when one is asked for, and takes the first sample
    // at once. False (and said why) when it could not start.
    bool start();
    // 停止: no sample more, at once; the port is given back as soon as the request on the line,
    // if one is, has ended (its reply is not left for the next holder).
    void stop();
    bool running() const { return active_; }
    // Stopped, and the port not yet given back.
    bool releasing() const { return releasing_; }

    // The interval in ms (the spin box). At 开始 one below what the line allows at its rate is
    // raised to that, and the window says so.
    int intervalMs() const;
    void setIntervalMs(int ms);
    // The shortest interval at the rate: two reads, 40..41 and 5.
    static int ShortestIntervalMs(std::int32_t rate);
    // A CSV log at 开始 (appended to; the header only on a new file); "" for none.
    void setLogFile(const QString& path);
    QString logFile() const;
    // Where the time of a row comes from (ms since the epoch; the wall clock by default).
    void setClock(std::function<std::int64_t()> epochMs) { clock_ = std::move(epochMs); }

    // What the window has seen since 开始, per reading (Ch1, Ch2, Ntc).
    struct Stats {
        int count = 0;                  // samples with a value
        std::int32_t min = 0, max = 0;  // tenths
        std::int64_t sum = 0;
        double mean() const { return count > 0 ? static_cast<double>(sum) / count / 10.0 : 0; }
    };
    const Stats& stats(commission::Item reading) const;
    bool settled(commission::Item reading) const;
    // Samples ended since 开始, and intervals skipped because the last sample was still out.
    std::uint64_t samples() const { return samples_; }
    std::uint64_t skipped() const { return skipped_; }
    // The latest sample (none before the first).
    const commission::Snapshot& latest() const { return latest_; }
    TrendWidget& trend() { return *trend_; }

signals:
    // A sample has ended (its values shown, drawn and logged).
    void Sampled();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void onTick();
    void takeSample();
    void onFinished(const Request& request, const RequestResult& result);
    void sampleEnded();
    void showReading(std::size_t index);
    // Stops, and gives the port back once the line is quiet; why goes to the status line.
    void finish(const QString& why);
    void releaseWhenQuiet();
    void armTimer();
    std::uint64_t elapsedMs() const;
    void setStatus(const QString& text);
    void openLog();
    void closeLog();

    PortLender& window_;
    // The link while it runs; it goes when the main window unloads under it.
    QPointer<commission::ModuleLink> link_;
    bool active_ = false;
    bool releasing_ = false;
    std::unique_ptr<Timer> timer_;
    std::function<std::int64_t()> clock_;

    // Per reading, in the order of kReadings.
    struct Reading {
        commission::Item item;
        Stats stats;
        // The samples the settling rule needs: the last hold seconds and the one before.
        std::vector<commission::Sample> recent;
        bool settled = false;
        QLabel* value = nullptr;
        QLabel* stable = nullptr;
        QLabel* min = nullptr;
        QLabel* max = nullptr;
        QLabel* mean = nullptr;
    };
    std::array<Reading, 3> readings_;
    commission::SettleOptions settle_;

    // Pacing: the start on the host's tick count, the interval in force, the next due sample.
    std::uint32_t startTick_ = 0;
    int interval_ = 500;
    std::uint64_t nextDueMs_ = 0;
    std::uint64_t samples_ = 0, skipped_ = 0;
    // The sample that is out: its frames still unanswered, when it was taken, what came.
    int outstanding_ = 0;
    std::uint64_t sampleAtMs_ = 0;
    std::int64_t sampleEpochMs_ = 0;
    commission::Snapshot gathering_;
    commission::Snapshot latest_;
    std::vector<ByteArray> frames_;

    std::unique_ptr<QFile> log_;
    std::unique_ptr<QTextStream> logStream_;

    QSpinBox* intervalBox_ = nullptr;
    QSpinBox* spanBox_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QCheckBox* logBox_ = nullptr;
    QLineEdit* logPath_ = nullptr;
    QPushButton* logBrowse_ = nullptr;
    QLabel* status_ = nullptr;
    TrendWidget* trend_ = nullptr;
};

}  // namespace kx72
