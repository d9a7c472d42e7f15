// The search in real time: the real window offscreen, Qt timers, the real port library and
// the simulated module on a pseudo-terminal pinned as COM3, behind two absent ports.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "DetectRig.h"
#include "PortMap.h"
#include "QtHost.h"
#include "QtSerialLibrary.h"
#include "SimProcess.h"
#include "TempSettings.h"
#include "cComm.h"
#include "frmMain.h"

namespace kx72::test {
namespace {

// The module's own baud-rate code for a rate: its position in the window's rate list.
std::uint8_t ModuleBaudCode(int rate) {
    const QStringList all = {"300",   "600",   "1200",  "2400",  "4800",  "9600",
                             "19200", "38400", "43000", "56000", "57600", "115200"};
    return static_cast<std::uint8_t>(all.indexOf(QString::number(rate)));
}

class SearchEndToEnd : public ::testing::TestWithParam<int> {};

TEST_P(SearchEndToEnd, FindsTheSimulatedModuleOnCom3AndAReadWorksAtOnce) {
    const int rate = GetParam();
    SimProcess sim({"--baud", std::to_string(rate)});
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;

    TempSettings settings;
    settings.pin({{1, QStringLiteral("/nonexistent/kx72-e2e/ttyA")},
                  {2, QStringLiteral("/nonexistent/kx72-e2e/ttyB")},
                  {3, QString::fromStdString(sim.link())}});
    QtHost host;
    QtSerialLibrary lib(PortMap::fromSystem());
    frmMain w(host, lib);
    w.show();
    ASSERT_GE(w.control<PortList>("ComboPort")->findText(QStringLiteral("COM3")), 0);

    QElapsedTimer clock;
    clock.start();
    MonitorRecorder monitor(w.control<QPlainTextEdit>("txtMonitor"),
                            [&] { return std::uint64_t(clock.elapsed()); });
    QTest::mouseClick(w.control<QPushButton>("Command1"), Qt::LeftButton);
    ASSERT_FALSE(w.control<QPushButton>("Command1")->isEnabled());
    // Two absent ports and up to ten rates with their waits: seconds, not minutes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.searching(); }, 90000))
        << monitor.texts().join('\n').toStdString();

    const QStringList lines = monitor.texts();
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines.mid(0, 4), (QStringList{StartLine(1, 300), EndLine(1, 300, false),
                                            StartLine(2, 300), EndLine(2, 300, false)}));
    const ByteArray reply = WithCrc({0x00, 0x03, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                     ModuleBaudCode(rate), 0x00, 0x00});
    EXPECT_EQ(monitor.last(5),
              (QStringList{StartLine(3, rate), ReceivedHead(), ReceivedBytes(reply),
                           EndLine(3, rate, true), DoneLine()}))
        << lines.join('\n').toStdString();
    EXPECT_EQ(w.control<PortList>("ComboPort")->currentText(), QStringLiteral("COM3"));
    EXPECT_EQ(w.control<QComboBox>("Combt")->currentText(), QString::number(rate));
    EXPECT_TRUE(w.control<QPushButton>("Command1")->isEnabled());
    EXPECT_FALSE(w.lentPort()->PortOpen());

    // Open what was found and read channel 1: the first request gets its answer.
    QTest::mouseClick(qobject_cast<QPushButton*>(w.control(QStringLiteral("cmdOpenPort"))),
                      Qt::LeftButton);
    ASSERT_TRUE(w.lentPort()->PortOpen());
    QTest::mouseClick(qobject_cast<QPushButton*>(w.control(QStringLiteral("Command8"))),
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.control<QLineEdit>("CH1")->text() == QStringLiteral("25.3"); }, 10000))
        << monitor.texts().join('\n').toStdString();
    EXPECT_TRUE(monitor.contains(QString::fromUtf8("接收: ")));
    w.close();
}

// 300: a reply paced over half a second still comes as one block; 1200: the first rate at which
// a prompt answer needs the longer wait; 9600 and 115200: behind every slower rate.
INSTANTIATE_TEST_SUITE_P(Sim, SearchEndToEnd, ::testing::Values(300, 1200, 9600, 115200));

}  // namespace
}  // namespace kx72::test
