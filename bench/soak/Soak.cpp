// kx72_soak: the real window against kx72sim under faults, for a long run. A driver clicks the
// read and write buttons in turn and checks every outcome against the simulator's own frame
// log: a good reply must be shown with its value, a bad one refused, no click may hang, and
// the resident memory must stay flat once the monitor has reached its bound.
//
// Run: build/bench/soak/kx72_soak [--minutes M] [--sim PATH] [--prefill LINES]

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LiveWindow.h"
#include "Timer.h"
#include "frmMain.h"

namespace kx72::bench {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// A reply still missing after this long counts as none (the module let the request pass).
constexpr int kNoReplyMs = 1500;
// A click whose reply is not handled within this long, or a stalled event loop, is a hang.
constexpr double kHangMs = 5000;
// With no heartbeat from the UI thread for this long the run is ended from outside it.
constexpr long long kWatchdogMs = 60000;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(Clock::now().time_since_epoch()).count();
}

// Resident memory (VmRSS) of this process in MB, 0 where unknown.
double ResidentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// Modbus CRC-16 (A001 reflected, start FFFF), written out here rather than taken from the
// codec the window uses, so that a fault there cannot hide itself.
std::uint16_t Crc16(const Bytes& bytes, std::size_t count) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// What the window accepts as a reply: the last two bytes (CRC low byte first) are the CRC of
// everything before them.
bool PassesCrc(const Bytes& block) {
    if (block.size() < 3)
        return false;
    const std::size_t n = block.size() - 2;
    const std::uint16_t crc = Crc16(block, n);
    return block[n] == (crc & 0xFF) && block[n + 1] == (crc >> 8);
}

Bytes ParseHex(const std::string& text) {
    Bytes bytes;
    std::istringstream in(text);
    unsigned value = 0;
    while (in >> std::hex >> value) bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

std::string HexText(const Bytes& bytes) {
    std::string text;
    char pair[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        if (!text.empty())
            text += ' ';
        text += pair;
    }
    return text;
}

// The reading text of a register value in tenths: 253 "25.3", 250 "25", -5 "-0.5".
QString TenthsText(int tenths) {
    QString text = tenths < 0 ? QStringLiteral("-") : QString();
    const int magnitude = std::abs(tenths);
    text += QString::number(magnitude / 10);
    if (magnitude % 10 != 0)
        text += QStringLiteral(".") + QString::number(magnitude % 10);
    return text;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// ---- the simulator's side -------------------------------------------------------------

// The simulator's frame log, read as it grows; only whole lines are handed out.
class LogTail {
public:
    explicit LogTail(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~LogTail() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LogTail(const LogTail&) = delete;
    LogTail& operator=(const LogTail&) = delete;

    std::vector<std::string> newLines() {
        std::vector<std::string> lines;
        if (fd_ < 0)
            return lines;
        char buf[4096];
        ssize_t n = 0;
        while ((n = ::read(fd_, buf, sizeof buf)) > 0)
            partial_.append(buf, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t nl; (nl = partial_.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(partial_.substr(start, nl - start));
        partial_.erase(0, start);
        return lines;
    }

private:
    int fd_;
    std::string partial_;
};

// What the simulator did for one click, from its log.
struct SimExchange {
    std::vector<std::string> requests;  // the RX lines' bytes as text
    Bytes echo;                         // bytes echoed straight back (--echo)
    Bytes reply;                        // what went on the line, noise and spoiled CRC included
    int replies = 0;
    bool spoiled = false, noise = false, withheld = false;
    int dropped = 0;

    // The window gathers all of it into one block: the echo comes at once, the reply within
    // milliseconds, far inside the 100 ms silence that ends a block.
    Bytes block() const {
        Bytes all = echo;
        all.insert(all.end(), reply.begin(), reply.end());
        return all;
    }
    bool exceptionReply() const {
        const std::size_t function = noise ? 4 : 1;  // the noise is FF 00 FF
        return reply.size() > function && (reply[function] & 0x80) != 0;
    }
};

bool StartsWith(const std::string& line, const char* head) {
    return line.rfind(head, 0) == 0;
}

SimExchange ReadExchange(const std::vector<std::string>& lines) {
    SimExchange ex;
    for (const std::string& line : lines) {
        if (StartsWith(line, "RX ")) {
            ex.requests.push_back(line.substr(3));
        } else if (StartsWith(line, "ECHO ")) {
            const Bytes b = ParseHex(line.substr(5));
            ex.echo.insert(ex.echo.end(), b.begin(), b.end());
        } else if (StartsWith(line, "TX ")) {
            const Bytes b = ParseHex(line.substr(3));
            ex.reply.insert(ex.reply.end(), b.begin(), b.end());
            ++ex.replies;
        } else if (StartsWith(line, "DROP ")) {
            ++ex.dropped;
        } else if (StartsWith(line, "NOTE CRC spoiled")) {
            ex.spoiled = true;
        } else if (StartsWith(line, "NOTE noise")) {
            ex.noise = true;
        } else if (StartsWith(line, "NOTE reply withheld")) {
            ex.withheld = true;
        }
    }
    return ex;
}

// ---- the driver -----------------------------------------------------------------------

struct Phase {
    const char* name;
    std::vector<std::string> options;
};

// Each phase runs a fresh simulator with one fault. A split gap of 150 ms makes two blocks
// for the port object (over 100 ms of silence), which the window must join: the second block
// restarts its 300 ms delay before it has run out.
const std::vector<Phase> kPhases = {
    {"bad-crc-every 7", {"--bad-crc-every", "7"}},
    {"split 150", {"--split", "150"}},
    {"noise-every 9", {"--noise-every", "9"}},
    {"silent-every 5", {"--silent-every", "5"}},
    {"echo", {"--echo"}},
};

const std::vector<std::string> kSimOptions = {"--baud", "9600",  "--address", "7",     "--ch1",
                                              "25.3",   "--ch2", "24.8",      "--ntc", "31.5"};

// The module as the driver expects it, in tenths of a degree; a fresh simulator starts so.
struct ModuleModel {
    int ch1 = 253, ch2 = 248, ntc = 315, address = 7;
    int offset1 = 0, offset2 = 0, type1 = 0, type2 = 0;
};

struct Offset {
    const char* text;
    int tenths;
};
const Offset kOffsets[] = {{"1.5", 15},  {"-2", -20},   {"0.3", 3},   {"0", 0},
                           {"-0.7", -7}, {"12.8", 128}, {"100", 1000}};
constexpr int kOffsetCount = sizeof kOffsets / sizeof kOffsets[0];

enum class Write { None, Offset1, Offset2, Type1, Type2, Address };
struct Step {
    const char* button;
    Write write;
};

// Every read button, each write just before the read that shows what it wrote. No write of
// the baud rate: the window would lose the module. The station address is written as it is.
const std::vector<Step> kCycle = {
    {"Command8", Write::None},   {"Command3", Write::Offset1},  {"Command2", Write::None},
    {"Command8", Write::None},   {"Command13", Write::Offset2}, {"Command14", Write::None},
    {"Command9", Write::None},   {"Command12", Write::None},    {"Command22", Write::None},
    {"Command26", Write::Type1}, {"Command27", Write::None},    {"Command41", Write::Type2},
    {"Command40", Write::None},  {"Command11", Write::None},    {"Command21", Write::Address},
    {"Command20", Write::None},  {"Command25", Write::None},    {"Command7", Write::None},
};

QString BoxText(frmMain& w, const char* name) {
    QWidget* c = w.control(QString::fromUtf8(name));
    if (auto* box = qobject_cast<QLineEdit*>(c))
        return box->text();
    if (auto* list = qobject_cast<QComboBox*>(c))
        return list->currentText();
    return QStringLiteral("<no such control>");
}

// What a read's box must show, as a property of the module.
enum class Shows { Ch1, Ch2, Ntc, Address, Baud, Offset1, Offset2, Type1, Type2 };

// The boxes each read fills, as the window's reply layouts give them.
const std::map<std::string, std::vector<std::pair<const char*, Shows>>> kReadBoxes = {
    {"Command8", {{"CH1", Shows::Ch1}}},
    {"Command9", {{"CH2", Shows::Ch2}}},
    {"Command12", {{"CH1", Shows::Ch1}, {"CH2", Shows::Ch2}}},
    {"Command25", {{"NtcTemp", Shows::Ntc}}},
    {"Command20", {{"fhGPRSaddr", Shows::Address}}},
    {"Command7", {{"bt", Shows::Baud}}},
    {"Command2", {{"just1", Shows::Offset1}}},
    {"Command14", {{"just2", Shows::Offset2}}},
    {"Command22", {{"just1", Shows::Offset1}, {"just2", Shows::Offset2}}},
    {"Command27", {{"Array_type_CH1", Shows::Type1}}},
    {"Command40", {{"Array_type_CH2", Shows::Type2}}},
    {"Command11", {{"Array_type_CH1", Shows::Type1}, {"Array_type_CH2", Shows::Type2}}},
};

QString ExpectedText(Shows what, const ModuleModel& m, frmMain& w) {
    switch (what) {
        case Shows::Ch1:
            return TenthsText(m.ch1 + m.offset1);
        case Shows::Ch2:
            return TenthsText(m.ch2 + m.offset2);
        case Shows::Ntc:
            return TenthsText(m.ntc);
        case Shows::Address:
            return QString::number(m.address);
        case Shows::Baud:
            return QStringLiteral("9600");
        case Shows::Offset1:
            return TenthsText(m.offset1);
        case Shows::Offset2:
            return TenthsText(m.offset2);
        case Shows::Type1:
            return w.Array_type_CH1->itemText(m.type1);
        case Shows::Type2:
            return w.Array_type_CH2->itemText(m.type2);
    }
    return {};
}

// The boxes a read fills, with what they must show for the module as modelled.
std::vector<std::pair<const char*, QString>> ExpectedBoxes(const std::string& button,
                                                           const ModuleModel& m, frmMain& w) {
    std::vector<std::pair<const char*, QString>> boxes;
    const auto found = kReadBoxes.find(button);
    if (found != kReadBoxes.end()) {
        for (const auto& [box, what] : found->second)
            boxes.push_back({box, ExpectedText(what, m, w)});
    }
    return boxes;
}

// Types the value a write sends into its box, as the operator would, and returns the change
// the module makes once it has taken the write.
std::function<void(ModuleModel&)> PrepareWrite(Write kind, int cycle, frmMain& w) {
    const Offset o1 = kOffsets[cycle % kOffsetCount];
    const Offset o2 = kOffsets[(cycle + 3) % kOffsetCount];
    const int t1 = (cycle + 1) % 2, t2 = cycle % 2;
    switch (kind) {
        case Write::Offset1:
            w.just1->setText(QString::fromUtf8(o1.text));
            return [o1](ModuleModel& m) { m.offset1 = o1.tenths; };
        case Write::Offset2:
            w.just2->setText(QString::fromUtf8(o2.text));
            return [o2](ModuleModel& m) { m.offset2 = o2.tenths; };
        case Write::Type1:
            w.Array_type_CH1->setCurrentIndex(t1);
            return [t1](ModuleModel& m) { m.type1 = t1; };
        case Write::Type2:
            w.Array_type_CH2->setCurrentIndex(t2);
            return [t2](ModuleModel& m) { m.type2 = t2; };
        case Write::Address:
            w.fhGPRSaddr->setText(QStringLiteral("7"));
            return [](ModuleModel&) {};
        case Write::None:
            break;
    }
    return {};
}

// The texts of the last n blocks of the monitor, oldest first (fewer when it has fewer).
std::vector<QString> MonitorTail(frmMain& w, int n) {
    std::vector<QString> texts;
    for (QTextBlock b = w.txtMonitor->document()->lastBlock(); b.isValid() && n-- > 0;
         b = b.previous())
        texts.insert(texts.begin(), b.text());
    return texts;
}

struct Tally {
    int clicks = 0, reads = 0, writes = 0;
    int simRequests = 0, simReplies = 0, spoiled = 0, noise = 0, withheld = 0, echoed = 0,
        dropped = 0;
    int goodSent = 0, badSent = 0, noneSent = 0;
    int shown = 0, valuesShown = 0, acksShown = 0, refused = 0, timeouts = 0, faults = 0;
    std::vector<double> handledMs;

    void add(const Tally& o) {
        clicks += o.clicks, reads += o.reads, writes += o.writes;
        simRequests += o.simRequests, simReplies += o.simReplies, spoiled += o.spoiled;
        noise += o.noise, withheld += o.withheld, echoed += o.echoed, dropped += o.dropped;
        goodSent += o.goodSent, badSent += o.badSent, noneSent += o.noneSent;
        shown += o.shown, valuesShown += o.valuesShown, acksShown += o.acksShown;
        refused += o.refused, timeouts += o.timeouts, faults += o.faults;
        handledMs.insert(handledMs.end(), o.handledMs.begin(), o.handledMs.end());
    }
};

struct MemorySample {
    double atS;
    double rssMB;
    int monitorLines;
    int clicks;
};

// Ticks every 20 ms on the UI thread: the longest gap between two ticks is the longest the
// event loop was kept from running. Its ticks are also the heartbeat the watchdog watches.
class StallMeter {
public:
    explicit StallMeter(std::atomic<long long>& beat) : beat_(beat) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
    }
    void start() {
        last_ = Clock::now();
        beat_ = NowMs();
        timer_.start();
    }
    // While the driver itself blocks the loop (restarting the simulator) nothing is measured.
    void pause() {
        timer_.stop();
        beat_ = 0;
    }
    double longestMs() const { return longest_; }
    void forgetLongest() { longest_ = 0; }
    // Seconds after `origin` at which the longest stall ended.
    double longestEndedS(Clock::time_point origin) const {
        return std::chrono::duration<double>(longestAt_ - origin).count();
    }

private:
    void tick() {
        const double gap = MsSince(last_);
        last_ = Clock::now();
        if (gap > longest_) {
            longest_ = gap;
            longestAt_ = last_;
        }
        beat_ = NowMs();
    }
    std::atomic<long long>& beat_;
    QTimer timer_;
    Clock::time_point last_, longestAt_;
    double longest_ = 0;
};

// A UI thread that stops altogether can report nothing: this thread then ends the run,
// stopping the simulator by its process id first.
class Watchdog {
public:
    Watchdog(std::atomic<long long>& beat, std::atomic<int>& simPid)
        : beat_(beat), simPid_(simPid), thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; })) {
            const long long beat = beat_;
            if (beat == 0 || NowMs() - beat < kWatchdogMs)
                continue;
            std::fprintf(stderr, "kx72_soak: HANG: the UI thread has not run for %lld s; ending\n",
                         (NowMs() - beat) / 1000);
            if (const int pid = simPid_; pid > 0)
                ::kill(pid, SIGTERM);
            std::_Exit(3);
        }
    }
    std::atomic<long long>& beat_;
    std::atomic<int>& simPid_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

struct Options {
    double minutes = 30;
    std::string sim = DefaultSimPath();
    int prefill = frmMain::kMonitorMaxLines - 400;
};

class Soak {
public:
    explicit Soak(const Options& o)
        : options_(o), live_(o.sim), meter_(beat_), watchdog_(beat_, simPid_) {}
    int run();

private:
    bool startPhase(const Phase& phase);
    void prefillMonitor();
    void click(const Step& step, int cycle, Tally& t);
    void evaluate(const Step& step, const SimExchange& ex, bool handled, int blocks,
                  const std::vector<QString>& sent, Tally& t);
    void fault(Tally& t, const std::string& button, const std::string& what);
    void sample();
    void noteBound();
    void report() const;
    double elapsedS() const { return MsSince(start_) / 1000; }

    Options options_;
    std::atomic<long long> beat_{0};
    std::atomic<int> simPid_{-1};
    LiveWindow live_;
    StallMeter meter_;
    Watchdog watchdog_;
    std::unique_ptr<LogTail> tail_;
    ModuleModel model_;
    Clock::time_point start_ = Clock::now();
    int blocksHandled_ = 0;  // ticks of the window's Timer1, one per block it took
    std::string phaseName_;
    std::vector<std::pair<std::string, Tally>> phases_;
    std::vector<std::string> faults_;
    int hangs_ = 0;
    double longestClickMs_ = 0, longestHandledMs_ = 0;
    double rssStart_ = 0, rssAfterPrefill_ = 0, rssEnd_ = 0;
    int prefilled_ = 0;
    double firstPassStallMs_ = 0;
    bool boundReached_ = false;
    MemorySample atBound_{};
    std::vector<MemorySample> samples_;
    int messagesAtLoad_ = 0;
    std::size_t messagesSeen_ = 0;
};

void Soak::fault(Tally& t, const std::string& button, const std::string& what) {
    ++t.faults;
    char at[32];
    std::snprintf(at, sizeof at, "%7.1f s", elapsedS());
    faults_.push_back(std::string(at) + "  " + phaseName_ + "  " + button + ": " + what);
}

bool Soak::startPhase(const Phase& phase) {
    meter_.pause();
    simPid_ = -1;
    std::vector<std::string> simOptions = kSimOptions;
    simOptions.insert(simOptions.end(), phase.options.begin(), phase.options.end());
    std::string error;
    const bool first = !tail_;
    tail_.reset();
    if (!live_.startSim(simOptions, &error)) {
        std::fprintf(stderr, "kx72_soak: %s\n", error.c_str());
        return false;
    }
    simPid_ = static_cast<int>(live_.sim().pid());
    tail_ = std::make_unique<LogTail>(live_.sim().logPath());
    if (first) {
        // Connected after the window's own handler, so it runs once the block has been handled.
        Timer* timer1 = live_.window().Timer1.get();
        QObject::connect(timer1, &Timer::Tick, timer1, [this] { ++blocksHandled_; });
        messagesAtLoad_ = static_cast<int>(live_.host().dialogs_.messages.size());
        messagesSeen_ = live_.host().dialogs_.messages.size();
        rssStart_ = ResidentMB();
        prefillMonitor();
    }
    if (!live_.openPort(&error)) {
        std::fprintf(stderr, "kx72_soak: %s\n", error.c_str());
        return false;
    }
    model_ = ModuleModel{};
    phaseName_ = phase.name;
    std::fprintf(stderr, "[soak %6.1f s] phase %s: kx72sim %d, options", elapsedS(), phase.name,
                 simPid_.load());
    for (const auto& o : simOptions) std::fprintf(stderr, " %s", o.c_str());
    std::fprintf(stderr, "\n");
    meter_.start();
    return true;
}

void Soak::prefillMonitor() {
    frmMain& w = live_.window();
    const int lines = w.txtMonitor->document()->blockCount();
    const int wanted = std::min(options_.prefill, frmMain::kMonitorMaxLines - 1);
    for (int i = lines; i < wanted; ++i)
        w.AppendMonitor(QStringLiteral("(soak filler line %1)").arg(i));
    prefilled_ = std::max(0, wanted - lines);
    // The window's first showing and the layout of the new lines happen in the event loop
    // that follows: measured here on their own, so that the run's figures are the steady state.
    meter_.start();
    RunEventsUntil([] { return false; }, 1000);
    firstPassStallMs_ = meter_.longestMs();
    meter_.pause();
    meter_.forgetLongest();
    rssAfterPrefill_ = ResidentMB();
}

void Soak::click(const Step& step, int cycle, Tally& t) {
    frmMain& w = live_.window();
    std::function<void(ModuleModel&)> change;
    if (step.write != Write::None) {
        change = PrepareWrite(step.write, cycle, w);
        ++t.writes;
    } else {
        ++t.reads;
        // These two reads leave their boxes as they were; emptied here, a box that shows the
        // value afterwards proves this reply filled it.
        if (std::string(step.button) == "Command25")
            w.NtcTemp->setText(QStringLiteral(" "));
        if (std::string(step.button) == "Command7")
            w.bt->setCurrentIndex(-1);
    }
    ++t.clicks;
    const int blocksBefore = blocksHandled_;
    auto* button = qobject_cast<QPushButton*>(w.control(QString::fromUtf8(step.button)));
    const auto clickStart = Clock::now();
    button->click();
    const double clickMs = MsSince(clickStart);
    longestClickMs_ = std::max(longestClickMs_, clickMs);
    if (clickMs > kHangMs) {
        ++hangs_;
        fault(t, step.button, "click() took " + std::to_string(clickMs) + " ms to return");
    }
    const std::vector<QString> sent = MonitorTail(w, 3);

    const auto handledNow = [&] { return blocksHandled_ > blocksBefore; };
    bool handled = RunEventsUntil(handledNow, kNoReplyMs);
    std::vector<std::string> lines = tail_->newLines();
    if (!handled && !ReadExchange(lines).block().empty()) {
        // The module did send something: it must be handled, if later than expected.
        handled = RunEventsUntil(handledNow, static_cast<int>(kHangMs - MsSince(clickStart)));
        if (!handled) {
            ++hangs_;
            fault(t, step.button, "the module sent a reply, not handled within 5 s");
        }
    }
    const double handledMs = MsSince(clickStart);
    const std::vector<std::string> more = tail_->newLines();
    lines.insert(lines.end(), more.begin(), more.end());
    const SimExchange ex = ReadExchange(lines);
    if (handled) {
        t.handledMs.push_back(handledMs);
        longestHandledMs_ = std::max(longestHandledMs_, handledMs);
    }
    evaluate(step, ex, handled, blocksHandled_ - blocksBefore, sent, t);
    if (change && ex.replies > 0 && !ex.exceptionReply())
        change(model_);

    const auto& messages = live_.host().dialogs_.messages;
    for (; messagesSeen_ < messages.size(); ++messagesSeen_)
        fault(t, step.button, "message box \"" + messages[messagesSeen_].text.toStdString() + "\"");
    noteBound();
}

void Soak::evaluate(const Step& step, const SimExchange& ex, bool handled, int blocks,
                    const std::vector<QString>& sent, Tally& t) {
    frmMain& w = live_.window();
    const std::string button = step.button;
    t.simRequests += static_cast<int>(ex.requests.size());
    t.simReplies += ex.replies;
    t.spoiled += ex.spoiled, t.noise += ex.noise, t.withheld += ex.withheld;
    t.echoed += !ex.echo.empty(), t.dropped += ex.dropped;

    if (sent.size() < 3 || sent[0] != QStringLiteral("发送: ") || !sent[2].isEmpty()) {
        fault(t, button, "no \"发送: \" lines for the request");
        return;
    }
    if (ex.requests.size() != 1 || ex.requests[0] != sent[1].toStdString()) {
        fault(t, button,
              "the module received " + std::to_string(ex.requests.size()) +
                  " requests, the window sent " + sent[1].toStdString());
    }
    if (ex.exceptionReply())
        fault(t, button, "the module refused the request: " + HexText(ex.reply));
    if (blocks > 1)
        fault(t, button, std::to_string(blocks) + " blocks handled for one reply");

    const Bytes block = ex.block();
    const bool good = PassesCrc(block);
    if (block.empty())
        ++t.noneSent;
    else
        ++(good ? t.goodSent : t.badSent);

    const std::vector<QString> tail = MonitorTail(w, 5);
    const bool shown = tail.size() == 5 && tail[2] == QStringLiteral("接收: ");
    if (!handled) {
        if (block.empty())
            ++t.timeouts;
        return;
    }
    if (block.empty()) {
        fault(t, button, "a block was handled though the module sent nothing");
        return;
    }
    if (shown) {
        if (!good) {
            fault(t, button, "a bad reply was shown: " + tail[3].toStdString());
            return;
        }
        if (tail[0] != sent[0] || tail[1] != sent[1] || tail[3].toStdString() != HexText(block)) {
            fault(t, button,
                  "shown " + tail[3].toStdString() + ", the module sent " + HexText(block));
            return;
        }
        ++t.shown;
        if (step.write != Write::None) {
            ++t.acksShown;
            return;
        }
        for (const auto& [box, expected] : ExpectedBoxes(button, model_, w)) {
            if (BoxText(w, box) != expected) {
                fault(t, button,
                      std::string(box) + " shows \"" + BoxText(w, box).toStdString() +
                          "\", expected \"" + expected.toStdString() + "\"");
                return;
            }
        }
        ++t.valuesShown;
        return;
    }
    if (good) {
        fault(t, button, "a good reply was not shown: " + HexText(block));
        return;
    }
    // Refused: the window drops such a block without a line of its own, so the monitor must
    // end with the request's lines, and the read's boxes must still be empty.
    if (tail.size() < 3 || tail[tail.size() - 3] != sent[0] || tail[tail.size() - 2] != sent[1]) {
        fault(t, button, "the monitor changed after a refused reply");
        return;
    }
    for (const auto& entry : ExpectedBoxes(button, model_, w)) {
        if (!BoxText(w, entry.first).trimmed().isEmpty()) {
            fault(t, button,
                  std::string(entry.first) + " was filled from a refused reply: \"" +
                      BoxText(w, entry.first).toStdString() + "\"");
            return;
        }
    }
    ++t.refused;
}

void Soak::noteBound() {
    if (boundReached_ ||
        live_.window().txtMonitor->document()->blockCount() < frmMain::kMonitorMaxLines)
        return;
    boundReached_ = true;
    int clicks = 0;
    for (const auto& p : phases_) clicks += p.second.clicks;
    atBound_ = {elapsedS(), ResidentMB(), frmMain::kMonitorMaxLines, clicks};
}

void Soak::sample() {
    Tally total;
    for (const auto& p : phases_) total.add(p.second);
    const double rss = ResidentMB();
    const int lines = live_.window().txtMonitor->document()->blockCount();
    samples_.push_back({elapsedS(), rss, lines, total.clicks});
    std::fprintf(stderr,
                 "[soak %6.1f s] %s: clicks %d, shown %d, refused %d, timeouts %d, faults %d, "
                 "hangs %d; VmRSS %.1f MB; monitor %d lines\n",
                 elapsedS(), phaseName_.c_str(), total.clicks, total.shown, total.refused,
                 total.timeouts, total.faults, hangs_, rss, lines);
}

int Soak::run() {
    const double phaseMs = options_.minutes * 60000.0 / static_cast<double>(kPhases.size());
    QTimer minute;
    QObject::connect(&minute, &QTimer::timeout, &minute, [this] { sample(); });
    minute.start(60000);
    for (const Phase& phase : kPhases) {
        if (!startPhase(phase))
            return 2;
        phases_.push_back({phase.name, Tally{}});
        const auto phaseStart = Clock::now();
        for (int i = 0; MsSince(phaseStart) < phaseMs; ++i) {
            const int n = static_cast<int>(kCycle.size());
            click(kCycle[static_cast<std::size_t>(i % n)], i / n, phases_.back().second);
        }
    }
    meter_.pause();
    minute.stop();
    live_.closePort();
    live_.stopSim();
    simPid_ = -1;
    if (meter_.longestMs() > kHangMs) {
        ++hangs_;
        faults_.push_back("the event loop stalled for " + std::to_string(meter_.longestMs()) +
                          " ms");
    }
    rssEnd_ = ResidentMB();
    samples_.push_back(
        {elapsedS(), rssEnd_, live_.window().txtMonitor->document()->blockCount(), 0});
    report();
    Tally total;
    for (const auto& p : phases_) total.add(p.second);
    return total.faults == 0 && hangs_ == 0 && faults_.empty() ? 0 : 1;
}

void Soak::report() const {
    Tally total;
    for (const auto& p : phases_) total.add(p.second);
    std::printf("kx72_soak: %.1f min, %zu phases of %.1f s each, 9600 bit/s, kx72sim %s\n",
                options_.minutes, kPhases.size(), options_.minutes * 60 / kPhases.size(),
                options_.sim.c_str());
    std::printf(
        "  window: real frmMain offscreen, Qt timers, QtSerialLibrary on a pseudo-terminal "
        "pinned as COM3\n");
    if (prefilled_ > 0)
        std::printf(
            "  monitor: %d filler lines appended at the start (AppendMonitor), so that "
            "it reaches its bound of %d lines early in the run\n",
            prefilled_, frmMain::kMonitorMaxLines);
    std::printf(
        "  the event loop's first second after the window was shown%s held a stall of "
        "%.1f ms (not counted below)\n",
        prefilled_ > 0 ? " and filled" : "", firstPassStallMs_);
    std::printf("  message boxes at the window's load: %d\n\n", messagesAtLoad_);

    std::printf(
        "%-16s %6s %5s %6s | %5s %5s %7s %5s %8s %6s | %5s %5s | %5s %6s %4s %7s %8s | %6s "
        "| %8s %8s\n",
        "phase", "clicks", "reads", "writes", "simRX", "simTX", "spoiled", "noise", "withheld",
        "echoed", "good", "bad", "shown", "values", "acks", "refused", "timeouts", "faults",
        "med ms", "max ms");
    auto row = [](const std::string& name, const Tally& t) {
        const double maxMs =
            t.handledMs.empty() ? 0 : *std::max_element(t.handledMs.begin(), t.handledMs.end());
        std::printf(
            "%-16s %6d %5d %6d | %5d %5d %7d %5d %8d %6d | %5d %5d | %5d %6d %4d %7d %8d | "
            "%6d | %8.0f %8.0f\n",
            name.c_str(), t.clicks, t.reads, t.writes, t.simRequests, t.simReplies, t.spoiled,
            t.noise, t.withheld, t.echoed, t.goodSent, t.badSent, t.shown, t.valuesShown,
            t.acksShown, t.refused, t.timeouts, t.faults, Median(t.handledMs), maxMs);
    };
    for (const auto& p : phases_) row(p.first, p.second);
    row("total", total);
    std::printf(
        "\n  simRX/simTX: requests the module received and replies it put on the line (its log);\n"
        "  good/bad: what reached the window as one block (echo + reply) passes/fails the CRC;\n"
        "  shown: a \"接收: \" line with exactly those bytes; values: a read whose boxes then "
        "show\n"
        "  the module's values; acks: a write's reply shown; refused: a block the window took "
        "and\n"
        "  dropped (by design without a line of its own: the monitor keeps only the request's\n"
        "  \"发送: \" lines, and the read's boxes stay empty); timeouts: no block within %d ms;\n"
        "  med/max ms: click to the block handled (the window's 300 ms delay included).\n\n",
        kNoReplyMs);

    std::printf(
        "Hangs (limit %.0f ms): %d; longest click() %.1f ms; longest event-loop stall "
        "%.1f ms (ended at %.1f s); longest click to handled %.0f ms\n",
        kHangMs, hangs_, longestClickMs_, meter_.longestMs(), meter_.longestEndedS(start_),
        longestHandledMs_);
    std::printf("Memory (VmRSS): start %.1f MB, after the filler %.1f MB, ", rssStart_,
                rssAfterPrefill_);
    if (boundReached_)
        std::printf("at the bound %.1f MB (%.1f s, after %d clicks), ", atBound_.rssMB,
                    atBound_.atS, atBound_.clicks);
    else
        std::printf("bound of %d lines not reached, ", frmMain::kMonitorMaxLines);
    std::printf("end %.1f MB\n", rssEnd_);
    for (const MemorySample& s : samples_)
        std::printf("  %7.1f s  %7.1f MB  monitor %6d lines\n", s.atS, s.rssMB, s.monitorLines);
    if (boundReached_) {
        double lo = atBound_.rssMB, hi = atBound_.rssMB;
        for (const MemorySample& s : samples_) {
            if (s.atS >= atBound_.atS)
                lo = std::min(lo, s.rssMB), hi = std::max(hi, s.rssMB);
        }
        std::printf(
            "  after the bound: %.1f to %.1f MB; end minus at-bound %+.1f MB over %.1f "
            "min\n",
            lo, hi, rssEnd_ - atBound_.rssMB, (elapsedS() - atBound_.atS) / 60);
    }

    std::printf("\nVerdict:\n");
    std::printf("  no hang:                         %s\n", hangs_ == 0 ? "yes" : "NO");
    std::printf("  every good reply shown:          %s (%d of %d, %d with their values)\n",
                total.shown == total.goodSent ? "yes" : "NO", total.shown, total.goodSent,
                total.valuesShown);
    std::printf("  every bad reply refused:         %s (%d of %d)\n",
                total.refused == total.badSent ? "yes" : "NO", total.refused, total.badSent);
    std::printf("  faults:                          %zu\n", faults_.size());
    const std::size_t shownFaults = std::min<std::size_t>(faults_.size(), 40);
    for (std::size_t i = 0; i < shownFaults; ++i) std::printf("    %s\n", faults_[i].c_str());
    if (faults_.size() > shownFaults)
        std::printf("    ... and %zu more\n", faults_.size() - shownFaults);
}

const char* const kUsage =
    "Usage: kx72_soak [--minutes M] [--sim PATH] [--prefill LINES]\n"
    "  --minutes M      the whole run, in five equal phases (default 30)\n"
    "  --sim PATH       the kx72sim to run (default: the one built with this program)\n"
    "  --prefill LINES  fill the monitor to this many lines first (default 99600; 0: none)\n";

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        char* end = nullptr;
        if (arg == "--minutes") {
            o.minutes = std::strtod(value.c_str(), &end);
            if (*end != '\0' || !(o.minutes > 0))
                return false;
        } else if (arg == "--sim") {
            o.sim = value;
        } else if (arg == "--prefill") {
            o.prefill = static_cast<int>(std::strtol(value.c_str(), &end, 10));
            if (*end != '\0' || o.prefill < 0)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace
}  // namespace kx72::bench

int main(int argc, char** argv) {
    kx72::bench::Options options;
    if (!kx72::bench::ParseOptions(argc, argv, options)) {
        std::fputs(kx72::bench::kUsage, stderr);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kx72::bench::Soak soak(options);
    return soak.run();
}
