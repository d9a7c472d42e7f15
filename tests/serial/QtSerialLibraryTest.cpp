// The real port library and cComm against kx72sim on a pseudo-terminal, in real time with the
// Qt event loop. Waits are on conditions, with generous limits.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "FrameCodec.h"
#include "Global.h"
#include "QtHost.h"
#include "QtSerialLibrary.h"
#include "SimProcess.h"
#include "TempSettings.h"
#include "Timer.h"
#include "cComm.h"

namespace kx72::test {
namespace {

constexpr int kSimPort = 7;  // the number the sim's terminal is pinned to
constexpr int kLimitMs = 10000;
const ByteArray kReadCh1 = {0x00, 0x03, 0x00, 0x28, 0x00, 0x01, 0x05, 0xD3};
const ByteArray kCh1Reply = {0x00, 0x03, 0x02, 0x00, 0xFD, 0x44, 0x05};  // 25.3 degrees

// Lets the event loop run for ms, for the few checks that something does NOT happen.
void runEventsFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) QTest::qWait(10);
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A sim on a terminal pinned to COM7 in a private settings store, the real library over it,
// and a cComm on the Qt host.
struct SimRig {
    explicit SimRig(std::vector<std::string> simArgs) : sim(std::move(simArgs)) {}

    bool start() {
        std::string error;
        if (!sim.start(&error)) {
            ADD_FAILURE() << error;
            return false;
        }
        settings.pin({{kSimPort, QString::fromStdString(sim.link())}});
        lib = std::make_unique<QtSerialLibrary>(PortMap::fromSystem());
        timer = host.createTimer();
        comm = std::make_unique<cComm>(*lib, host.ticks());
        comm->InitObject(*timer);
        QObject::connect(comm.get(), &cComm::OnComm, [this] { blocks.push_back(comm->GetData()); });
        QObject::connect(comm.get(), &cComm::PortLost, [this] { ++lost; });
        return true;
    }
    bool logHas(const std::string& line) const {
        const auto lines = sim.logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    TempSettings settings;
    SimProcess sim;
    QtHost host;
    std::unique_ptr<QtSerialLibrary> lib;
    std::unique_ptr<Timer> timer;
    std::unique_ptr<cComm> comm;
    std::vector<ByteArray> blocks;  // each OnComm's GetData
    int lost = 0;
};

TEST(QtSerialLibrarySim, ReadsChannelOneAtTheSimsRate) {
    SimRig r({"--baud", "9600"});
    ASSERT_TRUE(r.start());
    EXPECT_EQ(r.lib->deviceName(kSimPort), r.sim.link());
    ASSERT_EQ(r.comm->OpenComm(kSimPort, 9600), 0) << r.lib->lastOpenError(kSimPort);
    EXPECT_EQ(r.lib->sio_getbaud(kSimPort), 9600);
    ByteArray frame = kReadCh1;
    r.comm->SendData(frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r.blocks.empty(); }, kLimitMs));
    EXPECT_EQ(r.blocks[0], kCh1Reply);
    EXPECT_TRUE(CheckCRC(r.blocks[0], static_cast<int>(r.blocks[0].size())));
    EXPECT_TRUE(r.logHas("RX 00 03 00 28 00 01 05 D3"));
    r.comm->CloseComm();
    EXPECT_EQ(r.lib->sio_read(kSimPort, nullptr, 0), -1);  // closed: plainly not open
}

TEST(QtSerialLibrarySim, AtAnotherRateNothingComesBack) {
    SimRig r({"--baud", "9600"});
    ASSERT_TRUE(r.start());
    ASSERT_EQ(r.comm->OpenComm(kSimPort, 4800), 0);
    ByteArray frame = kReadCh1;
    r.comm->SendData(frame);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return r.logHas("IGNORED 00 03 00 28 00 01 05 D3"); }, kLimitMs));
    runEventsFor(500);  // a reply would have come well within this
    EXPECT_TRUE(r.blocks.empty());
}

// The gap is well over the 100 ms of silence, so a busy machine that polls late still sees it.
TEST(QtSerialLibrarySim, ASplitReplyGivesTwoBlocks) {
    SimRig r({"--baud", "9600", "--split", "400"});
    ASSERT_TRUE(r.start());
    ASSERT_EQ(r.comm->OpenComm(kSimPort, 9600), 0);
    ByteArray frame = kReadCh1;
    r.comm->SendData(frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.blocks.size() >= 2; }, kLimitMs));
    runEventsFor(300);
    ASSERT_EQ(r.blocks.size(), 2u);
    ByteArray joined = r.blocks[0];
    joined.insert(joined.end(), r.blocks[1].begin(), r.blocks[1].end());
    EXPECT_EQ(joined, kCh1Reply);
    EXPECT_FALSE(r.blocks[0].empty());
    EXPECT_LT(r.blocks[0].size(), kCh1Reply.size());
}

// The sim closes its side after the reply, as an adapter pulled out: one PortLost, the port
// closed, and no busy event loop on the hung-up terminal afterwards.
TEST(QtSerialLibrarySim, AHangUpIsOnePortLostAndAClosedPort) {
    SimRig r({"--baud", "9600", "--hangup-after", "1"});
    ASSERT_TRUE(r.start());
    ASSERT_EQ(r.comm->OpenComm(kSimPort, 9600), 0);
    ByteArray frame = kReadCh1;
    r.comm->SendData(frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.lost > 0; }, kLimitMs));
    EXPECT_FALSE(r.comm->PortOpen());
    // The reply taken before the hang-up still ends as a block, after the silence.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r.blocks.empty(); }, kLimitMs));
    EXPECT_EQ(r.blocks[0], kCh1Reply);

    const double cpuBefore = cpuSeconds();
    runEventsFor(500);
    EXPECT_LT(cpuSeconds() - cpuBefore, 0.25);  // a spinning notifier would take ~0.5 s
    EXPECT_EQ(r.lost, 1);
    std::uint8_t buf[16];
    EXPECT_EQ(r.lib->sio_read(kSimPort, buf, 16), -1);
    EXPECT_NE(r.comm->OpenComm(kSimPort, 9600), 0);  // the terminal is gone
    EXPECT_FALSE(r.lib->lastOpenError(kSimPort).empty());
}

// Between two reads the event loop must not spin on the hung-up terminal, and the next read
// reports the loss once.
TEST(QtSerialLibrarySim, AHangUpBetweenReadsDoesNotBusyTheEventLoop) {
    SimRig r({});
    ASSERT_TRUE(r.start());
    ASSERT_EQ(r.lib->sio_open(kSimPort), 0);
    r.sim.stop();  // its side of the terminal closes with it
    const double cpuBefore = cpuSeconds();
    runEventsFor(500);
    EXPECT_LT(cpuSeconds() - cpuBefore, 0.25);
    std::uint8_t buf[16];
    EXPECT_EQ(r.lib->sio_read(kSimPort, buf, 16), SerialLibrary::kPortLost);
    EXPECT_EQ(r.lib->sio_read(kSimPort, buf, 16), -1);
    EXPECT_NE(r.lib->sio_close(kSimPort), 0);  // already forgotten; harmless
}

TEST(QtSerialLibrarySim, ModemLinesOnAPseudoTerminalCountAsSet) {
    SimRig r({});
    ASSERT_TRUE(r.start());
    ASSERT_EQ(r.lib->sio_open(kSimPort), 0);
    EXPECT_EQ(r.lib->sio_DTR(kSimPort, 1), 0);
    EXPECT_EQ(r.lib->sio_RTS(kSimPort, 1), 0);
    EXPECT_EQ(r.lib->sio_DTR(kSimPort, 0), 0);
    EXPECT_NE(r.lib->sio_DTR(kSimPort + 1, 1), 0);  // a number that is not open still fails
    EXPECT_EQ(r.lib->sio_close(kSimPort), 0);
    EXPECT_NE(r.lib->sio_close(kSimPort), 0);  // harmless a second time
}

TEST(QtSerialLibrarySim, ConfigurationCallsApplyAndRefuseUnknownCodes) {
    SimRig r({});
    ASSERT_TRUE(r.start());
    ASSERT_EQ(r.lib->sio_open(kSimPort), 0);
    for (int code = 0; code < 20; ++code) {
        EXPECT_EQ(r.lib->sio_ioctl(kSimPort, code, 3), 0) << code;
        EXPECT_EQ(r.lib->sio_getbaud(kSimPort), BaudTable[code].rate);
    }
    EXPECT_NE(r.lib->sio_ioctl(kSimPort, 20, 3), 0);
    EXPECT_NE(r.lib->sio_ioctl(kSimPort, -1, 3), 0);
    EXPECT_NE(r.lib->sio_ioctl(kSimPort, 12, 3 | 0x18), 0);  // a parity this layer does not set
    for (int mode : {0, 3, 12}) EXPECT_EQ(r.lib->sio_flowctrl(kSimPort, mode), 0) << mode;
    EXPECT_NE(r.lib->sio_flowctrl(kSimPort, 1), 0);
    std::int32_t t = 0;
    EXPECT_EQ(r.lib->sio_SetWriteTimeouts(kSimPort, 1707), 0);
    EXPECT_EQ(r.lib->sio_GetWriteTimeouts(kSimPort, t), 0);
    EXPECT_EQ(t, 1707);
}

// Bytes that arrived while no event loop ran are seen by the next read.
TEST(QtSerialLibrarySim, ReadSeesBytesWithoutAnEventLoop) {
    SimRig r({"--baud", "9600"});
    ASSERT_TRUE(r.start());
    ASSERT_EQ(r.lib->sio_open(kSimPort), 0);
    ASSERT_EQ(r.lib->sio_ioctl(kSimPort, 12, 3), 0);
    ASSERT_EQ(r.lib->sio_write(kSimPort, kReadCh1.data(), 8), 8);
    ByteArray got;
    std::uint8_t buf[1024];
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
    while (got.size() < kCh1Reply.size() && std::chrono::steady_clock::now() < end) {
        const int n = r.lib->sio_read(kSimPort, buf, 1024);
        if (n > 0)
            got.insert(got.end(), buf, buf + n);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(got, kCh1Reply);
    EXPECT_EQ(r.lib->sio_read(kSimPort, buf, 1024), 0);  // nothing more: 0, not an error
}

// Another program holding the terminal keeps it from opening, without being taken for a
// missing access right.
TEST(QtSerialLibrarySim, AHeldPortDoesNotOpenAndIsNotAPermissionProblem) {
    SimRig r({});
    ASSERT_TRUE(r.start());
    ASSERT_EQ(r.lib->sio_open(kSimPort), 0);
    EXPECT_EQ(r.lib->lastOpenFailure(kSimPort), SerialLibrary::OpenFailure::None);
    QtSerialLibrary other(PortMap::fromSystem());
    EXPECT_NE(other.sio_open(kSimPort), 0);
    EXPECT_FALSE(other.lastOpenError(kSimPort).empty());
    EXPECT_EQ(other.lastOpenFailure(kSimPort), SerialLibrary::OpenFailure::Busy);
    EXPECT_TRUE(other.permissionDeniedDevices().empty());
    std::vector<std::int32_t> list;
    cComm probe(other, r.host.ticks());
    EXPECT_EQ(std::count(list.begin(), list.end(), kSimPort), 0);
    probe.GetComPortList(list);
    EXPECT_EQ(std::count(list.begin(), list.end(), kSimPort), 0);
    r.lib->sio_close(kSimPort);
    EXPECT_GE(probe.GetComPortList(list), 1);
    EXPECT_EQ(std::count(list.begin(), list.end(), kSimPort), 1);
}

// A pseudo-terminal made by the test: it writes and reads the master side itself.
struct Pty {
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(::ptsname(master));
    }
    ~Pty() {
        if (master >= 0)
            ::close(master);
    }
    bool ok() const { return !slave.isEmpty(); }
    int master = -1;
    QString slave;
};

TEST(QtSerialLibrary, AFailedOpenSaysWhatKindOfFailureItWas) {
    using F = SerialLibrary::OpenFailure;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const QString plainFile = dir.filePath("ttyPLAIN");  // a node that is no terminal
    QFile f(plainFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("ttyDANGLING")));
    QtSerialLibrary lib(PortMap({{2, dir.filePath("ttyNONE")},
                                 {3, dir.filePath("ttyDANGLING")},
                                 {4, dir.filePath("no-dir/ttyUSB0")},
                                 {5, plainFile},
                                 {6, pty.slave}},
                                {}));
    ASSERT_EQ(lib.sio_open(6), 0) << lib.lastOpenError(6);
    const std::pair<int, F> cases[] = {
        {1, F::Missing},  // no device stands for the number
        {2, F::Missing},  // the node does not exist
        {3, F::Missing},  // a link whose target went away
        {4, F::Missing},  // not even its directory exists
        {5, F::Other},    // there, but no terminal
        {6, F::Busy},     // open here already
    };
    for (const auto& [port, kind] : cases) {
        EXPECT_NE(lib.sio_open(port), 0) << port;
        EXPECT_EQ(lib.lastOpenFailure(port), kind) << port << ": " << lib.lastOpenError(port);
        EXPECT_FALSE(lib.lastOpenError(port).empty()) << port;
    }
    EXPECT_TRUE(lib.permissionDeniedDevices().empty());
    EXPECT_EQ(lib.lastOpenFailure(6 + 1), F::None);  // never tried
}

// A device that turns up where the number's link points clears the failure at the next open.
TEST(QtSerialLibrary, ASuccessfulOpenClearsTheFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const QString link = dir.filePath("ttySIM");
    QtSerialLibrary lib(PortMap({{3, link}}, {}));
    EXPECT_NE(lib.sio_open(3), 0);
    EXPECT_EQ(lib.lastOpenFailure(3), SerialLibrary::OpenFailure::Missing);
    ASSERT_TRUE(QFile::link(pty.slave, link));
    ASSERT_EQ(lib.sio_open(3), 0) << lib.lastOpenError(3);
    EXPECT_EQ(lib.lastOpenFailure(3), SerialLibrary::OpenFailure::None);
    EXPECT_TRUE(lib.lastOpenError(3).empty());
}

// A port closed from inside its own arrival (a request that ends on its answer gives the port
// back and the window closes it): Qt still has the object in hand when the call returns, so it
// is freed only afterwards; the number opens again at once.
TEST(QtSerialLibrary, APortClosedFromItsOwnArrivalIsFreedAfterTheCallReturns) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    QtSerialLibrary lib(PortMap({{3, pty.slave}}, {}));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(lib.sio_open(3), 0) << lib.lastOpenError(3);
        bool closedInside = false;
        lib.setArrivalNotice(3, [&] {
            if (!closedInside)
                closedInside = lib.sio_close(3) == 0;
        });
        ASSERT_EQ(::write(pty.master, "\x01\x02\x03", 3), 3);
        ASSERT_TRUE(QTest::qWaitFor([&] { return closedInside; }, kLimitMs));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(20);
        EXPECT_NE(lib.sio_close(3), 0);  // closed already
    }
}

// A reply that comes a byte at a time wakes the reader once: the bytes after the first wait in
// the driver for the read that takes them all, and the read makes the port heard again. A
// reader may also hold the notices until its next read.
TEST(QtSerialLibrary, BytesAfterANoticeWaitInTheDriverForTheRead) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    // Opened before the library's open, whose exclusive mode would refuse it; only looked at,
    // never read from.
    const int watch = ::open(pty.slave.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(watch, 0);
    const auto inDriver = [watch] {
        int n = 0;
        return ::ioctl(watch, FIONREAD, &n) == 0 ? n : -1;
    };
    QtSerialLibrary lib(PortMap({{3, pty.slave}}, {}));
    ASSERT_EQ(lib.sio_open(3), 0) << lib.lastOpenError(3);
    int notices = 0;
    lib.setArrivalNotice(3, [&] { ++notices; });

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(::write(pty.master, "\x01", 1), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return notices == round; }, kLimitMs));
        EXPECT_EQ(lib.bufferedBytes(3), 1);
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(::write(pty.master, "\x02", 1), 1);
            ASSERT_TRUE(QTest::qWaitFor([&] { return inDriver() == i + 1; }, kLimitMs));
            // Readable now: a listening notifier would be dispatched by these.
            for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
        }
        EXPECT_EQ(notices, round);
        EXPECT_EQ(inDriver(), 5);
        EXPECT_EQ(lib.bufferedBytes(3), 1);
        std::uint8_t buf[16] = {};
        ASSERT_EQ(lib.sio_read(3, buf, sizeof buf), 6);
        EXPECT_EQ(buf[0], 0x01);
        EXPECT_EQ(buf[5], 0x02);
        EXPECT_EQ(inDriver(), 0);
    }
    // Held by the reader: not even the first byte is told of, and the next read takes it.
    lib.holdArrivalNotice(3);
    ASSERT_EQ(::write(pty.master, "\x03", 1), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return inDriver() == 1; }, kLimitMs));
    for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(lib.bufferedBytes(3), 0);
    std::uint8_t byte = 0;
    ASSERT_EQ(lib.sio_read(3, &byte, 1), 1);
    EXPECT_EQ(byte, 0x03);
    lib.sio_close(3);
    ::close(watch);
}

// How an open of device fares in another process (a child of this one): the kind of its
// failure, or None when it opened.
SerialLibrary::OpenFailure OpenInAnotherProcess(const QString& device) {
    const pid_t child = ::fork();
    if (child < 0)
        return SerialLibrary::OpenFailure::Other;
    if (child == 0) {
        QtSerialLibrary lib(PortMap({{1, device}}, {}));
        const int opened = lib.sio_open(1);
        const int code = opened == 0 ? 0 : 10 + static_cast<int>(lib.lastOpenFailure(1));
        lib.sio_close(1);  // takes its lock file away with it
        // Leaves at once: no other destructor may touch what the parent holds.
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return SerialLibrary::OpenFailure::Other;
    const int code = WEXITSTATUS(status);
    return code == 0 ? SerialLibrary::OpenFailure::None
                     : static_cast<SerialLibrary::OpenFailure>(code - 10);
}

// One terminal reached by two paths (a link and the device, two links) is one port: whichever
// path opens first holds it, and the other is refused as busy, in another library of this
// process, in the same library under another number and in another process. This must hold
// for root too, whom a terminal's exclusive mode does not stop.
TEST(QtSerialLibrary, ALinkAndItsDeviceAreOnePort) {
    using F = SerialLibrary::OpenFailure;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const QString link = dir.filePath("ttyLINK");
    const QString chained = dir.filePath("ttyCHAINED");  // a link to the link
    ASSERT_TRUE(QFile::link(pty.slave, link));
    ASSERT_TRUE(QFile::link(link, chained));
    const std::pair<QString, QString> orders[] = {
        {link, pty.slave}, {pty.slave, link}, {chained, link}, {link, chained}};
    for (const auto& [first, second] : orders) {
        SCOPED_TRACE((first + " then " + second).toStdString());
        QtSerialLibrary holder(PortMap({{1, first}, {2, second}}, {}));
        ASSERT_EQ(holder.sio_open(1), 0) << holder.lastOpenError(1);
        EXPECT_NE(holder.sio_open(2), 0);
        EXPECT_EQ(holder.lastOpenFailure(2), F::Busy) << holder.lastOpenError(2);

        QtSerialLibrary other(PortMap({{5, second}}, {}));
        EXPECT_NE(other.sio_open(5), 0);
        EXPECT_EQ(other.lastOpenFailure(5), F::Busy) << other.lastOpenError(5);
        EXPECT_TRUE(other.permissionDeniedDevices().empty());
        // What is shown keeps the name the port was given.
        EXPECT_EQ(other.deviceName(5), second.toStdString());
        EXPECT_EQ(other.lastOpenError(5).rfind(second.toStdString() + ": ", 0), 0u)
            << other.lastOpenError(5);
        EXPECT_EQ(OpenInAnotherProcess(second), F::Busy);

        // Let go, the device opens by the other path.
        ASSERT_EQ(holder.sio_close(1), 0);
        EXPECT_EQ(other.sio_open(5), 0) << other.lastOpenError(5);
        EXPECT_EQ(OpenInAnotherProcess(first), F::Busy);
        EXPECT_EQ(other.sio_close(5), 0);
    }
    EXPECT_EQ(OpenInAnotherProcess(link), F::None);  // nothing left holding it
}

// Pins are read again at a refresh; a port open at the time keeps its device and stays usable,
// and a pin changed for its number applies once it is closed.
TEST(QtSerialLibrary, ARefreshReadsThePinsAgainAndLeavesAnOpenPortAlone) {
    TempSettings settings;
    Pty a, b, c;
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    settings.pin({{97, a.slave}});
    QtSerialLibrary lib(PortMap::fromSystem());
    EXPECT_TRUE(lib.deviceName(98).empty());
    ASSERT_EQ(lib.sio_open(97), 0) << lib.lastOpenError(97);

    settings.pin({{97, b.slave}, {98, c.slave}});
    lib.refreshPorts();
    EXPECT_EQ(lib.deviceName(97), a.slave.toStdString());
    EXPECT_EQ(lib.deviceName(98), c.slave.toStdString());
    ASSERT_EQ(::write(a.master, "ping", 4), 4);
    ByteArray got;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::uint8_t buf[16];
            const int n = lib.sio_read(97, buf, 16);
            if (n > 0)
                got.insert(got.end(), buf, buf + n);
            return got.size() >= 4;
        },
        kLimitMs));
    EXPECT_EQ(got, (ByteArray{'p', 'i', 'n', 'g'}));
    ASSERT_EQ(lib.sio_open(98), 0) << lib.lastOpenError(98);

    ASSERT_EQ(lib.sio_close(97), 0);
    settings.set("Ports/COM98", "");  // unpinned while open: 98 keeps its device till closed
    lib.refreshPorts();
    EXPECT_EQ(lib.deviceName(97), b.slave.toStdString());
    EXPECT_EQ(lib.deviceName(98), c.slave.toStdString());
    ASSERT_EQ(lib.sio_open(97), 0) << lib.lastOpenError(97);

    ASSERT_EQ(lib.sio_close(98), 0);
    lib.refreshPorts();
    EXPECT_TRUE(lib.deviceName(98).empty());
    EXPECT_NE(lib.sio_open(98), 0);
    EXPECT_EQ(lib.lastOpenFailure(98), SerialLibrary::OpenFailure::Missing);
}

// Bytes that cannot be mistaken for one another when shifted, dropped or doubled.
std::vector<std::uint8_t> floodPattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = 12345;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

// How the flood is read: reads below the bound leave the buffer part full, so Qt's event loop
// stops taking from the driver and only sio_read does; reads above it meet a full buffer. With
// or without the event loop running between the reads.
struct FloodReads {
    int size;
    bool eventLoop;
};
void PrintTo(const FloodReads& r, std::ostream* os) {
    *os << "reads of " << r.size << (r.eventLoop ? " with" : " without") << " the event loop";
}

// A device that sends faster than the tool reads (a pseudo-terminal ignores the line rate):
// QSerialPort holds no more than the bound, and reads still take every byte, in order.
class QtSerialLibraryFlood : public ::testing::TestWithParam<FloodReads> {};

TEST_P(QtSerialLibraryFlood, TheReadBufferStaysBoundedAndNothingIsLost) {
    const int readSize = GetParam().size;
    constexpr qint64 kBound = QtSerialLibrary::kReadBufferBytes;
    Pty pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK), 0);
    QtSerialLibrary lib(PortMap({{4, pty.slave}}, {}));
    ASSERT_EQ(lib.sio_open(4), 0) << lib.lastOpenError(4);

    const std::vector<std::uint8_t> payload = floodPattern(1 << 20);
    std::size_t written = 0;
    const auto feed = [&] {
        while (written < payload.size()) {
            const std::size_t chunk = std::min<std::size_t>(16384, payload.size() - written);
            const ssize_t n = ::write(pty.master, payload.data() + written, chunk);
            if (n <= 0)
                break;  // the terminal is full for now
            written += static_cast<std::size_t>(n);
        }
    };
    qint64 most = 0;
    const auto sample = [&] { most = std::max(most, lib.bufferedBytes(4)); };

    // Nobody reads: the event loop takes what the first notice found and then rests, so the
    // buffer never grows past the bound however long nobody reads.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            feed();
            sample();
            return lib.bufferedBytes(4) > 0;
        },
        kLimitMs));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        feed();
        QCoreApplication::processEvents();
        sample();
    }
    EXPECT_LE(most, kBound);
    EXPECT_LT(written, payload.size());  // the sender was held up, not Qt's buffer grown

    // Now read, as the window's polls do.
    std::vector<std::uint8_t> got;
    got.reserve(payload.size());
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(readSize));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.size() < payload.size() && std::chrono::steady_clock::now() < limit) {
        feed();
        if (GetParam().eventLoop)
            QCoreApplication::processEvents();
        sample();
        const int n = lib.sio_read(4, buf.data(), readSize);
        ASSERT_GE(n, 0);
        got.insert(got.end(), buf.begin(), buf.begin() + n);
        sample();
    }
    EXPECT_LE(most, kBound);
    ASSERT_EQ(got.size(), payload.size());
    const auto diff = std::mismatch(got.begin(), got.end(), payload.begin());
    EXPECT_TRUE(diff.first == got.end()) << "first wrong byte at " << (diff.first - got.begin());
    EXPECT_EQ(lib.sio_read(4, buf.data(), readSize), 0);  // nothing more came
}

INSTANTIATE_TEST_SUITE_P(Reads, QtSerialLibraryFlood,
                         ::testing::Values(FloodReads{256, true}, FloodReads{100000, true},
                                           FloodReads{256, false}, FloodReads{100000, false}),
                         [](const auto& info) {
                             return "Of" + std::to_string(info.param.size) +
                                    (info.param.eventLoop ? "WithEventLoop" : "WithoutEventLoop");
                         });

TEST(QtSerialLibrary, AnUnmappedNumberFailsAtOnce) {
    QtSerialLibrary lib(PortMap({}, {}));
    EXPECT_NE(lib.sio_open(1), 0);
    EXPECT_NE(lib.lastOpenError(1).find("COM1"), std::string::npos);
    EXPECT_TRUE(lib.deviceName(1).empty());
    EXPECT_EQ(lib.sio_close(1), -1);
    std::uint8_t b[4];
    EXPECT_EQ(lib.sio_read(1, b, 4), -1);
    EXPECT_EQ(lib.sio_getbaud(1), -1);
}

// What an operator outside the dialout group meets: the open fails, the reason is kept for the
// window, and the device is named for the hint. Only a missing access right counts as denied.
// Returns a description of what went wrong, empty when all held.
std::string CheckAccessDenied(const QString& dev) {
    QtSerialLibrary lib(PortMap({{2, dev}}, {}));
    if (lib.sio_open(2) == 0)
        return "the device opened";
    const std::string reason = lib.lastOpenError(2);
    if (reason.find(dev.toStdString()) == std::string::npos ||
        reason.find("ermission denied") == std::string::npos)
        return "reason not kept: " + reason;
    if (lib.permissionDeniedDevices() != std::vector<std::string>{dev.toStdString()})
        return "device not named for the hint";
    if (lib.lastOpenFailure(2) != SerialLibrary::OpenFailure::NoPermission)
        return "not told apart as a missing access right";
    return {};
}

TEST(QtSerialLibrary, ADeviceWithoutAccessRightsIsReportedForTheHint) {
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::setPermissions(
        dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString dev = dir.path() + "/ttyLOCKED";
    QFile f(dev);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(f.setPermissions(QFileDevice::Permissions()));
    if (::geteuid() != 0) {
        EXPECT_EQ(CheckAccessDenied(dev), "");
        return;
    }
    // Root opens every device: check as an ordinary user, in a child that drops to it.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string result = "could not become an ordinary user";
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)
            result = CheckAccessDenied(dev);
        if (!result.empty() && ::write(pipeFds[1], result.data(), result.size()) < 0)
            ::_exit(2);
        ::_exit(result.empty() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buf[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        message.append(buf, std::size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << message;
}

// A line that takes nothing (the other side of the terminal never reads): the write gives up
// after the port's write timeout with what was handed over, and the port stays usable.
TEST(QtSerialLibrary, AWriteThatCannotFinishGivesUpAtTheWriteTimeout) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString slave = QString::fromLocal8Bit(::ptsname(master));
    QtSerialLibrary lib(PortMap({{4, slave}}, {}));
    ASSERT_EQ(lib.sio_open(4), 0) << lib.lastOpenError(4);
    ASSERT_EQ(lib.sio_ioctl(4, 12, 3), 0);
    ASSERT_EQ(lib.sio_SetWriteTimeouts(4, 100), 0);
    const std::vector<std::uint8_t> flood(8 << 20, 0x55);  // far more than a terminal buffers
    const int handed = lib.sio_write(4, flood.data(), static_cast<int>(flood.size()));
    EXPECT_GT(handed, 0);
    EXPECT_LT(handed, static_cast<int>(flood.size()));
    std::uint8_t b[16];
    EXPECT_EQ(lib.sio_read(4, b, 16), 0);  // still open, nothing came in
    EXPECT_EQ(lib.sio_close(4), 0);
    ::close(master);
}

}  // namespace
}  // namespace kx72::test
