// 实时数据 on virtual time against the simulated module behind the scripted port library: the
// pace of its samples, the shortest interval at a slow line, sensor faults in the values, the
// trend and the log, the lowest, highest and mean value, the settling indicator, the port
// given back at 停止 and taken back by the main window, and the trend's bound over an hour.

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <vector>

#include "LiveReadingsWindow.h"
#include "MainWindowFixture.h"
#include "Settle.h"
#include "SimulatedModule.h"
#include "ToolPort.h"
#include "TrendWidget.h"

namespace kx72::test {
namespace {

using commission::Item;

constexpr std::int64_t kEpochMs = 1767225600000;  // the rows' clock at virtual 0

class LiveReadingsTest : public MainWindowTest {
protected:
    // The window at the rate, the module there answering at it, and the live window opened
    // from the menu with its clock on virtual time.
    LiveReadingsWindow& open(int rate = 9600, sim::Faults faults = {}) {
        // The tool's traffic log goes into the records folder: one of the test's own.
        settings.set("Config/RecordsFolder", dir.path());
        sim::ModuleState state;
        state.baudCode = sim::BaudCodeOf(rate).value();
        module = std::make_unique<SimulatedModule>(lib, time, 1, state, faults);
        lib.setOpenable(1);
        load();
        window->control<QComboBox>("Combt")->setCurrentIndex(
            window->control<QComboBox>("Combt")->findText(QString::number(rate)));
        window->control<QPushButton>("cmdOpenPort")->click();
        EXPECT_TRUE(lib.isOpen(1));
        window->findChild<QAction*>("actLiveReadings")->trigger();
        auto* live = qobject_cast<LiveReadingsWindow*>(window->toolWindow("actLiveReadings"));
        EXPECT_NE(live, nullptr);
        live->setClock([this] { return kEpochMs + static_cast<std::int64_t>(time.now()); });
        return *live;
    }
    template <typename T = QWidget>
    T* part(LiveReadingsWindow& live, const char* name) const {
        auto* w = live.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString label(LiveReadingsWindow& live, const char* name) const {
        return part<QLabel>(live, name)->text();
    }
    QString style(LiveReadingsWindow& live, const char* name) const {
        return part<QLabel>(live, name)->styleSheet();
    }
    void click(LiveReadingsWindow& live, const char* name) const {
        QTest::mouseClick(part<QPushButton>(live, name), Qt::LeftButton);
    }
    bool deviceButtonsEnabled() const {
        for (const char* name : {"Command8", "Command21", "Command12", "Command15", "Command6"})
            if (!button(name)->isEnabled())
                return false;
        return true;
    }
    QString readAll(const QString& path) const {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(f.readAll());
    }
    QStringList logLines(const QString& path) const {
        return readAll(path).split('\n', Qt::SkipEmptyParts);
    }

    std::unique_ptr<SimulatedModule> module;
    QTemporaryDir dir;
};

// Samples go out at 开始 and then once an interval, counted from 开始; each row of the log
// carries the moment its sample was taken. The window stands beside the main window.
TEST_F(LiveReadingsTest, SamplesOnePerIntervalFromTheStart) {
    for (const int interval : {500, 100, 1250}) {
        SCOPED_TRACE(interval);
        LiveReadingsWindow& live = open();
        EXPECT_TRUE(live.isWindow());
        EXPECT_FALSE(live.isModal());
        EXPECT_EQ(live.parentWidget(), window.get());
        EXPECT_EQ(live.intervalMs(), 500);  // the default
        live.setIntervalMs(interval);
        const QString log = dir.filePath(QStringLiteral("pace-%1.csv").arg(interval));
        live.setLogFile(log);
        const std::uint64_t start = time.now();
        module->measured = [&](int channel, std::uint64_t ms) {
            return channel == 1 ? static_cast<int>((ms - start) / 100) : 200;
        };
        click(live, "startButton");
        ASSERT_TRUE(live.running());
        time.advance(static_cast<std::uint64_t>(interval) * 20 - 1);
        EXPECT_EQ(live.samples(), 20u);
        EXPECT_EQ(live.skipped(), 0u);
        EXPECT_EQ(module->heard.size(), 40u);  // 40..41 and 5 each time
        const QStringList lines = logLines(log);
        ASSERT_EQ(lines.size(), 21);
        EXPECT_EQ(lines[0], "time,ch1,ch2,ntc");
        for (int k = 0; k < 20; ++k) {
            const QStringList fields = lines[k + 1].split(',');
            ASSERT_EQ(fields.size(), 4);
            const std::int64_t at = kEpochMs + static_cast<std::int64_t>(start) + k * interval;
            EXPECT_EQ(fields[0].toLongLong(), at) << k;
            // The reading of the moment the sample was asked for (its frame on the line first).
            EXPECT_NEAR(fields[1].toDouble() * 10, k * interval / 100, 1) << k;
            EXPECT_EQ(fields[2], "20");  // as kx72ctl writes a whole degree
            EXPECT_EQ(fields[3], "31.5");
        }
        click(live, "stopButton");
        window.reset();
    }
}

// An interval shorter than the two reads take on the line at the port's rate is raised to
// that at 开始, and the window says so; the samples then come at it, none skipped.
TEST_F(LiveReadingsTest, TheShortestIntervalAtASlowRate) {
    struct Case {
        int rate, asked, used;
        bool raised;
    };
    for (const Case c :
         {Case{300, 500, 1301, true}, Case{1200, 100, 327, true}, Case{9600, 100, 100, false},
          Case{9600, 74, 74, false}, Case{9600, 73, 74, true}}) {
        SCOPED_TRACE(c.rate);
        SCOPED_TRACE(c.asked);
        LiveReadingsWindow& live = open(c.rate);
        EXPECT_EQ(LiveReadingsWindow::ShortestIntervalMs(c.rate), c.rate == 9600 ? 74 : c.used);
        live.setIntervalMs(c.asked);
        ASSERT_TRUE(live.start());
        EXPECT_EQ(live.intervalMs(), c.used);
        const QString status = label(live, "statusLabel");
        EXPECT_EQ(
            status.contains(QStringLiteral("间隔 %1 ms 过短: %2 bit/s 下最短 %3 ms, 已改为 %3 ms")
                                .arg(c.asked)
                                .arg(c.rate)
                                .arg(c.used)),
            c.raised)
            << status.toStdString();
        EXPECT_TRUE(
            status.contains(QStringLiteral("%1 bit/s, 间隔 %2 ms").arg(c.rate).arg(c.used)));
        time.advance(static_cast<std::uint64_t>(c.used) * 10 - 1);
        EXPECT_EQ(live.samples(), 10u);
        EXPECT_EQ(live.skipped(), 0u);
        EXPECT_EQ(live.latest()[Item::Ch1], commission::Value::of(253));
        live.stop();
        window.reset();
    }
}

// A broken sensor reads -2048: the big value says 故障, the trend breaks its line there, the
// log writes "fault", and -204.8 shows nowhere. A sample without an answer is a gap as well.
TEST_F(LiveReadingsTest, ASensorFaultIsAGapNeverANumber) {
    LiveReadingsWindow& live = open();
    live.resize(800, 600);
    live.show();
    part<QSpinBox>(live, "spanBox")->setValue(1);  // a minute across the plot
    const QString log = dir.filePath("fault.csv");
    live.setLogFile(log);
    const std::uint64_t start = time.now();
    const auto inFault = [&](std::uint64_t ms) {
        return ms - start >= 10000 && ms - start < 20000;
    };
    module->measured = [&](int channel, std::uint64_t ms) {
        return channel == 2 ? 200 : inFault(ms) ? -2048 : 250;
    };
    ASSERT_TRUE(live.start());
    time.advance(15000);
    EXPECT_EQ(label(live, "ch1Value"), "故障 (传感器)");  // the main window says 错误
    EXPECT_EQ(style(live, "ch1Value"), "color: #c00000");
    EXPECT_EQ(label(live, "ch2Value"), "20.0");
    EXPECT_EQ(style(live, "ch2Value"), "");
    EXPECT_EQ(label(live, "ch1Stable"), "未稳定");
    time.advance(15000);
    EXPECT_EQ(label(live, "ch1Value"), "25.0");
    EXPECT_EQ(style(live, "ch1Value"), "");

    // The trend: CH1 in two stretches around the fault, CH2 in one.
    const std::vector<TrendWidget::Run> ch1 = live.trend().runs(0);
    ASSERT_EQ(ch1.size(), 2u);
    EXPECT_EQ(ch1[0].fromMs, 0u);
    EXPECT_EQ(ch1[0].toMs, 9500u);
    EXPECT_EQ(ch1[1].fromMs, 20000u);
    EXPECT_EQ(ch1[1].toMs, 29500u);  // the sample of 30000 is still out
    EXPECT_DOUBLE_EQ(ch1[0].lo, 25.0);
    EXPECT_DOUBLE_EQ(ch1[1].lo, 25.0);
    EXPECT_EQ(live.trend().runs(1).size(), 1u);
    const auto range = live.trend().valueRange();
    ASSERT_TRUE(range.has_value());
    EXPECT_GT(range->first, 19.0);
    EXPECT_LT(range->second, 33.0);

    // As drawn: no pixel of CH1's red between the stretches, some on either side.
    const QImage image = live.trend().grab().toImage();
    const QRectF plot = live.trend().plotArea();
    const auto redPixels = [&](double fromX, double toX) {
        int n = 0;
        for (int x = static_cast<int>(std::ceil(fromX)); x <= static_cast<int>(toX); ++x)
            for (int y = static_cast<int>(plot.top()) + 1; y < static_cast<int>(plot.bottom());
                 ++y) {
                const QColor c = image.pixelColor(x, y);
                // Red over the white, wherever the line's edge blends it in.
                n += c.red() - std::max(c.green(), c.blue()) > 40;
            }
        return n;
    };
    EXPECT_EQ(redPixels(live.trend().xOf(9500) + 3, live.trend().xOf(20000) - 3), 0);
    EXPECT_GT(redPixels(live.trend().xOf(1000), live.trend().xOf(9000)), 0);
    EXPECT_GT(redPixels(live.trend().xOf(21000), live.trend().xOf(29000)), 0);

    // No answer: the values say so, the trend breaks for every reading.
    module->present = false;
    time.advance(1500);
    EXPECT_EQ(label(live, "ch1Value"), "无应答");
    EXPECT_EQ(label(live, "ntcValue"), "无应答");
    module->present = true;
    time.advance(2000);
    EXPECT_EQ(live.trend().runs(1).size(), 2u);
    EXPECT_EQ(live.trend().runs(2).size(), 2u);
    live.stop();

    EXPECT_EQ(label(live, "ch1Min"), "最小 25.0");
    for (const QLabel* l : live.findChildren<QLabel*>())
        EXPECT_FALSE(l->text().contains("-204")) << l->objectName().toStdString();
    const QString csv = readAll(log);
    EXPECT_FALSE(csv.contains("-204"));
    EXPECT_EQ(csv.count(",fault,"), 20);  // the 20 samples of the ten seconds
    EXPECT_TRUE(csv.contains(",,,\n"));
}

// The channels' registers refused with an exception: their values say so, not that the
// module is silent; the module temperature, read apart, goes on. The log leaves them empty.
TEST_F(LiveReadingsTest, ARefusedReadingSaysSo) {
    sim::Faults faults;
    faults.exceptions = {{40, 0x04}};
    LiveReadingsWindow& live = open(9600, faults);
    const QString log = dir.filePath("refused.csv");
    live.setLogFile(log);
    ASSERT_TRUE(live.start());
    time.advance(1200);
    EXPECT_EQ(live.samples(), 3u);
    EXPECT_EQ(label(live, "ch1Value"), "异常应答");
    EXPECT_EQ(label(live, "ch2Value"), "异常应答");
    EXPECT_EQ(label(live, "ntcValue"), "31.5");
    EXPECT_EQ(live.latest()[Item::Ch1], commission::Value::exception());
    EXPECT_EQ(live.stats(Item::Ch1).count, 0);
    live.stop();
    const QStringList lines = logLines(log);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].endsWith(",,,31.5")) << lines[1].toStdString();
}

// Lowest, highest and mean of each reading over the samples with a value since 开始; a new
// 开始 counts afresh.
TEST_F(LiveReadingsTest, LowestHighestAndMeanSinceTheStart) {
    LiveReadingsWindow& live = open();
    live.setIntervalMs(1000);
    const std::vector<int> ch1 = {250, 253, 248, 251, 249};
    const std::vector<int> ch2 = {100, -2048, -15, -2048, 30};
    std::uint64_t start = time.now();
    module->measured = [&](int channel, std::uint64_t ms) {
        const std::size_t k = std::min<std::size_t>((ms - start) / 1000, ch1.size() - 1);
        return channel == 1 ? ch1[k] : ch2[k];
    };
    ASSERT_TRUE(live.start());
    time.advance(4500);
    ASSERT_EQ(live.samples(), 5u);
    EXPECT_EQ(label(live, "ch1Min"), "最小 24.8");
    EXPECT_EQ(label(live, "ch1Max"), "最大 25.3");
    EXPECT_EQ(label(live, "ch1Mean"), "平均 25.02");  // 1251 / 5 tenths
    EXPECT_EQ(label(live, "ch2Min"), "最小 -1.5");    // the faults are no values
    EXPECT_EQ(label(live, "ch2Max"), "最大 10.0");
    EXPECT_EQ(label(live, "ch2Mean"), "平均 3.83");  // 115 / 3 tenths
    EXPECT_EQ(live.stats(Item::Ch2).count, 3);
    EXPECT_EQ(label(live, "ntcMean"), "平均 31.50");
    live.stop();
    EXPECT_EQ(label(live, "ch1Min"), "最小 24.8");  // kept until the next 开始

    start = time.now();
    module->measured = [&](int, std::uint64_t) { return 300; };
    ASSERT_TRUE(live.start());
    EXPECT_EQ(live.samples(), 0u);
    EXPECT_EQ(label(live, "ch1Min"), "最小 --");
    time.advance(1500);
    EXPECT_EQ(label(live, "ch1Min"), "最小 30.0");
    EXPECT_EQ(label(live, "ch2Mean"), "平均 30.00");
    EXPECT_EQ(live.stats(Item::Ch1).count, 2);
}

// 稳定 follows the commissioning rule on the samples themselves: on once every sample of the
// last ten seconds lies within 0.1 of their mean, off again at a fault, and on once more only
// after another ten seconds.
TEST_F(LiveReadingsTest, TheStableIndicatorFollowsTheSettlingRule) {
    LiveReadingsWindow& live = open();
    std::uint64_t start = time.now();
    bool broken = false;
    module->measured = [&](int channel, std::uint64_t ms) {
        const double t = (ms - start) / 1000.0;
        if (channel == 2)
            return broken ? -2048 : 248;
        return static_cast<int>(std::lround((25.0 - 5.0 * std::exp(-t / 3.0)) * 10));
    };
    std::vector<commission::Sample> history;
    int mismatches = 0;
    std::optional<std::uint64_t> settledAt;
    QObject::connect(&live, &LiveReadingsWindow::Sampled, &live, [&] {
        // The moment the sample was taken: on the 500 ms grid from the start.
        history.push_back({(time.now() - start) / 500 * 500, live.latest()[Item::Ch1]});
        const bool rule = commission::JudgeSettling(history, {}).settled;
        mismatches += rule != live.settled(Item::Ch1);
        if (rule && !settledAt)
            settledAt = time.now() - start;
    });
    ASSERT_TRUE(live.start());
    time.advance(10050);  // the sample of 10 s is still out
    EXPECT_EQ(label(live, "ch1Stable"), "未稳定");
    EXPECT_EQ(label(live, "ch2Stable"), "未稳定");  // not yet ten seconds of samples
    EXPECT_EQ(style(live, "ch2Stable"), "color: gray");
    time.advance(50);
    EXPECT_EQ(label(live, "ch2Stable"), "稳定");
    EXPECT_EQ(style(live, "ch2Stable"), "color: white; background: #208020");
    time.advance(30000);
    EXPECT_EQ(mismatches, 0);
    ASSERT_TRUE(settledAt.has_value());
    EXPECT_GT(*settledAt, 15000u);  // the approach had to die down first
    EXPECT_EQ(label(live, "ch1Stable"), "稳定");

    broken = true;
    time.advance(500);
    EXPECT_EQ(label(live, "ch2Stable"), "未稳定");
    EXPECT_EQ(style(live, "ch2Stable"), "color: gray");
    EXPECT_EQ(label(live, "ch1Stable"), "稳定");
    broken = false;
    time.advance(9900);
    EXPECT_EQ(label(live, "ch2Stable"), "未稳定");  // nine seconds of samples since the fault
    time.advance(600);
    EXPECT_EQ(label(live, "ch2Stable"), "稳定");
}

// The log is the form of kx72ctl watch: the header once, a row per sample with its moment in
// ms since the epoch, "fault" for a broken sensor and nothing for no answer. A file that
// exists is added to.
TEST_F(LiveReadingsTest, TheLogInTheFormOfWatch) {
    LiveReadingsWindow& live = open();
    const QString log = dir.filePath("sub/live.csv");
    part<QCheckBox>(live, "logBox")->setChecked(true);
    part<QLineEdit>(live, "logPath")->setText(log);
    const std::uint64_t start = time.now();
    module->measured = [&](int channel, std::uint64_t ms) {
        return channel == 2 && ms - start >= 1000 ? -2048 : 253 + channel;
    };
    ASSERT_TRUE(live.start());
    time.advance(1999);
    module->present = false;  // the sample at 2000 gets no answer, and runs past 2500
    time.advance(1000);
    module->present = true;
    time.advance(600);
    live.stop();
    const QString t = QString::number(kEpochMs + static_cast<std::int64_t>(start));
    const auto at = [&](int ms) { return QString::number(t.toLongLong() + ms); };
    QString expected = "time,ch1,ch2,ntc\n" + at(0) + ",25.4,25.5,31.5\n" + at(500) +
                       ",25.4,25.5,31.5\n" + at(1000) + ",25.4,fault,31.5\n" + at(1500) +
                       ",25.4,fault,31.5\n" + at(2000) + ",,,\n" + at(3000) + ",25.4,fault,31.5\n" +
                       at(3500) + ",25.4,fault,31.5\n";
    EXPECT_EQ(readAll(log), expected);
    EXPECT_EQ(live.skipped(), 1u);  // 2500

    // Again into the same file: no second header.
    ASSERT_TRUE(live.start());
    const QString again = QString::number(kEpochMs + static_cast<std::int64_t>(time.now()));
    time.advance(100);
    live.stop();
    EXPECT_EQ(readAll(log), expected + again + ",25.4,fault,31.5\n");

    // A log that cannot be written: said so, and nothing starts.
    live.setLogFile(dir.path());  // a folder
    EXPECT_FALSE(live.start());
    EXPECT_FALSE(window->toolPort().held());
    ASSERT_EQ(time.recordedDialogs().messages.size(), 1u);
    EXPECT_TRUE(time.recordedDialogs().messages[0].text.startsWith("记录文件无法打开: "));

    // A log that fills the disk: the sampling stops at its first row and says why.
    live.setLogFile("/dev/full");
    ASSERT_TRUE(live.start());
    time.advance(2000);
    EXPECT_EQ(live.samples(), 1u);
    ASSERT_EQ(time.recordedDialogs().messages.size(), 2u);
    EXPECT_TRUE(time.recordedDialogs().messages[1].text.startsWith("记录文件写入失败: /dev/full"))
        << time.recordedDialogs().messages[1].text.toStdString();
    EXPECT_TRUE(time.advanceUntil([&] { return !window->toolPort().held(); }, 3000));
}

// 停止 ends the sampling at once and gives the port back as soon as the request on the line
// has ended, so that its reply does not come to the main window: nothing more goes out, the
// device buttons and the menu work again, and the window's own requests are answered.
TEST_F(LiveReadingsTest, StopGivesThePortBackOnceTheLineIsQuiet) {
    LiveReadingsWindow& live = open();
    ASSERT_TRUE(live.start());
    EXPECT_TRUE(window->toolPort().held());
    EXPECT_EQ(window->toolPort().holder(), "实时数据");
    EXPECT_FALSE(deviceButtonsEnabled());
    EXPECT_FALSE(part<QPushButton>(live, "startButton")->isEnabled());
    EXPECT_FALSE(part<QSpinBox>(live, "intervalBox")->isEnabled());
    time.advance(1005);  // the sample of 1000 is out
    const QString monitor = window->MonitorText();
    const std::uint64_t stoppedAt = time.now();
    click(live, "stopButton");
    EXPECT_FALSE(live.running());
    EXPECT_EQ(label(live, "statusLabel"), "已停止: 2 个样本");
    EXPECT_FALSE(part<QPushButton>(live, "stopButton")->isEnabled());
    EXPECT_TRUE(part<QSpinBox>(live, "intervalBox")->isEnabled());
    EXPECT_TRUE(live.releasing());
    EXPECT_FALSE(part<QPushButton>(live, "startButton")->isEnabled());
    EXPECT_FALSE(live.start());
    ASSERT_TRUE(time.advanceUntil([&] { return !window->toolPort().held(); }, 1000));
    EXPECT_LE(time.now() - stoppedAt, 30u);  // the read's answer, 10 ms after its request
    EXPECT_FALSE(live.releasing());
    EXPECT_TRUE(deviceButtonsEnabled());
    EXPECT_TRUE(part<QPushButton>(live, "startButton")->isEnabled());
    EXPECT_TRUE(window->lentPort()->PortOpen());
    // No stray reply.
    EXPECT_EQ(window->MonitorText(), monitor + "实时数据 已交还串口, 请重新读取\r\n");
    EXPECT_EQ(live.samples(), 2u);        // the one that was out is dropped
    EXPECT_EQ(module->heard.size(), 5u);  // its second read never went
    time.advance(5000);
    EXPECT_EQ(module->heard.size(), 5u);
    button("Command8")->click();
    time.advance(1000);
    EXPECT_EQ(window->control<QLineEdit>("CH1")->text(), "25.3");
    EXPECT_TRUE(monitorAfterStart().contains("实时数据 已交还串口, 请重新读取"));

    // Closing the live window stops it as well.
    ASSERT_TRUE(live.start());
    live.close();
    EXPECT_FALSE(live.running());
    EXPECT_TRUE(time.advanceUntil([&] { return !window->toolPort().held(); }, 1000));
}

// "关闭" in the main window, and the main window's close, take the port back from a running
// live window: it stops at once, says it was interrupted and lets go once its request on the
// line has ended.
TEST_F(LiveReadingsTest, TheMainWindowTakesThePortBack) {
    for (const bool closeWindow : {false, true}) {
        SCOPED_TRACE(closeWindow);
        LiveReadingsWindow& live = open();
        ASSERT_TRUE(live.start());
        time.advance(1005);  // a request on the line
        if (closeWindow) {
            window->close();
            EXPECT_FALSE(live.running());
            EXPECT_TRUE(window->isVisible());
            ASSERT_TRUE(time.advanceUntil([&] { return !window->toolPort().held(); }, 1000));
            QCoreApplication::processEvents();  // the close that waited for the tool
            EXPECT_FALSE(window->isVisible());
            EXPECT_EQ(window->lentPort(), nullptr);
        } else {
            window->control<QPushButton>("cmdClosePort")->click();
            EXPECT_FALSE(live.running());
            EXPECT_EQ(label(live, "statusLabel"), "已中断: 主窗口收回串口");
            EXPECT_TRUE(lib.isOpen(1));  // until its request has ended
            ASSERT_TRUE(time.advanceUntil([&] { return !window->toolPort().held(); }, 1000));
            EXPECT_TRUE(window->control<QPushButton>("cmdOpenPort")->isEnabled());
            EXPECT_TRUE(deviceButtonsEnabled());
            const std::size_t heard = module->heard.size();
            time.advance(5000);
            EXPECT_EQ(module->heard.size(), heard);
        }
        EXPECT_FALSE(lib.isOpen(1));
        window.reset();
    }
}

// An hour at 100 ms: every sample taken, and the trend keeps the last ten minutes in a bounded
// number of points.
TEST_F(LiveReadingsTest, TheTrendStaysBoundedOverAnHour) {
    LiveReadingsWindow& live = open();
    live.setIntervalMs(100);
    const std::uint64_t start = time.now();
    module->measured = [&](int channel, std::uint64_t ms) {
        return 250 + channel + static_cast<int>((ms - start) / 1000 % 7);
    };
    ASSERT_TRUE(live.start());
    std::size_t most = 0;
    for (int minute = 0; minute < 60; ++minute) {
        time.advance(60000);
        most = std::max(most, live.trend().pointCount());
    }
    EXPECT_EQ(live.samples(), 36000u);
    EXPECT_EQ(live.skipped(), 0u);
    EXPECT_LE(most, TrendWidget::capacity());
    // Ten minutes of 100 ms samples, one point each.
    EXPECT_GE(live.trend().pointCount(), 6000u);
    const std::vector<TrendWidget::Run> runs = live.trend().runs(0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_LE(runs[0].fromMs, 3000000u);
    EXPECT_GE(runs[0].fromMs, 3000000u - 100);
    EXPECT_EQ(runs[0].toMs, 3599900u);
    // Ten samples in each bucket at the longest span.
    part<QSpinBox>(live, "spanBox")->setValue(60);
    time.advance(60000);
    EXPECT_LE(live.trend().pointCount(), TrendWidget::capacity());
    live.stop();
}

// The trend on its own: samples that share a bucket are one point, a gap in a bucket wins over
// the values beside it, and the points never pass the bound, whatever the span.
TEST(TrendWidgetTest, OnePointABucketAndAGapWins) {
    TrendWidget trend({{"a", Qt::red}});
    trend.setSpanMs(3600000);
    ASSERT_EQ(trend.bucketMs(), 600u);
    trend.addSample(0, {25.0});
    trend.addSample(100, {25.4});
    trend.addSample(599, {24.8});
    EXPECT_EQ(trend.pointCount(), 1u);
    std::vector<TrendWidget::Run> runs = trend.runs(0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FLOAT_EQ(runs[0].lo, 24.8);
    EXPECT_FLOAT_EQ(runs[0].hi, 25.4);
    trend.addSample(600, {25.0});
    trend.addSample(700, {std::nullopt});
    trend.addSample(800, {25.0});
    trend.addSample(1200, {25.1});
    EXPECT_EQ(trend.pointCount(), 3u);
    runs = trend.runs(0);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].toMs, 0u);
    EXPECT_EQ(runs[1].fromMs, 1200u);
    EXPECT_FALSE(trend.valueRange().has_value() && trend.valueRange()->first < 20);

    // Ten hours of one sample a bucket: the last hour, and one point before it.
    trend.clear();
    for (std::uint64_t t = 0; t < 36000000; t += 600) trend.addSample(t, {20.0 + t % 7});
    EXPECT_EQ(trend.pointCount(), 6001u);
    EXPECT_EQ(trend.runs(0).front().fromMs, 36000000u - 600 - 3600000);
    // A shorter span drops what is now too old.
    trend.setSpanMs(60000);
    EXPECT_EQ(trend.pointCount(), 101u);
    // Points kept at a short span's fine buckets, and a longer span after them: the oldest go
    // once the bound is reached.
    trend.clear();
    for (std::uint64_t t = 0; t < 60000; t += 10) trend.addSample(t, {21.0});
    EXPECT_EQ(trend.pointCount(), 6000u);
    trend.setSpanMs(3600000);
    for (std::uint64_t t = 60000; t < 120000; t += 600) trend.addSample(t, {21.0});
    EXPECT_EQ(trend.pointCount(), TrendWidget::capacity());
    EXPECT_EQ(trend.runs(0).front().fromMs, 980u);  // 6100 points, the oldest 98 gone
}

// Until the run fills the span, the time axis spans the run so far: thirty seconds of a ten
// minute trend fill the plot, not its left twentieth.
TEST(TrendWidgetTest, TheTimeAxisSpansTheRunUntilTheSpanIsFilled) {
    TrendWidget trend({{"a", Qt::red}});
    trend.resize(640, 260);
    const QRectF plot = trend.plotArea();
    struct Case {
        std::uint64_t lastMs, shownMs;
    } cases[] = {{2000, 10000}, {30000, 30000}, {600000, 600000}, {900000, 600000}};
    std::uint64_t t = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastMs);
        for (; t <= c.lastMs; t += 500) trend.addSample(t, {25.0});
        t -= 500;
        EXPECT_EQ(trend.shownSpanMs(), c.shownMs);
        EXPECT_NEAR(
            trend.xOf(c.lastMs),
            c.lastMs < 10000 ? plot.left() + plot.width() * c.lastMs / 10000.0 : plot.right(), 0.5);
        t += 500;
    }
}

// A click on a series' legend entry hides it and gives the value axis to the others; a second
// click shows it again.
TEST(TrendWidgetTest, ALegendClickHidesItsSeries) {
    TrendWidget trend({{"CH1", Qt::red}, {"CH2", Qt::blue}});
    trend.resize(640, 260);
    trend.show();
    for (std::uint64_t t = 0; t < 5000; t += 500) trend.addSample(t, {80.0, 25.0});
    // Pixels of the plot that are mostly red: CH1's curve.
    const auto reddish = [&trend] {
        QImage image(trend.size(), QImage::Format_ARGB32);
        trend.render(&image);
        const QRectF plot = trend.plotArea();
        int n = 0;
        for (int y = static_cast<int>(plot.top()) + 1; y < plot.bottom(); ++y)
            for (int x = static_cast<int>(plot.left()) + 1; x < plot.right(); ++x) {
                const QColor c(image.pixel(x, y));
                n += c.red() > 150 && c.green() < 100 && c.blue() < 100;
            }
        return n;
    };
    ASSERT_TRUE(trend.valueRange().has_value());
    EXPECT_GT(trend.valueRange()->second, 79.0);
    EXPECT_GT(reddish(), 0);
    QTest::mouseClick(&trend, Qt::LeftButton, {}, trend.legendRect(0).center().toPoint());
    EXPECT_TRUE(trend.seriesHidden(0));
    EXPECT_FALSE(trend.seriesHidden(1));
    EXPECT_LT(trend.valueRange()->second, 26.0);
    EXPECT_EQ(reddish(), 0);
    QTest::mouseClick(&trend, Qt::LeftButton, {}, trend.legendRect(0).center().toPoint());
    EXPECT_FALSE(trend.seriesHidden(0));
    EXPECT_GT(trend.valueRange()->second, 79.0);
}

// The module's temperature, some degrees from the channels, on an axis of its own: the two
// channels half a degree apart keep their scale.
TEST(TrendWidgetTest, ASeriesOnTheRightAxisLeavesTheLeftOneItsScale) {
    TrendWidget trend({{"CH1", Qt::red}, {"CH2", Qt::blue}, {"NTC", Qt::green, true}});
    for (std::uint64_t t = 0; t < 5000; t += 500) trend.addSample(t, {25.3, 24.8, 31.5});
    const auto left = trend.valueRange(false), right = trend.valueRange(true);
    ASSERT_TRUE(left && right);
    EXPECT_LT(left->second - left->first, 1.2);
    EXPECT_LT(left->first, 24.8);
    EXPECT_GT(left->second, 25.3);
    EXPECT_LT(right->first, 31.5);
    EXPECT_GT(right->second, 31.5);
    EXPECT_GT(right->first, 30.0);
}

}  // namespace
}  // namespace kx72::test
