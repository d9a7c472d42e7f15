// Click to value: how long the operator waits from a click on Command8 until CH1 shows the
// reading, with the real window, Qt's timers and the real port library against kx72sim at
// 9600 bit/s, set beside the delay the design itself asks for.
//
// Run: build/bench/ui/kx72_click_to_value [--reads N] [--sim PATH]

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "LiveWindow.h"
#include "Timer.h"
#include "cComm.h"
#include "frmMain.h"

namespace kx72::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The line and the design's waits.
constexpr double kBaud = 9600;
constexpr double kBitsPerByte = 10;  // 8N1: start, 8 data, stop
constexpr int kRequestBytes = 8;     // 00 03 00 28 00 01 + CRC
constexpr int kReplyBytes = 7;       // 00 03 02 HH LL + CRC
constexpr int kReplyDelayMs = 10;    // the simulator's, given on its command line
constexpr double kPollMs = 50;       // the port object's poll
constexpr double kSilenceMs = 100;   // more than this ends a block
constexpr double kTimer1Ms = 300;    // the window's reply delay
const QString kValue = QStringLiteral("25.3");

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double ByteTimeMs(int bytes) {
    return bytes * kBitsPerByte * 1000.0 / kBaud;
}

struct Stats {
    double median, min, max;
};

Stats Of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    const double median = v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
    return {median, v.front(), v.back()};
}

// The moments of one read, as the window's own objects report them.
struct Moments {
    Clock::time_point click;
    std::optional<Clock::time_point> firstBytes;  // the poll that took the reply's first bytes
    std::optional<Clock::time_point> lastBytes;   // the poll that took its last bytes
    std::optional<Clock::time_point> blockEnd;    // OnComm: the silence was seen
    std::optional<Clock::time_point> value;       // CH1 shows the reading
};

// Runs the event loop for ms, to the millisecond.
void Pause(int ms) {
    bool done = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, [&done] { done = true; });
    RunEventsUntil([&done] { return done; }, ms + 1000);
}

class ClickToValue {
public:
    explicit ClickToValue(const std::string& sim) : live_(sim) {}

    bool setUp() {
        std::string error;
        if (!live_.startSim({"--baud", "9600", "--reply-delay-ms", std::to_string(kReplyDelayMs),
                             "--ch1", kValue.toStdString()},
                            &error) ||
            !live_.openPort(&error)) {
            std::fprintf(stderr, "kx72_click_to_value: %s\n", error.c_str());
            return false;
        }
        frmMain& w = live_.window();
        // Connected after the port object's own poll handler: it runs once the poll has read.
        QObject::connect(w.timerPCComm.get(), &Timer::Tick, w.timerPCComm.get(),
                         [this] { afterPoll(); });
        QObject::connect(w.oComm.get(), &cComm::OnComm, w.oComm.get(), [this] {
            if (armed_ && !m_.blockEnd)
                m_.blockEnd = Clock::now();
        });
        QObject::connect(w.CH1, &QLineEdit::textChanged, w.CH1, [this](const QString& text) {
            if (armed_ && text == kValue && !m_.value)
                m_.value = Clock::now();
        });
        return true;
    }

    // One read: false when CH1 did not show the value within 5 s.
    bool read(Moments& out) {
        m_ = Moments{};
        lastLen_ = live_.window().oComm->DataLen();
        armed_ = true;
        m_.click = Clock::now();
        qobject_cast<QPushButton*>(live_.window().control("Command8"))->click();
        const bool shown = RunEventsUntil([this] { return m_.value.has_value(); }, 5000);
        armed_ = false;
        out = m_;
        return shown && m_.firstBytes && m_.lastBytes && m_.blockEnd;
    }

    std::size_t messages() { return live_.host().dialogs_.messages.size(); }

private:
    void afterPoll() {
        const int len = live_.window().oComm->DataLen();
        if (armed_ && len > lastLen_) {
            if (!m_.firstBytes)
                m_.firstBytes = Clock::now();
            m_.lastBytes = Clock::now();
        }
        lastLen_ = len;
    }

    LiveWindow live_;
    Moments m_;
    bool armed_ = false;
    int lastLen_ = 0;
};

void PrintExpected(double expectedAverage, double expectedWorst) {
    std::printf("Expected by the design (9600 bit/s, 8N1: %g bits a byte):\n", kBitsPerByte);
    std::printf("  request on the line      %d bytes   %6.2f ms\n", kRequestBytes,
                ByteTimeMs(kRequestBytes));
    std::printf(
        "  module's reply delay               %6.2f ms  (kx72sim --reply-delay-ms %d, its "
        "default)\n",
        static_cast<double>(kReplyDelayMs), kReplyDelayMs);
    std::printf("  reply on the line        %d bytes   %6.2f ms\n", kReplyBytes,
                ByteTimeMs(kReplyBytes));
    std::printf("  first poll after the reply      0 to %2.0f ms  (25 on average)\n", kPollMs);
    std::printf("  silence that ends the block     > %3.0f ms\n", kSilenceMs);
    std::printf("  the window's Timer1 delay         %3.0f ms\n", kTimer1Ms);
    std::printf(
        "  total                           %6.1f ms with the average poll phase (25 ms),\n"
        "                                  %6.1f ms with the worst (50 ms)\n\n",
        expectedAverage, expectedWorst);
}

int Run(const std::string& sim, int reads) {
    ClickToValue bench(sim);
    if (!bench.setUp())
        return 2;
    Moments warm;
    if (!bench.read(warm)) {  // the first read also warms the paths up; not counted
        std::fprintf(stderr, "kx72_click_to_value: CH1 did not show %s\n",
                     kValue.toStdString().c_str());
        return 1;
    }
    std::vector<double> total, toBytes, silence, timer1;
    std::printf(
        "read  pause ms  click->first bytes polled  last bytes->OnComm  OnComm->CH1  "
        "click->CH1 (ms)\n");
    for (int i = 0; i < reads; ++i) {
        // The previous value came on a Timer1 tick, which keeps the poll's phase (300 ms is six
        // polls); pausing a spread of extra milliseconds moves the click across the poll phase.
        const int pause = 100 + static_cast<int>(i * kPollMs / reads);
        Pause(pause);
        Moments m;
        if (!bench.read(m)) {
            std::fprintf(stderr, "kx72_click_to_value: read %d: CH1 did not show %s in 5 s\n",
                         i + 1, kValue.toStdString().c_str());
            return 1;
        }
        total.push_back(Ms(m.click, *m.value));
        toBytes.push_back(Ms(m.click, *m.firstBytes));
        silence.push_back(Ms(*m.lastBytes, *m.blockEnd));
        timer1.push_back(Ms(*m.blockEnd, *m.value));
        std::printf("%4d  %8d  %25.1f  %18.1f  %11.1f  %15.1f\n", i + 1, pause, toBytes.back(),
                    silence.back(), timer1.back(), total.back());
    }
    if (bench.messages() != 0) {
        std::fprintf(stderr, "kx72_click_to_value: the window showed a message box\n");
        return 1;
    }

    const double fixed = ByteTimeMs(kRequestBytes) + kReplyDelayMs + ByteTimeMs(kReplyBytes) +
                         kSilenceMs + kTimer1Ms;
    const double expectedAverage = fixed + kPollMs / 2, expectedWorst = fixed + kPollMs;
    const Stats s = Of(total);
    std::printf(
        "\nkx72_click_to_value: %d reads of Command8 against kx72sim at 9600 bit/s, real "
        "window offscreen\n\n",
        reads);
    PrintExpected(expectedAverage, expectedWorst);
    std::printf("Measured, click to CH1 showing %s (%d reads):\n", kValue.toStdString().c_str(),
                reads);
    std::printf("  median %.1f ms, min %.1f ms, max %.1f ms\n", s.median, s.min, s.max);
    const auto part = [](const char* name, const std::vector<double>& v) {
        const Stats p = Of(v);
        std::printf("  %-34s median %6.1f  min %6.1f  max %6.1f ms\n", name, p.median, p.min,
                    p.max);
    };
    part("click to first bytes polled", toBytes);
    part("last bytes polled to OnComm", silence);
    part("OnComm to CH1 (Timer1)", timer1);
    // The silence is counted from the poll that took the last bytes, and OnComm comes on the
    // first poll more than 100 ms after it: with polls exactly 50 ms apart, the third (150 ms).
    const double thirdPoll = 3 * kPollMs - kSilenceMs;
    std::printf("\nOverhead = median - expected:\n");
    std::printf(
        "  %+6.1f ms against the average poll phase (%.1f), %+6.1f ms against the worst "
        "(%.1f)\n",
        s.median - expectedAverage, expectedAverage, s.median - expectedWorst, expectedWorst);
    std::printf(
        "  The poll phase (where the reply falls between two 50 ms polls) makes the wait vary\n"
        "  by 0 to 50 ms from read to read; the pauses above move the click across it.\n"
        "  Two known differences from the list above:\n"
        "  - the silence: the port object counts it from the poll that took the last bytes\n"
        "    and reports the block at the first poll more than 100 ms after that one; with\n"
        "    polls exactly 50 ms apart that is the third, 150 ms later (measured median %.1f).\n"
        "    With 150 ms the design expects %.1f ms (average phase), %.1f ms (worst): overhead\n"
        "    %+.1f and %+.1f ms.\n"
        "  - the pseudo-terminal carries the request at once (kx72sim paces only its reply):\n"
        "    the %.1f ms of the request's line time are not spent here. Without them the\n"
        "    overhead against the average phase is %+.1f ms.\n",
        Of(silence).median, expectedAverage + thirdPoll, expectedWorst + thirdPoll,
        s.median - expectedAverage - thirdPoll, s.median - expectedWorst - thirdPoll,
        ByteTimeMs(kRequestBytes),
        s.median - (expectedAverage + thirdPoll - ByteTimeMs(kRequestBytes)));
    return 0;
}

}  // namespace
}  // namespace kx72::bench

int main(int argc, char** argv) {
    std::string sim = kx72::bench::DefaultSimPath();
    int reads = 20;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sim" && i + 1 < argc) {
            sim = argv[++i];
        } else if (arg == "--reads" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            reads = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "Usage: kx72_click_to_value [--reads N] [--sim PATH]\n");
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return kx72::bench::Run(sim, reads);
}
