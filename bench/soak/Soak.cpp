// kx72_soak: the real window against kx72sim under faults, for a long run. A driver presses the
// read and write buttons, one at a time or two or three within 50 ms, and checks every outcome
// against the simulator's own frame log: the monitor lines each request must give (its reply,
// an echo taken off in front of it, a refused block followed by "无应答", an exception by its
// name), the value each read's boxes must show, the message box each failed write must give.
// No press may hang, and the resident memory must stay flat once the monitor has reached its
// bound.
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
#include <climits>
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
#include "RequestQueue.h"
#include "frmMain.h"

namespace kx72::bench {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// A request that has not ended this long after its press (answered, refused by the module or
// given up at its answer time, which is under a second at 9600 bit/s) is a hang.
constexpr double kHangMs = 5000;
// With no heartbeat from the UI thread for this long the run is ended from outside it.
constexpr long long kWatchdogMs = 60000;
// The pauses between the presses of a burst, in turn; two pauses and the event loop's own
// lateness stay within 50 ms.
constexpr int kBurstGapsMs[] = {0, 4, 8, 15, 2, 11};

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

// The last two bytes (CRC low byte first) are the CRC of everything before them.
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

QString HexLine(const Bytes& bytes) {
    return QString::fromStdString(HexText(bytes));
}

int Word(const Bytes& frame, std::size_t high) {
    return frame[high] << 8 | frame[high + 1];
}

int Signed16(int word) {
    return word >= 0x8000 ? word - 0x10000 : word;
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

// The monitor's line for an exception reply, with the code's name as the operator reads it.
QString ExceptionLine(std::uint8_t function, std::uint8_t code) {
    static const std::map<int, const char*> kNames = {
        {0x01, "非法功能"},       {0x02, "非法数据地址"},   {0x03, "非法数据值"},
        {0x04, "从站设备故障"},   {0x05, "确认"},           {0x06, "从站设备忙"},
        {0x08, "存储奇偶性差错"}, {0x0A, "网关路径不可用"}, {0x0B, "网关目标设备无响应"},
    };
    const auto name = kNames.find(code);
    char head[64];
    std::snprintf(head, sizeof head, "异常应答: 功能码 %02X, 异常码 %02X (", function, code);
    return QString::fromUtf8(head) +
           QString::fromUtf8(name == kNames.end() ? "未知异常" : name->second) +
           QStringLiteral(")");
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double Largest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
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

// The simulator puts FF 00 FF before a reply for --noise-every.
constexpr std::size_t kNoiseBytes = 3;

// What the simulator did with one request, from its log.
struct SimExchange {
    Bytes request;  // the RX line
    Bytes echo;     // the bytes echoed back as the request came in (--echo)
    Bytes reply;    // the TX line: what went on the line, noise and spoiled CRC included
    bool replied = false, spoiled = false, noise = false, withheld = false, forced = false;

    // The window gathers the echo and the reply into one block: the echo comes at once, the
    // reply within milliseconds, far inside the silence that ends a block.
    Bytes block() const {
        Bytes all = echo;
        all.insert(all.end(), reply.begin(), reply.end());
        return all;
    }
    // The reply without the noise in front of it.
    Bytes frame() const {
        if (!noise || reply.size() < kNoiseBytes)
            return reply;
        return Bytes(reply.begin() + kNoiseBytes, reply.end());
    }
    bool exceptionReply() const {
        const Bytes f = frame();
        return f.size() == 5 && (f[1] & 0x80) != 0;
    }
};

struct SimRun {
    std::vector<SimExchange> exchanges;  // one per request, in the order they came
    std::vector<std::string> odd;        // lines that belong to no exchange the driver expects
};

bool StartsWith(const std::string& line, const char* head) {
    return line.rfind(head, 0) == 0;
}

SimRun ReadExchanges(const std::vector<std::string>& lines) {
    SimRun run;
    Bytes echo;  // logged as the bytes come, before the request they make up
    for (const std::string& line : lines) {
        if (StartsWith(line, "ECHO ")) {
            const Bytes b = ParseHex(line.substr(5));
            echo.insert(echo.end(), b.begin(), b.end());
            continue;
        }
        if (StartsWith(line, "RX ")) {
            SimExchange ex;
            ex.request = ParseHex(line.substr(3));
            ex.echo = std::move(echo);
            echo.clear();
            run.exchanges.push_back(std::move(ex));
            continue;
        }
        // A new station address or rate is noted once its reply is out: nothing to check.
        if (StartsWith(line, "NOTE station address now") || StartsWith(line, "NOTE rate now"))
            continue;
        SimExchange* ex = run.exchanges.empty() ? nullptr : &run.exchanges.back();
        if (ex && StartsWith(line, "TX ") && !ex->replied) {
            ex->reply = ParseHex(line.substr(3));
            ex->replied = true;
        } else if (ex && StartsWith(line, "NOTE CRC spoiled")) {
            ex->spoiled = true;
        } else if (ex && StartsWith(line, "NOTE noise")) {
            ex->noise = true;
        } else if (ex && StartsWith(line, "NOTE reply withheld")) {
            ex->withheld = true;
        } else if (ex && StartsWith(line, "NOTE exception")) {
            ex->forced = true;
        } else {
            run.odd.push_back(line);  // DROP, IGNORED, a second reply, a full line, ...
        }
    }
    if (!echo.empty())
        run.odd.push_back("ECHO " + HexText(echo) + " (no request followed)");
    return run;
}

// What the window must show for one exchange, after its own "发送: " lines.
struct Outcome {
    enum class End { Answered, Exception, NoAnswer };
    std::vector<QString> lines;
    End end = End::NoAnswer;
    bool refused = false;    // a block came and was refused
    QString writeFailure;    // why a write that was not answered failed, as its message box says
    std::string unmodelled;  // not empty: the driver cannot tell what is right here
};

Outcome ExpectedOutcome(const SimExchange& ex) {
    Outcome o;
    const bool echoed = !ex.echo.empty();
    if (echoed && ex.echo != ex.request) {
        o.unmodelled = "the echo " + HexText(ex.echo) + " is not the request";
        return o;
    }
    if (echoed)
        o.lines = {QStringLiteral("回波: "), HexLine(ex.echo)};
    if (!ex.replied) {
        o.lines.push_back(QStringLiteral("无应答"));
        o.writeFailure =
            echoed ? QStringLiteral("只收到回波, 模块无应答") : QStringLiteral("无应答");
        return o;
    }
    if (!ex.noise && PassesCrc(ex.reply)) {
        // The echo is taken off and the reply behind it decoded.
        o.lines.push_back(QStringLiteral("接收: "));
        o.lines.push_back(HexLine(ex.reply));
        o.end = Outcome::End::Answered;
        if (ex.exceptionReply()) {
            o.lines.push_back(ExceptionLine(ex.reply[1], ex.reply[2]));
            o.end = Outcome::End::Exception;
            o.writeFailure = o.lines.back();
        }
        return o;
    }
    // Noise in front of the reply or a spoiled CRC: the block is refused whole, an echo in
    // front of it included, and the request then ends at its answer time.
    const Bytes block = ex.block();
    QString reason;
    if (!PassesCrc(block))
        reason = QStringLiteral("拒收(CRC错误)");
    else if (ex.noise && !echoed)
        reason = QStringLiteral("拒收(非本次应答)");  // the noise's 00 stands for the function
    else
        o.unmodelled = "a spoiled block " + HexText(block) + " that passes the CRC";
    if (!o.unmodelled.empty())
        return o;
    o.lines = {reason + QStringLiteral(": "), HexLine(block), QStringLiteral("无应答")};
    o.refused = true;
    o.writeFailure = QStringLiteral("应答被") + reason;
    return o;
}

// ---- the driver -----------------------------------------------------------------------

struct Phase {
    const char* name;
    std::vector<std::string> options;
    bool bursts;  // two or three presses within 50 ms, instead of one press at a time
};

// Each phase runs a fresh simulator with one fault. A split gap of 150 ms makes two blocks
// for the port object (over 100 ms of silence), which the window must join: the second block
// restarts its 300 ms delay before it has run out.
const std::vector<Phase> kPhases = {
    {"bad-crc-every 7", {"--bad-crc-every", "7"}, false},
    {"split 150", {"--split", "150"}, false},
    {"noise-every 9", {"--noise-every", "9"}, false},
    {"silent-every 5", {"--silent-every", "5"}, false},
    // CH2's temperature, and the reads and the write of CH2's sensor type.
    {"exception", {"--exception", "41:4", "--exception", "601:6"}, false},
    {"bursts", {}, true},
    // Last: the window goes on expecting an echo on a port number that has once shown one, so
    // a phase after this one would be judged against an echo its module does not send.
    {"echo", {"--echo"}, false},
};

const std::vector<std::string> kSimOptions = {"--baud", "9600",  "--address", "7",     "--ch1",
                                              "25.3",   "--ch2", "24.8",      "--ntc", "31.5"};

// The module as the driver expects it; a fresh simulator starts so. Values in tenths.
struct ModuleModel {
    int ch1 = 253, ch2 = 248;
    std::map<int, int> registers = {{1, 7},   {3, 5},   {5, 315}, {500, 0},
                                    {501, 0}, {600, 0}, {601, 0}};
    // A register's value as the module reads it back; INT_MIN for one it does not have.
    int value(int reg) const {
        if (reg == 40)
            return ch1 + registers.at(500);
        if (reg == 41)
            return ch2 + registers.at(501);
        const auto found = registers.find(reg);
        return found == registers.end() ? INT_MIN : found->second;
    }
};

// How a read's reply word is shown in its box.
enum class Shown { Temperature, Offset, Decimal, ListWord, ListLowByte };

struct BoxWord {
    const char* box;
    int word;  // position of the register in the reply
    Shown shown;
};

struct ReadButton {
    int reg, count;  // the registers it reads
    std::vector<BoxWord> boxes;
};

// Each read button's request and the boxes its reply fills.
const std::map<std::string, ReadButton> kReads = {
    {"Command8", {40, 1, {{"CH1", 0, Shown::Temperature}}}},
    {"Command9", {41, 1, {{"CH2", 0, Shown::Temperature}}}},
    {"Command12", {40, 2, {{"CH1", 0, Shown::Temperature}, {"CH2", 1, Shown::Temperature}}}},
    {"Command25", {5, 1, {{"NtcTemp", 0, Shown::Temperature}}}},
    {"Command20", {1, 1, {{"fhGPRSaddr", 0, Shown::Decimal}}}},
    {"Command7", {3, 1, {{"bt", 0, Shown::ListLowByte}}}},
    {"Command2", {500, 1, {{"just1", 0, Shown::Offset}}}},
    {"Command14", {501, 1, {{"just2", 0, Shown::Offset}}}},
    {"Command22", {500, 2, {{"just1", 0, Shown::Offset}, {"just2", 1, Shown::Offset}}}},
    {"Command27", {600, 1, {{"Array_type_CH1", 0, Shown::ListWord}}}},
    {"Command40", {601, 1, {{"Array_type_CH2", 0, Shown::ListWord}}}},
    {"Command11",
     {600,
      2,
      {{"Array_type_CH1", 0, Shown::ListLowByte}, {"Array_type_CH2", 1, Shown::ListLowByte}}}},
};

struct WriteButton {
    int reg;
    const char* caption;  // its frame's and its own caption, as a failed write names it
};

// No write of the baud rate: the window would lose the module. The station address is
// written as it is.
const std::map<std::string, WriteButton> kWrites = {
    {"Command3", {500, "偏移值设置 设置"}},      {"Command13", {501, "偏移值设置 设置"}},
    {"Command26", {600, "传感器类型设置 设置"}}, {"Command41", {601, "传感器类型设置 设置"}},
    {"Command21", {1, "站地址设置 设置"}},
};

struct Offset {
    const char* text;
    int tenths;
};
const Offset kOffsets[] = {{"1.5", 15},  {"-2", -20},   {"0.3", 3},   {"0", 0},
                           {"-0.7", -7}, {"12.8", 128}, {"100", 1000}};
constexpr int kOffsetCount = sizeof kOffsets / sizeof kOffsets[0];

// Every read button, each write just before the read that shows what it wrote.
const std::vector<std::vector<const char*>> kCycle = {
    {"Command8"},  {"Command3"},  {"Command2"},  {"Command8"},  {"Command13"}, {"Command14"},
    {"Command9"},  {"Command12"}, {"Command22"}, {"Command26"}, {"Command27"}, {"Command41"},
    {"Command40"}, {"Command11"}, {"Command21"}, {"Command20"}, {"Command25"}, {"Command7"},
};

// Two or three presses within 50 ms: reads of other registers, a write and the read of what
// it wrote, a read of what a write is about to change. No two reads of one burst fill the
// same box, so every box shows one reply; no write comes after a read of its own box.
const std::vector<std::vector<const char*>> kBursts = {
    {"Command8", "Command9", "Command3"},    {"Command2", "Command20", "Command25"},
    {"Command13", "Command14", "Command12"}, {"Command40", "Command7"},
    {"Command26", "Command27", "Command22"}, {"Command41", "Command11"},
    {"Command21", "Command9", "Command20"},
};

QString BoxText(frmMain& w, const char* name) {
    QWidget* c = w.control(QString::fromUtf8(name));
    if (auto* box = qobject_cast<QLineEdit*>(c))
        return box->text();
    if (auto* list = qobject_cast<QComboBox*>(c))
        return list->currentText();
    return QStringLiteral("<no such control>");
}

// What a box shows for a reply word, worked out here from the module's bytes; an empty text
// where the window leaves the box as the press left it (blank).
QString ShownText(frmMain& w, const BoxWord& b, int word) {
    auto* list = qobject_cast<QComboBox*>(w.control(QString::fromUtf8(b.box)));
    const auto item = [&](int position) {
        return list && position < list->count() ? list->itemText(position) : QString();
    };
    switch (b.shown) {
        case Shown::Temperature:
            return Signed16(word) == -2048 ? QStringLiteral("错误") : TenthsText(Signed16(word));
        case Shown::Offset:
            return TenthsText(Signed16(word));
        case Shown::Decimal:
            return QString::number(word);
        case Shown::ListWord:
            return item(word);
        case Shown::ListLowByte:
            return item(word & 0xFF);
    }
    return {};
}

// Types the value a write sends into its box, as the operator would; returns the value.
int PrepareWrite(int reg, int n, frmMain& w) {
    const Offset o = kOffsets[n % kOffsetCount];
    const int type = n % 2;
    switch (reg) {
        case 500:
            w.control<QLineEdit>("just1")->setText(QString::fromUtf8(o.text));
            return o.tenths;
        case 501:
            w.control<QLineEdit>("just2")->setText(QString::fromUtf8(o.text));
            return o.tenths;
        case 600:
            w.control<QComboBox>("Array_type_CH1")->setCurrentIndex(type);
            return type;
        case 601:
            w.control<QComboBox>("Array_type_CH2")->setCurrentIndex(type);
            return type;
        default:
            w.control<QLineEdit>("fhGPRSaddr")->setText(QStringLiteral("7"));
            return 7;
    }
}

// The texts of the last n blocks of the monitor, oldest first (fewer when it has fewer). The
// last is empty: every line is appended with its line break.
std::vector<QString> MonitorTail(frmMain& w, int n) {
    std::vector<QString> texts;
    for (QTextBlock b = w.control<QPlainTextEdit>("txtMonitor")->document()->lastBlock();
         b.isValid() && n-- > 0; b = b.previous())
        texts.insert(texts.begin(), b.text());
    return texts;
}

// The monitor from the line before the first press on: found where that line is followed by
// the first request's own two lines, looking back further than the lines expected, so that
// lines too many or too few show as such. When it is not found, as many lines as expected.
std::vector<QString> LinesSincePress(frmMain& w, const std::vector<QString>& expected) {
    const std::vector<QString> tail = MonitorTail(w, static_cast<int>(expected.size()) + 40);
    if (expected.size() >= 3 && tail.size() >= 3) {
        for (std::size_t j = tail.size() - 2; j-- > 0;) {
            if (tail[j] == expected[0] && tail[j + 1] == expected[1] && tail[j + 2] == expected[2])
                return std::vector<QString>(tail.begin() + static_cast<std::ptrdiff_t>(j),
                                            tail.end());
        }
    }
    const std::size_t n = std::min(tail.size(), expected.size());
    return std::vector<QString>(tail.end() - static_cast<std::ptrdiff_t>(n), tail.end());
}

QString LastLine(frmMain& w) {
    const std::vector<QString> tail = MonitorTail(w, 2);
    return tail.size() == 2 ? tail[0] : QString();
}

struct Tally {
    int clicks = 0, reads = 0, writes = 0, presses = 0;
    // The module's side, from its log.
    int simRequests = 0, simReplies = 0, spoiled = 0, noise = 0, withheld = 0, echoed = 0,
        forced = 0, odd = 0;
    // What reached the window: a reply with a right CRC (an exception too), a spoiled or noisy
    // one, nothing; and what the window must then say.
    int goodSent = 0, badSent = 0, noneSent = 0, exceptionsDue = 0, readsAnswered = 0,
        writesAnswered = 0, failedWritesDue = 0;
    // The window's side, from its monitor, its boxes and its message boxes.
    int shown = 0, echoesShown = 0, valuesShown = 0, acksShown = 0, refused = 0, noAnswer = 0,
        exceptionsShown = 0, failedWrites = 0;
    int faults = 0, hangs = 0;
    std::vector<double> endMs;  // press to its request's end
    double widestBurstMs = 0;   // first to last press of one burst

    void add(const Tally& o) {
        clicks += o.clicks, reads += o.reads, writes += o.writes, presses += o.presses;
        simRequests += o.simRequests, simReplies += o.simReplies, spoiled += o.spoiled;
        noise += o.noise, withheld += o.withheld, echoed += o.echoed, forced += o.forced;
        odd += o.odd;
        goodSent += o.goodSent, badSent += o.badSent, noneSent += o.noneSent;
        exceptionsDue += o.exceptionsDue, readsAnswered += o.readsAnswered;
        writesAnswered += o.writesAnswered, failedWritesDue += o.failedWritesDue;
        shown += o.shown, echoesShown += o.echoesShown, valuesShown += o.valuesShown;
        acksShown += o.acksShown, refused += o.refused, noAnswer += o.noAnswer;
        exceptionsShown += o.exceptionsShown, failedWrites += o.failedWrites;
        faults += o.faults, hangs += o.hangs;
        endMs.insert(endMs.end(), o.endMs.begin(), o.endMs.end());
        widestBurstMs = std::max(widestBurstMs, o.widestBurstMs);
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

// One press of a burst.
struct Press {
    std::string button;
    bool write = false;
    int value = 0;  // a write's value, as typed into its box
    Clock::time_point at;
};

class Soak {
public:
    explicit Soak(const Options& o)
        : options_(o), live_(o.sim), meter_(beat_), watchdog_(beat_, simPid_) {}
    int run();

private:
    bool startPhase(const Phase& phase);
    void prefillMonitor();
    void press(const std::vector<const char*>& buttons, Tally& t);
    void evaluate(const std::vector<Press>& presses, const SimRun& run, const QString& context,
                  std::size_t messagesBefore, Tally& t);
    void checkRequest(const Press& p, const SimExchange& ex, Tally& t);
    void fault(Tally& t, const std::string& who, const std::string& what);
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
    // Every request the window ended (answered, refused by the module, or given up), in order.
    std::vector<std::pair<std::string, Clock::time_point>> ended_;
    // The monitor's last line once the last press was checked: nothing may follow it unasked.
    QString lastChecked_;
    int writesTyped_ = 0;
    std::string phaseName_;
    std::vector<std::pair<std::string, Tally>> phases_;
    std::vector<std::string> faults_;
    int stalls_ = 0;
    double longestClickMs_ = 0;
    double rssStart_ = 0, rssAfterPrefill_ = 0, rssEnd_ = 0;
    int prefilled_ = 0;
    double firstPassStallMs_ = 0;
    bool boundReached_ = false;
    MemorySample atBound_{};
    std::vector<MemorySample> samples_;
    int messagesAtLoad_ = 0;
};

void Soak::fault(Tally& t, const std::string& who, const std::string& what) {
    ++t.faults;
    char at[32];
    std::snprintf(at, sizeof at, "%7.1f s", elapsedS());
    faults_.push_back(std::string(at) + "  " + phaseName_ + "  " + who + ": " + what);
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
        // Connected after the window's own handler, so it runs once the window has shown the
        // request's end (its "无应答", its message box).
        const RequestQueue* queue = live_.window().requestQueue();
        QObject::connect(queue, &RequestQueue::Ended, queue,
                         [this](const Request& r, const RequestResult&) {
                             ended_.emplace_back(r.key, Clock::now());
                         });
        messagesAtLoad_ = static_cast<int>(live_.host().dialogs_.messages.size());
        rssStart_ = ResidentMB();
        prefillMonitor();
    }
    if (!live_.openPort(&error)) {
        std::fprintf(stderr, "kx72_soak: %s\n", error.c_str());
        return false;
    }
    model_ = ModuleModel{};
    phaseName_ = phase.name;
    lastChecked_ = LastLine(live_.window());
    std::fprintf(stderr, "[soak %6.1f s] phase %s: kx72sim %d, options", elapsedS(), phase.name,
                 simPid_.load());
    for (const auto& o : simOptions) std::fprintf(stderr, " %s", o.c_str());
    std::fprintf(stderr, "\n");
    meter_.start();
    return true;
}

void Soak::prefillMonitor() {
    frmMain& w = live_.window();
    const int lines = w.control<QPlainTextEdit>("txtMonitor")->document()->blockCount();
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

void Soak::press(const std::vector<const char*>& buttons, Tally& t) {
    frmMain& w = live_.window();
    std::string who;
    for (const char* b : buttons) who += (who.empty() ? "" : "+") + std::string(b);
    // Whatever came after the last check came unasked.
    if (LastLine(w) != lastChecked_)
        fault(t, who,
              "the monitor went on after the last request: \"" + LastLine(w).toStdString() + "\"");
    const QString context = LastLine(w);
    const std::size_t endedBefore = ended_.size();
    const std::size_t messagesBefore = live_.host().dialogs_.messages.size();

    std::vector<Press> presses;
    const auto first = Clock::now();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const int gap = kBurstGapsMs[(t.presses + i) % (sizeof kBurstGapsMs / sizeof(int))];
        if (i > 0 && gap > 0)
            RunEventsUntil([] { return false; }, gap);
        Press p;
        p.button = buttons[i];
        const auto write = kWrites.find(p.button);
        p.write = write != kWrites.end();
        if (p.write) {
            p.value = PrepareWrite(write->second.reg, writesTyped_++, w);
            ++t.writes;
        } else {
            ++t.reads;
            // These two reads leave their boxes as they were; emptied here, a box that shows
            // the value afterwards proves this reply filled it.
            if (p.button == "Command25")
                w.control<QLineEdit>("NtcTemp")->setText(QStringLiteral(" "));
            if (p.button == "Command7")
                w.control<QComboBox>("bt")->setCurrentIndex(-1);
        }
        ++t.clicks;
        auto* button = qobject_cast<QPushButton*>(w.control(QString::fromUtf8(buttons[i])));
        p.at = Clock::now();
        button->click();
        const double clickMs = MsSince(p.at);
        longestClickMs_ = std::max(longestClickMs_, clickMs);
        if (clickMs > kHangMs) {
            ++t.hangs;
            fault(t, p.button, "click() took " + std::to_string(clickMs) + " ms to return");
        }
        presses.push_back(std::move(p));
    }
    ++t.presses;
    t.widestBurstMs = std::max(t.widestBurstMs, MsSince(first));

    const std::size_t n = buttons.size();
    const bool allEnded = RunEventsUntil([&] { return ended_.size() >= endedBefore + n; },
                                         static_cast<int>(kHangMs * static_cast<double>(n)));
    if (!allEnded) {
        ++t.hangs;
        fault(t, who,
              std::to_string(ended_.size() - endedBefore) + " of " + std::to_string(n) +
                  " requests ended within " + std::to_string(static_cast<int>(kHangMs) * n / 1000) +
                  " s");
    }
    // The requests end in the order pressed, each counted from its own press.
    for (std::size_t i = endedBefore; i < ended_.size() && i - endedBefore < n; ++i) {
        const Press& p = presses[i - endedBefore];
        if (ended_[i].first != p.button)
            fault(t, who,
                  "request " + std::to_string(i - endedBefore + 1) + " to end was " +
                      ended_[i].first + ", pressed was " + p.button);
        t.endMs.push_back(
            std::chrono::duration<double, std::milli>(ended_[i].second - p.at).count());
    }
    evaluate(presses, ReadExchanges(tail_->newLines()), context, messagesBefore, t);
    lastChecked_ = LastLine(w);
    noteBound();
}

// The request the module received is the pressed button's, with the value typed for a write.
void Soak::checkRequest(const Press& p, const SimExchange& ex, Tally& t) {
    const Bytes& r = ex.request;
    bool right = r.size() == 8 && PassesCrc(r) && r[0] == 0;
    if (right && p.write) {
        const WriteButton& wb = kWrites.at(p.button);
        right = r[1] == 0x06 && Word(r, 2) == wb.reg && Signed16(Word(r, 4)) == p.value;
    } else if (right) {
        const ReadButton& rb = kReads.at(p.button);
        right = r[1] == 0x03 && Word(r, 2) == rb.reg && Word(r, 4) == rb.count;
    }
    if (!right)
        fault(t, p.button, "the module received " + HexText(r) + " for it");
}

void Soak::evaluate(const std::vector<Press>& presses, const SimRun& run, const QString& context,
                    std::size_t messagesBefore, Tally& t) {
    frmMain& w = live_.window();
    std::string who;
    for (const Press& p : presses) who += (who.empty() ? "" : "+") + p.button;
    for (const SimExchange& ex : run.exchanges) {
        ++t.simRequests;
        t.simReplies += ex.replied, t.spoiled += ex.spoiled, t.noise += ex.noise;
        t.withheld += ex.withheld, t.echoed += !ex.echo.empty(), t.forced += ex.forced;
    }
    t.odd += static_cast<int>(run.odd.size());
    for (const std::string& line : run.odd) fault(t, who, "the module logged \"" + line + "\"");
    if (run.exchanges.size() != presses.size()) {
        fault(t, who,
              "the module received " + std::to_string(run.exchanges.size()) + " requests for " +
                  std::to_string(presses.size()) + " presses");
        return;
    }

    // The monitor from the line before the first press: each request, then what it gave.
    std::vector<QString> expected = {context};
    std::vector<QString> failures;         // the message boxes due, in order
    std::map<std::string, QString> boxes;  // box -> what it must show at the end
    std::vector<std::pair<const Press*, const SimExchange*>> answeredReads;
    bool modelled = true;
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const Press& p = presses[i];
        const SimExchange& ex = run.exchanges[i];
        checkRequest(p, ex, t);
        const Outcome o = ExpectedOutcome(ex);
        if (!o.unmodelled.empty()) {
            fault(t, p.button, "no outcome known for " + o.unmodelled);
            modelled = false;
            continue;
        }
        expected.push_back(QStringLiteral("发送: "));
        expected.push_back(HexLine(ex.request));
        expected.insert(expected.end(), o.lines.begin(), o.lines.end());
        if (!ex.replied)
            ++t.noneSent;
        else
            ++(o.refused ? t.badSent : t.goodSent);
        t.exceptionsDue += o.end == Outcome::End::Exception;

        if (p.write) {
            const WriteButton& wb = kWrites.at(p.button);
            if (o.end == Outcome::End::Answered) {
                ++t.writesAnswered;
            } else {
                ++t.failedWritesDue;
                failures.push_back(QStringLiteral("写入失败: ") + QString::fromUtf8(wb.caption) +
                                   QStringLiteral("\r\n") + o.writeFailure);
            }
            // The module wrote it whenever it answered without an exception, whatever the window
            // heard of that answer.
            if (ex.replied && !ex.exceptionReply())
                model_.registers[wb.reg] = p.value;
            continue;
        }
        const ReadButton& rb = kReads.at(p.button);
        const Bytes& reply = ex.reply;
        if (o.end == Outcome::End::Answered &&
            reply.size() != 5 + 2 * static_cast<std::size_t>(rb.count)) {
            fault(t, p.button, "the module's reply " + HexText(reply) + " has another length");
            continue;
        }
        if (o.end != Outcome::End::Answered) {
            // Emptied at its press; a box that an answered read of this burst fills shows that.
            for (const BoxWord& b : rb.boxes) boxes.emplace(b.box, QString());
            continue;
        }
        ++t.readsAnswered;
        answeredReads.push_back({&p, &ex});
        for (int k = 0; k < rb.count; ++k) {
            const int reg = rb.reg + k;
            const int held = Signed16(Word(reply, 3 + 2 * static_cast<std::size_t>(k)));
            if (held != model_.value(reg))
                fault(t, p.button,
                      "the module read " + std::to_string(held) + " from register " +
                          std::to_string(reg) + ", " + std::to_string(model_.value(reg)) +
                          " was expected (a write that did not take?)");
        }
        for (const BoxWord& b : rb.boxes)
            boxes[b.box] = ShownText(w, b, Word(reply, 3 + 2 * static_cast<std::size_t>(b.word)));
    }
    expected.push_back(QString());

    const std::vector<QString> actual = LinesSincePress(w, expected);
    for (std::size_t k = 1; k < actual.size(); ++k) {
        const QString& line = actual[k];
        t.shown += line == QStringLiteral("接收: ");
        t.echoesShown += line == QStringLiteral("回波: ");
        t.refused += line.startsWith(QStringLiteral("拒收("));
        t.noAnswer += line == QStringLiteral("无应答");
        t.exceptionsShown += line.startsWith(QStringLiteral("异常应答: "));
    }
    if (modelled && actual != expected) {
        std::size_t k = 0;
        while (k < actual.size() && k < expected.size() && actual[k] == expected[k]) ++k;
        const auto at = [](const std::vector<QString>& v, std::size_t i) {
            return i < v.size() ? v[i].toStdString() : std::string("<none>");
        };
        fault(t, who,
              "monitor line " + std::to_string(k) + " is \"" + at(actual, k) + "\", expected \"" +
                  at(expected, k) + "\" (" + std::to_string(actual.size()) + " lines from the " +
                  "one before the press, " + std::to_string(expected.size()) + " expected)");
    }

    // Each box shows what the module sent for its register, or stays empty.
    std::map<std::string, bool> boxRight;
    for (const auto& [box, text] : boxes) {
        const QString now = BoxText(w, box.c_str());
        const bool right = text.isEmpty() ? now.trimmed().isEmpty() : now == text;
        boxRight[box] = right;
        if (!right)
            fault(t, who,
                  box + " shows \"" + now.toStdString() + "\", expected \"" +
                      (text.isEmpty() ? std::string("(empty)") : text.toStdString()) + "\"");
    }
    for (const auto& [p, ex] : answeredReads) {
        bool all = true;
        for (const BoxWord& b : kReads.at(p->button).boxes) all = all && boxRight[b.box];
        t.valuesShown += all;
    }
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const Outcome o = ExpectedOutcome(run.exchanges[i]);
        t.acksShown += presses[i].write && o.end == Outcome::End::Answered && actual == expected;
    }

    // A message box for each failed write, saying why, and no other.
    const auto& messages = live_.host().dialogs_.messages;
    std::vector<QString> shownBoxes;
    for (std::size_t i = messagesBefore; i < messages.size(); ++i)
        shownBoxes.push_back(messages[i].text);
    std::size_t matched = 0;
    while (matched < shownBoxes.size() && matched < failures.size() &&
           shownBoxes[matched] == failures[matched])
        ++matched;
    t.failedWrites += static_cast<int>(matched);
    if (matched < shownBoxes.size() || matched < failures.size()) {
        fault(t, who,
              "message box \"" +
                  (matched < shownBoxes.size() ? shownBoxes[matched].toStdString() : "<none>") +
                  "\", expected \"" +
                  (matched < failures.size() ? failures[matched].toStdString() : "<none>") + "\"");
    }
}

void Soak::noteBound() {
    if (boundReached_ ||
        live_.window().control<QPlainTextEdit>("txtMonitor")->document()->blockCount() <
            frmMain::kMonitorMaxLines)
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
    const int lines =
        live_.window().control<QPlainTextEdit>("txtMonitor")->document()->blockCount();
    samples_.push_back({elapsedS(), rss, lines, total.clicks});
    std::fprintf(stderr,
                 "[soak %6.1f s] %s: clicks %d, shown %d, refused %d, no answer %d, exceptions "
                 "%d, faults %d, hangs %d; VmRSS %.1f MB; monitor %d lines\n",
                 elapsedS(), phaseName_.c_str(), total.clicks, total.shown, total.refused,
                 total.noAnswer, total.exceptionsShown, total.faults, total.hangs + stalls_, rss,
                 lines);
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
        const auto& presses = phase.bursts ? kBursts : kCycle;
        const auto phaseStart = Clock::now();
        for (std::size_t i = 0; MsSince(phaseStart) < phaseMs; ++i)
            press(presses[i % presses.size()], phases_.back().second);
    }
    meter_.pause();
    minute.stop();
    live_.closePort();
    live_.stopSim();
    simPid_ = -1;
    if (meter_.longestMs() > kHangMs) {
        ++stalls_;
        faults_.push_back("the event loop stalled for " + std::to_string(meter_.longestMs()) +
                          " ms");
    }
    rssEnd_ = ResidentMB();
    samples_.push_back(
        {elapsedS(), rssEnd_,
         live_.window().control<QPlainTextEdit>("txtMonitor")->document()->blockCount(), 0});
    report();
    Tally total;
    for (const auto& p : phases_) total.add(p.second);
    return total.faults == 0 && total.hangs == 0 && faults_.empty() ? 0 : 1;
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

    std::printf("The module's side (its frame log):\n");
    std::printf("%-16s %6s %5s %6s %7s | %5s %5s %7s %5s %8s %6s %6s %4s | %5s %5s %5s\n", "phase",
                "clicks", "reads", "writes", "presses", "simRX", "simTX", "spoiled", "noise",
                "withheld", "echoed", "forced", "odd", "good", "bad", "none");
    auto simRow = [](const std::string& name, const Tally& t) {
        std::printf("%-16s %6d %5d %6d %7d | %5d %5d %7d %5d %8d %6d %6d %4d | %5d %5d %5d\n",
                    name.c_str(), t.clicks, t.reads, t.writes, t.presses, t.simRequests,
                    t.simReplies, t.spoiled, t.noise, t.withheld, t.echoed, t.forced, t.odd,
                    t.goodSent, t.badSent, t.noneSent);
    };
    for (const auto& p : phases_) simRow(p.first, p.second);
    simRow("total", total);

    std::printf("\nThe window's side (its monitor, boxes and message boxes):\n");
    std::printf("%-16s %5s %5s %6s %4s %7s %6s %5s %7s | %6s %5s | %7s %7s %7s\n", "phase", "shown",
                "echo", "values", "acks", "refused", "no-ans", "exc", "failedW", "faults", "hangs",
                "med ms", "max ms", "burst ms");
    auto windowRow = [](const std::string& name, const Tally& t) {
        std::printf("%-16s %5d %5d %6d %4d %7d %6d %5d %7d | %6d %5d | %7.0f %7.0f %7.1f\n",
                    name.c_str(), t.shown, t.echoesShown, t.valuesShown, t.acksShown, t.refused,
                    t.noAnswer, t.exceptionsShown, t.failedWrites, t.faults, t.hangs,
                    Median(t.endMs), Largest(t.endMs), t.widestBurstMs);
    };
    for (const auto& p : phases_) windowRow(p.first, p.second);
    windowRow("total", total);
    std::printf(
        "\n  presses: one button, or a burst of two or three within 50 ms (phase bursts);\n"
        "  simRX/simTX: requests the module received and replies it put on the line; forced:\n"
        "  exceptions it was told to give; odd: log lines no request explains (DROP, ...);\n"
        "  good/bad/none: what reached the window for a request: a reply with a right CRC (an\n"
        "  exception too), a spoiled or noisy one, nothing;\n"
        "  shown: \"接收: \" lines; echo: \"回波: \" lines; values: answered reads whose boxes "
        "then\n"
        "  show what the module sent; acks: answered writes; refused: \"拒收(...)\" lines; "
        "no-ans:\n"
        "  \"无应答\" lines; exc: exception lines; failedW: \"写入失败\" boxes as due;\n"
        "  med/max ms: press to its request's end (the window's 300 ms delay included);\n"
        "  burst ms: the widest first-to-last press of one burst.\n\n");

    std::printf(
        "Hangs (limit %.0f ms a request): %d; longest click() %.1f ms; longest event-loop "
        "stall %.1f ms (ended at %.1f s); longest press to end %.0f ms\n",
        kHangMs, total.hangs + stalls_, longestClickMs_, meter_.longestMs(),
        meter_.longestEndedS(start_), Largest(total.endMs));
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

    const auto yes = [](bool ok) { return ok ? "yes" : "NO"; };
    std::printf("\nVerdict:\n");
    std::printf("  no hang:                            %s\n", yes(total.hangs + stalls_ == 0));
    std::printf("  every good reply shown:             %s (%d of %d)\n",
                yes(total.shown == total.goodSent), total.shown, total.goodSent);
    std::printf("  every answered read in its boxes:   %s (%d of %d)\n",
                yes(total.valuesShown == total.readsAnswered), total.valuesShown,
                total.readsAnswered);
    std::printf("  every bad reply refused:            %s (%d of %d)\n",
                yes(total.refused == total.badSent), total.refused, total.badSent);
    std::printf("  \"无应答\" for every request unanswered: %s (%d of %d)\n",
                yes(total.noAnswer == total.badSent + total.noneSent), total.noAnswer,
                total.badSent + total.noneSent);
    std::printf("  every exception named:              %s (%d of %d)\n",
                yes(total.exceptionsShown == total.exceptionsDue), total.exceptionsShown,
                total.exceptionsDue);
    std::printf("  every failed write reported:        %s (%d of %d)\n",
                yes(total.failedWrites == total.failedWritesDue), total.failedWrites,
                total.failedWritesDue);
    std::printf("  faults:                             %zu\n", faults_.size());
    const std::size_t shownFaults = std::min<std::size_t>(faults_.size(), 40);
    for (std::size_t i = 0; i < shownFaults; ++i) std::printf("    %s\n", faults_[i].c_str());
    if (faults_.size() > shownFaults)
        std::printf("    ... and %zu more\n", faults_.size() - shownFaults);
}

const char* const kUsage =
    "Usage: kx72_soak [--minutes M] [--sim PATH] [--prefill LINES]\n"
    "  --minutes M      the whole run, in seven equal phases (default 30)\n"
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
