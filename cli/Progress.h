#pragma once
// The line on stderr that shows a settled reading while it is taken: a settle may run for half
// a minute or two, and the technician should see what it waits for. On a terminal one line,
// redrawn in place (a carriage return) at most once a second and ended when the settle ends;
// elsewhere (a pipe, a log file) a plain line at most once a second. Either way the last
// sample of a settle is shown when it ends. stdout is left alone, so JSON stays JSON.

#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <optional>

#include "Items.h"
#include "Settle.h"
#include "Trim.h"

namespace kx72::cli {

class SettleProgress {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    // terminal: redrawn in place; otherwise plain lines.
    SettleProgress(const commission::SettleOptions& options, bool terminal);
    ~SettleProgress();
    SettleProgress(const SettleProgress&) = delete;
    SettleProgress& operator=(const SettleProgress&) = delete;

    // Whether stderr is a terminal.
    static bool StderrIsTerminal();
    // Ends the line of the progress shown, if any, so that a diagnostic starts on a line of its
    // own; the next sample starts a new one.
    static void BreakLine();

    // A sample of the settle of channel in its phase (as found, before or after its new offset
    // was written). A sample of another channel or phase ends the settle shown before it.
    void sampled(commission::Item channel, commission::SettlePhase phase,
                 const commission::Sample& sample, const commission::SettleWindow& window);
    // For MeasureTrim (BeforeTrim) and WriteTrim (AfterTrim).
    commission::SampledFn of(commission::Item channel, commission::SettlePhase phase);
    // For the settle of a check's point number (1-based) of count, at its nominal: a phase of
    // its own, "ch1 点 2/3 (50 ℃)".
    commission::SampledFn ofPoint(commission::Item channel, int number, int count, double nominal);
    // The settle has ended: its last sample is shown, and a terminal's line ends.
    void finish();

private:
    // A sample of the settle of channel in the phase that stage words.
    void sampledIn(commission::Item channel, const QString& stage, const commission::Sample& sample,
                   const commission::SettleWindow& window);
    // The text of one state of a settle, without a line end.
    static QString text(commission::Item channel, const QString& stage,
                        const commission::Sample& sample, const commission::SettleWindow& window,
                        const commission::SettleOptions& options);
    // The columns text takes on a terminal: East Asian characters take two.
    static int displayWidth(const QString& text);

    struct Shown {
        commission::Item channel;
        QString stage;  // the phase in words
        commission::Sample sample;
        commission::SettleWindow window;
    };
    void draw(const Shown& state);
    void endLine();

    const commission::SettleOptions options_;
    const bool terminal_;
    std::optional<Shown> latest_;           // of the settle under way
    bool latestDrawn_ = false;              // latest_ is what was drawn last
    std::optional<std::uint64_t> drawnAt_;  // the sample time of the last drawing
    bool settledShown_ = false;             // the settle under way has come to a settled window
    int width_ = 0;  // the columns of the line in view on a terminal; 0: none
};

}  // namespace kx72::cli
