// Click to value: how long the operator waits from a click on Command8 until CH1 shows the
// reading, with the real window, Qt's timers and the real port library against kx72sim at
// 9600 bit/s, set beside the delay the design itself asks for. That delay is worked out for
// each read from what its block did, as the window's port object and its poll timer show it
// from outside: the poll that took the reply's last bytes, the silence on the poll grid until
// OnComm (100 or 150 ms), then Timer1's 300 ms. The overhead is the rest.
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
constexpr double kSilenceMs = 100;   // more than this since the last bytes ends a block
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
    std::optional<Clock::time_point> lastBytes;  // the poll that took the reply's last bytes
    std::optional<Clock::time_point> blockEnd;   // OnComm: the silence was seen
    int silencePolls = 0;  // polls after the last-bytes poll up to the one raising OnComm
    std::optional<Clock::time_point> value;  // CH1 shows the reading
};

// One read in figures (ms). The design's delay for it follows what its block did: the poll
// that took the last bytes, then the silence on the 50 ms poll grid as that read saw it
// (OnComm on the second poll after, 100 ms, or on the third, 150 ms), then Timer1.
struct Read {
    int pause;
    double toLastBytes;    // click -> the poll that took the last bytes
    double silenceDesign;  // polls from there to OnComm, 50 ms each
    double silence;        // last bytes polled -> OnComm, measured
    double timer1;         // OnComm -> CH1 shows the value
    double total;          // click -> CH1 shows the value
    double designed() const { return toLastBytes + silenceDesign + kTimer1Ms; }
    double overhead() const { return total - designed(); }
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
        // Connected after the port object's own poll handler: it runs once the poll has read,
        // and on the poll that raises OnComm it runs after OnComm.
        QObject::connect(w.findChild<Timer*>("timerPCComm"), &Timer::Tick,
                         w.findChild<Timer*>("timerPCComm"), [this] { afterPoll(); });
        QObject::connect(w.lentPort(), &cComm::OnComm, w.lentPort(), [this] {
            if (armed_ && m_.lastBytes && !m_.blockEnd) {
                m_.blockEnd = Clock::now();
                m_.silencePolls = pollsSinceLastBytes_ + 1;  // this poll's afterPoll is to come
            }
        });
        QObject::connect(w.control<QLineEdit>("CH1"), &QLineEdit::textChanged,
                         w.control<QLineEdit>("CH1"), [this](const QString& text) {
                             if (armed_ && text == kValue && !m_.value)
                                 m_.value = Clock::now();
                         });
        return true;
    }

    // One read: false when CH1 did not show the value within 5 s.
    bool read(Moments& out) {
        m_ = Moments{};
        lastLen_ = live_.window().lentPort()->DataLen();
        pollsSinceLastBytes_ = 0;
        armed_ = true;
        m_.click = Clock::now();
        qobject_cast<QPushButton*>(live_.window().control("Command8"))->click();
        const bool shown = RunEventsUntil([this] { return m_.value.has_value(); }, 5000);
        armed_ = false;
        out = m_;
        return shown && m_.lastBytes && m_.blockEnd;
    }

    std::size_t messages() { return live_.host().dialogs_.messages.size(); }

private:
    void afterPoll() {
        const int len = live_.window().lentPort()->DataLen();
        if (armed_ && len > lastLen_ && !m_.blockEnd) {
            m_.lastBytes = Clock::now();
            pollsSinceLastBytes_ = 0;
        } else {
            ++pollsSinceLastBytes_;
        }
        lastLen_ = len;
    }

    LiveWindow live_;
    Moments m_;
    bool armed_ = false;
    int lastLen_ = 0;
    int pollsSinceLastBytes_ = 0;
};

void PrintDesign() {
    std::printf(
        "Designed delay of each read = click to the poll that took the reply's last bytes\n"
        "  + the silence its block saw: OnComm comes on the first %.0f ms poll more than %.0f ms\n"
        "    after that poll, the second (%.0f ms) or the third (%.0f ms) as the tick count\n"
        "    falls; the read's own count of polls gives which\n"
        "  + the window's Timer1 delay, %.0f ms\n"
        "Overhead = click to CH1 measured - designed: late polls, a late Timer1, the reply's\n"
        "decoding and display.\n"
        "Inside click to last bytes: the request on the line, %d bytes, %.2f ms (a pseudo-\n"
        "terminal carries it at once; kx72sim paces only its reply), the module's reply\n"
        "delay %d ms, the reply, %d bytes, %.2f ms, then 0 to %.0f ms to the next poll.\n\n",
        kPollMs, kSilenceMs, 2 * kPollMs, 3 * kPollMs, kTimer1Ms, kRequestBytes,
        ByteTimeMs(kRequestBytes), kReplyDelayMs, kReplyBytes, ByteTimeMs(kReplyBytes), kPollMs);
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
    std::printf(
        "kx72_click_to_value: %d reads of Command8 against kx72sim at 9600 bit/s, real window "
        "offscreen\n\n",
        reads);
    PrintDesign();
    std::printf(
        "      pause  click to    silence    last bytes  OnComm   click   designed  overhead\n"
        "read     ms  last bytes  designed   to OnComm   to CH1   to CH1\n"
        "                         (polls)\n");
    std::vector<Read> all;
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
        const Read r{pause,
                     Ms(m.click, *m.lastBytes),
                     m.silencePolls * kPollMs,
                     Ms(*m.lastBytes, *m.blockEnd),
                     Ms(*m.blockEnd, *m.value),
                     Ms(m.click, *m.value)};
        all.push_back(r);
        std::printf("%4d  %5d  %10.1f  %4.0f (%d)  %10.1f  %7.1f  %7.1f  %9.1f  %+8.1f\n", i + 1,
                    r.pause, r.toLastBytes, r.silenceDesign, m.silencePolls, r.silence, r.timer1,
                    r.total, r.designed(), r.overhead());
    }
    if (bench.messages() != 0) {
        std::fprintf(stderr, "kx72_click_to_value: the window showed a message box\n");
        return 1;
    }

    const auto column = [&all](double (*of)(const Read&)) {
        std::vector<double> v;
        for (const Read& r : all) v.push_back(of(r));
        return v;
    };
    const auto line = [](const char* name, const std::vector<double>& v, bool sign) {
        const Stats p = Of(v);
        if (sign)
            std::printf("  %-44s median %+7.1f  min %+7.1f  max %+7.1f ms\n", name, p.median, p.min,
                        p.max);
        else
            std::printf("  %-44s median %7.1f  min %7.1f  max %7.1f ms\n", name, p.median, p.min,
                        p.max);
    };
    std::printf("\nSummary of %d reads:\n", reads);
    line("click to CH1, measured", column([](const Read& r) { return r.total; }), false);
    line("designed", column([](const Read& r) { return r.designed(); }), false);
    line("overhead (measured - designed)", column([](const Read& r) { return r.overhead(); }),
         true);
    std::printf("  of it:\n");
    line("  late polls (silence - its design)",
         column([](const Read& r) { return r.silence - r.silenceDesign; }), true);
    line("  Timer1 and display (OnComm to CH1 - 300)",
         column([](const Read& r) { return r.timer1 - kTimer1Ms; }), true);
    line("click to last bytes polled", column([](const Read& r) { return r.toLastBytes; }), false);
    const auto silenceOf = [&all](double ms) {
        return std::count_if(all.begin(), all.end(),
                             [ms](const Read& r) { return r.silenceDesign == ms; });
    };
    const long at100 = silenceOf(2 * kPollMs), at150 = silenceOf(3 * kPollMs);
    std::printf("  silence seen: %ld reads %.0f ms, %ld reads %.0f ms", at100, 2 * kPollMs, at150,
                3 * kPollMs);
    if (at100 + at150 != reads)
        std::printf(", %ld reads other", static_cast<long>(reads) - at100 - at150);
    std::printf("\n");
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
