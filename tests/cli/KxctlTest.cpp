// kx72ctl as a script runs it, against kx72sim on a pseudo-terminal: its output (JSON Lines on
// stdout, diagnostics on stderr), its exit codes, its records, and what reached the module.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Check.h"
#include "PdfText.h"
#include "Record.h"
#include "RecordChain.h"
#include "SimProcess.h"

namespace kx72::test {
namespace {

constexpr int kLimitMs = 30000;

// The program built beside the test, or one named by KX72CTL (an installed one).
QString Program() {
    const QByteArray path = qgetenv("KX72CTL");
    return path.isEmpty() ? QStringLiteral(KX72CTL_PATH) : QString::fromLocal8Bit(path);
}

struct CtlRun {
    int exit = -1;
    QString out, err;
    // The JSON objects of stdout, one a line; a line that is not one fails the test.
    std::vector<QJsonObject> objects() const {
        std::vector<QJsonObject> all;
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
            EXPECT_TRUE(doc.isObject()) << "not a JSON object: " << line.toStdString();
            all.push_back(doc.object());
        }
        return all;
    }
};

struct TrimRun {
    QJsonObject printed;
    QJsonObject record;
};

QJsonObject ReadRecord(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(f.readAll()).object();
}

std::vector<std::map<QString, QString>> CsvRows(const QString& path) {
    const auto rows = commission::ReadRecordRows(path);
    EXPECT_TRUE(rows.has_value()) << path.toStdString();
    return rows.value_or(std::vector<std::map<QString, QString>>{});
}

QByteArray FirstLine(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readLine().trimmed();
}

class Kxctl : public ::testing::Test {
protected:
    Kxctl() {
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("XDG_CONFIG_HOME", home_.path() + "/config");
        env_.insert("XDG_DATA_HOME", home_.path() + "/data");
        env_.insert("XDG_CACHE_HOME", home_.path() + "/cache");
        env_.insert("XDG_STATE_HOME", home_.path() + "/state");
        env_.insert("LANG", "C");
    }
    void startSim(std::vector<std::string> args) {
        sim_ = std::make_unique<SimProcess>(std::move(args));
        std::string error;
        ASSERT_TRUE(sim_->start(&error)) << error;
    }
    QString link() const { return QString::fromStdString(sim_->link()); }
    std::vector<std::string> simLog(const char* kind) const {
        std::vector<std::string> lines;
        for (const std::string& l : sim_->logLines())
            if (l.rfind(kind, 0) == 0)
                lines.push_back(l);
        return lines;
    }
    QProcess* start(const QStringList& args) {
        process_ = std::make_unique<QProcess>();
        process_->setProcessEnvironment(env_);
        errSoFar_.clear();
        errFound_ = 0;
        process_->start(Program(), args);
        EXPECT_TRUE(process_->waitForStarted(kLimitMs));
        return process_.get();
    }
    // Waits until what the program started has written on stderr holds text, at or after the
    // place the last wait found its text.
    bool waitForStderr(const QString& text) {
        qsizetype at = -1;
        const bool found = QTest::qWaitFor(
            [&] {
                errSoFar_ += process_->readAllStandardError();
                at = QString::fromUtf8(errSoFar_).indexOf(text, errFound_);
                return at >= 0;
            },
            kLimitMs);
        if (found)
            errFound_ = at + text.size();
        return found;
    }
    CtlRun finish() {
        CtlRun r;
        // It may have ended already, while events ran.
        if (process_->state() != QProcess::NotRunning) {
            EXPECT_TRUE(process_->waitForFinished(kLimitMs)) << "kx72ctl did not end";
        }
        r.exit = process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
        r.out = QString::fromUtf8(process_->readAllStandardOutput());
        r.err = QString::fromUtf8(errSoFar_ + process_->readAllStandardError());
        errSoFar_.clear();
        errFound_ = 0;
        return r;
    }
    CtlRun run(const QStringList& args) {
        start(args);
        return finish();
    }
    // kx72ctl with its stderr on a pseudo-terminal, as a technician's terminal has it, and its
    // stdout in a file. The terminal is raw, so that the bytes read are the bytes written (no
    // carriage return put before each line end). Ended by its own process id should it hang.
    CtlRun runOnTerminal(const QStringList& args) {
        CtlRun r;
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return r;
        }
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        termios raw{};
        EXPECT_EQ(::tcgetattr(slave, &raw), 0);
        ::cfmakeraw(&raw);
        EXPECT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
        const QByteArray outPath = QFile::encodeName(home_.path() + "/terminal-stdout");
        // Everything the child needs is made before the fork: after it, only exec.
        std::vector<std::string> strings = {Program().toStdString()};
        for (const QString& a : args) strings.push_back(a.toStdString());
        std::vector<std::string> envStrings;
        for (const QString& e : env_.toStringList()) envStrings.push_back(e.toStdString());
        std::vector<char*> argv, envp;
        for (std::string& a : strings) argv.push_back(a.data());
        for (std::string& e : envStrings) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const int out = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(slave, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(slave);
        ::close(out);
        ::close(in);
        QByteArray err;
        QElapsedTimer took;
        took.start();
        // Read until the terminal's last writer has gone (EIO), within the limit.
        while (took.elapsed() < kLimitMs) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            err.append(buffer, static_cast<int>(n));
        }
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && took.elapsed() < kLimitMs)
            ::poll(nullptr, 0, 10);
        if (ended != pid) {
            ADD_FAILURE() << "kx72ctl did not end";
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        ::close(master);
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = QString::fromUtf8(err);
        QFile f(QFile::decodeName(outPath));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        r.out = QString::fromUtf8(f.readAll());
        return r;
    }
    QString file(const QString& name, const QByteArray& text) {
        const QString path = home_.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QString records() const { return home_.path() + "/data/kx72/records"; }

    // kx72ctl trim ch1=25.0 against a module at 24.0 that leaves every `every`th request without a
    // reply, with no retry; the first request left so must start with `unanswered`. The requests
    // before the read-back: read all (4), the offset (1), three samples to settle within 0.75 s at
    // 500 ms, the offset as found and its write (the tenth), then the read-back (the eleventh).
    void trimLeavingOneUnanswered(const char* every, const char* tag, const char* unanswered,
                                  TrimRun& out) {
        startSim({"--baud", "115200", "--ch1", "24.0", "--silent-every", every});
        CtlRun r = run({"--port", link(), "--baud", "115200", "--retries", "0", "--json", "trim",
                        "ch1=25.0", "--hold", "0.75", "--tag", tag});
        const std::vector<std::string> all = simLog("");
        const auto withheld = std::find_if(all.begin(), all.end(), [](const std::string& l) {
            return l.rfind("NOTE reply withheld", 0) == 0;
        });
        ASSERT_NE(withheld, all.end()) << r.err.toStdString();
        ASSERT_NE(withheld, all.begin());
        ASSERT_EQ(std::prev(withheld)->substr(0, 20), unanswered)
            << "the request left unanswered is not the one meant";
        auto objects = r.objects();
        ASSERT_EQ(objects.size(), 1u) << r.err.toStdString();
        out.printed = objects[0];
        QFile json(objects[0].value("record").toString());
        ASSERT_TRUE(json.open(QIODevice::ReadOnly));
        out.record = QJsonDocument::fromJson(json.readAll()).object();
    }

    QTemporaryDir home_;
    QProcessEnvironment env_;
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<QProcess> process_;
    QByteArray errSoFar_;     // stderr read while waiting on it
    qsizetype errFound_ = 0;  // where the last text waited for ended in it
};

TEST_F(Kxctl, ReadAllGivesEveryValueAndTheFaults) {
    startSim({"--baud", "9600", "--address", "7", "--ch1", "25.3", "--ch2", "-204.8"});
    const CtlRun r = run({"--port", link(), "--json", "read", "all"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    const auto objects = r.objects();
    ASSERT_EQ(objects.size(), 1u);
    const QJsonObject o = objects[0];
    EXPECT_EQ(o.value("ch1").toDouble(), 25.3);
    EXPECT_TRUE(o.value("ch2").isNull());  // a sensor fault is no temperature
    EXPECT_EQ(o.value("faults").toArray(), QJsonArray{"ch2"});
    EXPECT_EQ(o.value("ntc").toDouble(), 31.5);
    EXPECT_EQ(o.value("address").toInt(), 7);
    EXPECT_EQ(o.value("baud").toInt(), 9600);
    EXPECT_EQ(o.value("type1").toString(), "PT100");
    EXPECT_EQ(o.value("offset1").toDouble(), 0.0);
    EXPECT_EQ(o.value("unread"), QJsonObject());  // everything was read
    EXPECT_EQ(o.keys().size(), 11);

    // Names may come in any order and global options after the subcommand.
    const CtlRun text = run({"read", "baud", "ch1", "--port", link()});
    EXPECT_EQ(text.exit, 0);
    EXPECT_EQ(text.out.toStdString(), "baud\t9600\nch1\t25.3\n");
}

TEST_F(Kxctl, WriteVerifiesEachValueInTheSafeOrder) {
    startSim({"--baud", "19200"});
    const CtlRun r = run({"--port", link(), "--baud", "19200", "--json", "write", "offset1=-1.5",
                          "type1=pt1000", "address=12"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    const auto objects = r.objects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].value("name").toString(), "type1");
    EXPECT_EQ(objects[1].value("name").toString(), "offset1");
    EXPECT_EQ(objects[2].value("name").toString(), "address");
    for (const QJsonObject& o : objects) {
        EXPECT_EQ(o.value("result").toString(), "verified");
        EXPECT_TRUE(o.value("reason").isNull());
        EXPECT_EQ(o.value("wanted"), o.value("left"));
    }
    EXPECT_EQ(objects[1].value("found").toDouble(), 0.0);
    EXPECT_EQ(objects[1].value("left").toDouble(), -1.5);
    // What reached the module: the writes, each read back.
    std::vector<std::string> writes;
    for (const std::string& l : simLog("RX 00 06")) writes.push_back(l.substr(3, 11));
    EXPECT_EQ(writes, (std::vector<std::string>{"00 06 02 58", "00 06 01 F4", "00 06 00 01"}));

    // A value written again is unchanged, and nothing is written for it.
    const CtlRun again =
        run({"--port", link(), "--baud", "19200", "--json", "write", "offset1=-1.5"});
    EXPECT_EQ(again.exit, 0);
    EXPECT_EQ(again.objects().at(0).value("result").toString(), "unchanged");
    EXPECT_EQ(simLog("RX 00 06").size(), 3u);
}

TEST_F(Kxctl, ApplyWritesARecordAndTheNextModuleGetsTheNextAddress) {
    startSim({"--baud", "9600", "--address", "3"});
    const QString profile = file("line.ini",
                                 "\xEF\xBB\xBF; the line's profile\r\n[profile]\r\naddress = 20\r\n"
                                 "address_step = 2\r\ntype2 = PT1000\r\noffset1 = 0.3\r\n");
    CtlRun r =
        run({"--port", link(), "--json", "apply", profile, "--operator", "Wang", "--tag", "M1"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    auto objects = r.objects();
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[2].value("name").toString(), "address");
    EXPECT_EQ(objects[2].value("left").toInt(), 20);
    const QJsonObject module = objects.back();
    EXPECT_EQ(module.value("result").toString(), "pass");
    EXPECT_EQ(module.value("tag").toString(), "M1");
    EXPECT_EQ(module.value("baud_now").toInt(), 9600);
    const QString jsonPath = module.value("record").toString();
    ASSERT_TRUE(QFile::exists(jsonPath));
    QFile json(jsonPath);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject rec = QJsonDocument::fromJson(json.readAll()).object();
    EXPECT_EQ(rec.value("operator").toString(), "Wang");
    EXPECT_EQ(rec.value("as_found").toObject().value("address").toInt(), 3);
    EXPECT_EQ(rec.value("as_left").toObject().value("address").toInt(), 20);
    EXPECT_EQ(rec.value("result").toString(), "pass");
    EXPECT_EQ(QFileInfo(jsonPath).dir().path(), records());

    // The next module (the same sim, a new tag) gets 20 + 2; the first record stays.
    QFile csv(records() + "/records.csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray firstRows = csv.readAll();
    csv.close();
    r = run({"--port", link(), "--json", "apply", profile, "--tag", "M2"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    objects = r.objects();
    EXPECT_EQ(objects[2].value("wanted").toInt(), 22);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray rows = csv.readAll();
    EXPECT_TRUE(rows.startsWith(firstRows));
    EXPECT_EQ(rows.count("\r\n"), 3);  // the header and two modules
}

// What a script gets wrong is said, with exit 2, and nothing reaches the module.
TEST_F(Kxctl, UsageErrorsTouchNothing) {
    startSim({"--baud", "9600"});
    const QString badProfile = file("bad.ini", "[profile]\nbaud = 56000\nadress = 3\n[two]\n");
    const QString goodProfile = file("good.ini", "[profile]\naddress = 3\n");
    const std::vector<QStringList> cases = {
        {"--port", link(), "frobnicate"},
        {"--port", link(), "read", "temperature"},
        {"--port", link(), "read"},
        {"--port", link(), "write", "ch1=20"},
        {"--port", link(), "write", "offset1=abc"},
        {"--port", link(), "write", "type1=PT50"},
        {"--port", link(), "--baud", "56000", "read", "ch1"},
        {"--port", link(), "--retries", "x", "read", "ch1"},
        {"read", "ch1"},
        {"--port", link(), "apply", badProfile},
        {"--port", link(), "apply"},
        {"--port", link(), "--bogus", "read", "ch1"},
        {"--port", link(), "watch", "ch1", "--time", "bogus"},
        {"--port", link(), "watch", "ch1", "--time"},
        {"--port", link(), "trim", "ch1=25", "--decision-rule", "strict"},
        {"--port", link(), "trim", "ch1=25", "--tolerance", "0"},
        {"--port", link(), "apply", goodProfile, "--decision-rule", "bogus"},
        {"--port", link(), "apply", goodProfile, "--series", "2", "--serial", "SN-1"},
        // A check: its channel, its points, its references one for each, and someone at a
        // terminal to ask when there are none (stdin here is a pipe).
        {"--port", link(), "check", "ch1", "--at", "0,50"},
        {"--port", link(), "check", "--at", "0,50", "--references", "0,50"},
        {"--port", link(), "check", "ntc", "--at", "0,50", "--references", "0,50"},
        {"--port", link(), "check", "ch1", "--references", "0,50"},
        {"--port", link(), "check", "ch1", "--at", "", "--references", ""},
        {"--port", link(), "check", "ch1", "--at", "0,,50", "--references", "0,1,50"},
        {"--port", link(), "check", "ch1", "--at", "0,50,50.001", "--references", "0,50,50"},
        {"--port", link(), "check", "ch1", "--at", "0,851", "--references", "0,851"},
        {"--port", link(), "check", "ch1", "--at", "-201", "--references", "-201"},
        {"--port", link(), "check", "ch1", "--at", "0,50", "--references", "0"},
        {"--port", link(), "check", "ch1", "--at", "0,50", "--references", "0,x"},
        {"--port", link(), "check", "ch1", "--at", "0", "--references", "0", "--limit", "-1"},
        {"--port", link(), "check", "ch1", "--at", "0", "--references", "0", "--decision-rule", ""},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CtlRun r = run(args);
        EXPECT_EQ(r.exit, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("kx72ctl: ")) << r.err.toStdString();
    }
    // Without a subcommand, every one is named.
    const CtlRun none = run({"--port", link()});
    EXPECT_EQ(none.exit, 2);
    EXPECT_TRUE(none.err.startsWith(
        "kx72ctl: 缺少子命令 (ports, search, read, write, apply, watch, trim, check, report, "
        "instruments, records, history)\n"))
        << none.err.toStdString();
    const CtlRun profile = run({"--port", link(), "apply", badProfile});
    EXPECT_TRUE(profile.err.contains("第 2 行")) << profile.err.toStdString();
    EXPECT_TRUE(profile.err.contains("第 3 行"));
    EXPECT_TRUE(profile.err.contains("第 4 行"));
    EXPECT_TRUE(simLog("RX").empty());
    EXPECT_FALSE(QDir(records()).exists("records.csv"));
    EXPECT_FALSE(QDir(records()).exists("checks.csv"));
    // Without a terminal to ask at, a check says what it needs instead.
    const CtlRun check = run({"--port", link(), "check", "ch1", "--at", "0,50"});
    EXPECT_TRUE(check.err.startsWith("kx72ctl: 标准输入不是终端")) << check.err.toStdString();
}

// A profile that is no regular file is refused at once with its reason, the module untouched:
// a FIFO without a writer would otherwise hold kx72ctl in its open for ever, deaf to SIGINT.
TEST_F(Kxctl, AProfileThatIsNoRegularFileIsRefusedAtOnce) {
    startSim({"--baud", "9600"});
    const QString fifo = home_.path() + "/fifo.ini";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QStringList args;
        QString path, reason;
    };
    const Case cases[] = {
        {{"apply", fifo}, fifo, "不是普通文件"},
        {{"apply", fifo, "--series", "3"}, fifo, "不是普通文件"},
        {{"apply", home_.path()}, home_.path(), "这是一个文件夹"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CtlRun r = run(QStringList{"--port", link()} + c.args);
        EXPECT_EQ(r.exit, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains(QStringLiteral("无法读取配置文件 %1: %2")
                                       .arg(QFileInfo(c.path).absoluteFilePath(), c.reason)))
            << r.err.toStdString();
    }
    EXPECT_TRUE(simLog("RX").empty());
    EXPECT_FALSE(QDir(records()).exists("records.csv"));
}

TEST_F(Kxctl, ExitCodesForNoAnswerPortErrorsAndFailedChecks) {
    startSim({"--baud", "9600", "--exception", "600:3"});
    // The module at another rate: no answer.
    CtlRun r = run({"--port", link(), "--baud", "19200", "--retries", "0", "read", "ch1"});
    EXPECT_EQ(r.exit, 3);
    // No such device, or a number that stands for none.
    r = run({"--port", home_.path() + "/nothing", "read", "ch1"});
    EXPECT_EQ(r.exit, 4);
    EXPECT_TRUE(r.err.contains("设备不存在")) << r.err.toStdString();
    r = run({"--port", "COM77", "read", "ch1"});
    EXPECT_EQ(r.exit, 4);
    // A write the module refuses, and one out of range.
    r = run({"--port", link(), "--json", "write", "type1=PT1000"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.objects().at(0).value("reason").toString(), "exception");
    r = run({"--port", link(), "--json", "write", "offset2=13"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.objects().at(0).value("reason").toString(), "out_of_range");
    EXPECT_TRUE(simLog("RX 00 06 01 F5").empty());
}

// A slow module answers after its answer time. Its late answer is taken for nothing: neither
// by the next request of the same run nor by the next run, which the earlier run did not leave
// it to; --timeout gives the module the time it needs.
TEST_F(Kxctl, ALateAnswerIsNeverTakenForAnotherRequest) {
    startSim({"--reply-delay-ms", "400"});
    const QString log = home_.path() + "/traffic.log";
    CtlRun r = run({"--port", link(), "--retries", "0", "--log", log, "read", "address"});
    EXPECT_EQ(r.exit, 3);
    r = run({"--port", link(), "--retries", "0", "--log", log, "read", "ch1"});
    EXPECT_EQ(r.exit, 3) << r.out.toStdString();
    EXPECT_EQ(r.out, "ch1\t—\n");
    // Within one run: the address's late answer has the length of the channel's.
    r = run({"--port", link(), "--retries", "0", "--log", log, "read", "address", "ch1"});
    EXPECT_EQ(r.exit, 3);
    EXPECT_EQ(r.out, "address\t—\nch1\t—\n");
    QFile traffic(log);
    ASSERT_TRUE(traffic.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(traffic.readAll());
    EXPECT_EQ(text.count("(answer)"), 0) << text.toStdString();
    EXPECT_EQ(text.count("(unasked)"), 4) << text.toStdString();
    // Every request was answered by the module, each late.
    EXPECT_EQ(simLog("TX ").size(), 4u);

    r = run({"--port", link(), "--retries", "0", "--timeout", "1000", "read", "ch1", "address"});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "ch1\t25.3\naddress\t1\n");
    EXPECT_EQ(run({"--port", link(), "--timeout", "0", "read", "ch1"}).exit, 2);
}

// A device that floods the line: kx72ctl keeps a bounded block, tells what it dropped, ends,
// and the module is answered again once the flood is over.
TEST_F(Kxctl, AFloodIsBoundedAndToldAndTheNextReadIsAnswered) {
    startSim({"--flood", "2000"});
    const QString log = home_.path() + "/traffic.log";
    CtlRun r = run({"--port", link(), "--log", log, "read", "all"});
    // The first request drowned in the flood; its retry, after it, was answered.
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("ch1\t25.3\n")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QRegularExpression("丢弃 [0-9]+ 字节\\(接收缓冲区已满\\)")))
        << r.err.toStdString();
    QFile traffic(log);
    ASSERT_TRUE(traffic.open(QIODevice::ReadOnly));
    const QByteArray text = traffic.readAll();
    EXPECT_TRUE(text.contains(" DROPPED ")) << text.toStdString();
    EXPECT_TRUE(text.contains("55 55 ... (共 20480 字节) (length)")) << text.toStdString();
    // What each process held at most (the largest of this test program's children so far).
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 400L * 1024) << "kB";
    ASSERT_EQ(simLog("NOTE flood over").size(), 1u);

    r = run({"--port", link(), "read", "ch1"});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "ch1\t25.3\n");
}

// SIGINT in the middle of an apply: the outstanding request finishes, nothing new goes out,
// the record says it was interrupted, exit 130.
TEST_F(Kxctl, AnInterruptedApplyFinishesItsRequestAndWritesTheRecord) {
    // A slow module, so that the signal comes while a write is out.
    startSim({"--baud", "9600", "--reply-delay-ms", "200"});
    const QString profile = file("p.ini", "[profile]\ntype1 = PT1000\ntype2 = PT1000\n");
    QProcess* p = start({"--port", link(), "--json", "apply", profile});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !simLog("RX 00 06").empty(); }, kLimitMs));
    ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    const CtlRun r = finish();
    EXPECT_EQ(r.exit, 130) << r.err.toStdString();
    EXPECT_EQ(simLog("RX 00 06").size(), 1u);
    const auto objects = r.objects();
    ASSERT_FALSE(objects.empty());
    const QString record = objects.back().value("record").toString();
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << record.toStdString();
    const QJsonObject rec = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_TRUE(rec.value("interrupted").toBool());
    EXPECT_EQ(rec.value("result").toString(), "fail");
}

// A signal in the middle of a long subcommand ends it within a second, plus the request on the
// line and the wait after it: the work stops as interrupted, its record (where it files one)
// says so, exit 130, and the port's lock file is gone.
TEST_F(Kxctl, ASignalEndsEveryLongSubcommandPromptly) {
    const QString profile = file("p.ini", "[profile]\ntype1 = PT1000\n");
    struct Case {
        const char* name;
        QStringList args;
        std::size_t requestsFirst;  // the work is under way once the module heard this many
        bool record;
    };
    const Case cases[] = {
        {"trim settling", {"--json", "trim", "ch1=25", "--hold", "600", "--limit", "900"}, 8, true},
        {"watch", {"watch", "ch1", "--interval", "500"}, 3, false},
        // The first module's record stands as filed: nothing was under way on a module.
        {"a series waiting for its next module",
         {"--json", "apply", profile, "--series", "3"},
         14,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startSim({"--baud", "9600"});
        const QString device = QFileInfo(link()).canonicalFilePath();
        QProcess* p = start(QStringList{"--port", link()} + c.args);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return simLog("RX ").size() >= c.requestsFirst; }, kLimitMs));
        QElapsedTimer took;
        took.start();
        ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
        const CtlRun r = finish();
        // A second, the answer time of a read at 9600 bit/s, one more and 2 s of quiet, margin.
        EXPECT_LT(took.elapsed(), 4500);
        EXPECT_EQ(r.exit, 130) << r.err.toStdString();
        if (c.record) {
            ASSERT_FALSE(r.objects().empty());
            const QJsonObject rec = ReadRecord(r.objects().back().value("record").toString());
            EXPECT_TRUE(rec.value("interrupted").toBool());
            EXPECT_EQ(rec.value("result").toString(), "fail");
        }
        const QString lock = "LCK.." + device.mid(QStringLiteral("/dev/").size()).replace('/', '_');
        for (const char* dir : {"/run/lock", "/var/lock", "/tmp", "/var/tmp"})
            EXPECT_FALSE(QFile::exists(QString(dir) + "/" + lock))
                << dir << "/" << lock.toStdString();
        sim_->stop();
    }
}

TEST_F(Kxctl, PortsNameTheDevicesAndWarnOfASlowFtdiLatencyTimer) {
    // A pinned adapter that sysfs shows as an FTDI one with the factory's 16 ms.
    QDir().mkpath(home_.path() + "/config/kx72");
    file("config/kx72/kx72.ini", "[Ports]\nCOM5=/dev/ttyUSB9\n");
    const QString sys = home_.path() + "/sys";
    QDir().mkpath(sys + "/devices/u/ttyUSB9");
    QDir().mkpath(sys + "/bus/usb-serial/drivers/ftdi_sio");
    QDir().mkpath(sys + "/class/tty/ttyUSB9");
    QFile::link(sys + "/devices/u/ttyUSB9", sys + "/class/tty/ttyUSB9/device");
    QFile::link(sys + "/bus/usb-serial/drivers/ftdi_sio", sys + "/devices/u/ttyUSB9/driver");
    file("sys/devices/u/ttyUSB9/latency_timer", "16\n");
    env_.insert("KX72_SYSFS_ROOT", sys);
    const CtlRun r = run({"ports", "--json"});
    EXPECT_EQ(r.exit, 0);
    bool seen = false;
    for (const QJsonObject& o : r.objects()) {
        if (o.value("port").toString() != "COM5")
            continue;
        seen = true;
        EXPECT_EQ(o.value("device").toString(), "/dev/ttyUSB9");
        // No such node here: the adapter is gone, which says nothing of access rights.
        EXPECT_EQ(o.value("present"), QJsonValue(false));
        EXPECT_TRUE(o.value("may_open").isNull());
        EXPECT_EQ(o.value("latency_ms").toInt(), 16);
    }
    EXPECT_TRUE(seen) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("16 ms")) << r.err.toStdString();
}

// A pinned device that is gone is told as gone, not as a matter of the dialout group; one that
// is there says whether it may be opened.
TEST_F(Kxctl, PortsTellAPinnedDeviceThatIsGoneFromOneThatIsThere) {
    const QString here = file("ttyHERE", "");
    const QString gone = home_.path() + "/ttyGONE";
    QDir().mkpath(home_.path() + "/config/kx72");
    file("config/kx72/kx72.ini",
         "[Ports]\nCOM3=" + gone.toUtf8() + "\nCOM4=" + here.toUtf8() + "\n");

    const CtlRun text = run({"ports"});
    EXPECT_EQ(text.exit, 0) << text.err.toStdString();
    const QStringList lines = text.out.split('\n');
    EXPECT_TRUE(lines.contains("COM3\t" + gone + "\t设备不存在")) << text.out.toStdString();
    EXPECT_TRUE(lines.contains("COM4\t" + here + "\t可打开")) << text.out.toStdString();

    const CtlRun json = run({"ports", "--json"});
    EXPECT_EQ(json.exit, 0) << json.err.toStdString();
    std::map<QString, QJsonObject> byPort;
    for (const QJsonObject& o : json.objects()) byPort[o.value("port").toString()] = o;
    ASSERT_TRUE(byPort.count("COM3") && byPort.count("COM4")) << json.out.toStdString();
    EXPECT_EQ(byPort["COM3"].value("device").toString(), gone);
    EXPECT_EQ(byPort["COM3"].value("present"), QJsonValue(false));
    EXPECT_TRUE(byPort["COM3"].value("may_open").isNull());
    EXPECT_TRUE(byPort["COM3"].contains("may_open"));
    EXPECT_EQ(byPort["COM4"].value("present"), QJsonValue(true));
    EXPECT_EQ(byPort["COM4"].value("may_open"), QJsonValue(true));
}

// Two kx72ctl reaching the sim's terminal by two paths, its link and the device it leads to:
// whichever comes second is refused as busy, and opens once the first has let go.
TEST_F(Kxctl, ATerminalHeldByOnePathIsBusyByAnother) {
    startSim({"--baud", "9600"});
    const QString device = QFileInfo(link()).canonicalFilePath();
    ASSERT_FALSE(device.isEmpty());
    ASSERT_NE(device, link());
    for (const auto& [first, second] : {std::pair{link(), device}, std::pair{device, link()}}) {
        SCOPED_TRACE((first + " then " + second).toStdString());
        const std::size_t before = simLog("RX").size();
        QProcess holder;
        holder.setProcessEnvironment(env_);
        holder.start(Program(),
                     {"--port", first, "watch", "ch1", "--interval", "100", "--count", "100000"});
        ASSERT_TRUE(holder.waitForStarted(kLimitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return simLog("RX").size() > before; }, kLimitMs));

        const CtlRun refused = run({"--port", second, "--retries", "0", "read", "ch1"});
        EXPECT_EQ(refused.exit, 4);
        EXPECT_TRUE(refused.err.contains(second + "): 设备被占用")) << refused.err.toStdString();

        ::kill(static_cast<pid_t>(holder.processId()), SIGINT);
        ASSERT_TRUE(holder.waitForFinished(kLimitMs));
        EXPECT_EQ(holder.exitCode(), 130) << holder.readAllStandardError().toStdString();
        const CtlRun freed = run({"--port", second, "read", "ch1"});
        EXPECT_EQ(freed.exit, 0) << freed.err.toStdString();
    }
}

// watch writes one row a sample to its CSV file: the time in ms since the epoch, then the
// names; the samples come at the interval (never before it).
// kx72ctl instruments: the register as it stands, each with whether it has expired, without a
// port; a line of the file that cannot be read is named, and the rest still listed.
TEST_F(Kxctl, InstrumentsListTheRegisterWithWhatHasExpired) {
    QDir().mkpath(home_.path() + "/data/kx72");
    file("data/kx72/references.ini",
         "[TH-01]\ndescription = Pt100 reference thermometer\ncertificate = C-0412\n"
         "uncertainty = 0.03\nvalid_until = 2999-12-31\nkind = dry block\n"
         "[CAL.7]\nuncertainty = 0.1\nvalid_until = 2001-01-31\n");
    CtlRun r = run({"--json", "instruments"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const std::vector<QJsonObject> listed = r.objects();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].value("id").toString(), "TH-01");
    EXPECT_EQ(listed[0].value("certificate").toString(), "C-0412");
    EXPECT_DOUBLE_EQ(listed[0].value("uncertainty").toDouble(), 0.03);
    EXPECT_EQ(listed[0].value("valid_until").toString(), "2999-12-31");
    EXPECT_FALSE(listed[0].value("expired").toBool(true));
    EXPECT_EQ(listed[1].value("id").toString(), "CAL.7");
    EXPECT_TRUE(listed[1].value("expired").toBool(false));

    r = run({"instruments"});
    ASSERT_EQ(r.exit, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("CAL.7\t已过期 2001-01-31"))) << r.out.toStdString();

    file("data/kx72/references.ini", "[TH-01]\nuncertainty = 0.03\n[no good]\n");
    r = run({"--json", "instruments"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.objects().size(), 1u);
    EXPECT_TRUE(r.err.contains(QStringLiteral("第 3 行"))) << r.err.toStdString();
}

TEST_F(Kxctl, WatchWritesItsSamplesToCsvAtTheInterval) {
    startSim({"--baud", "9600", "--ch1", "25.3", "--ch2", "-204.8"});
    const QString csv = home_.path() + "/watch.csv";
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const CtlRun r = run({"--port", link(), "watch", "ch1", "ch2", "ntc", "--interval", "200",
                          "--count", "4", "--csv", csv});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "time,ch1,ch2,ntc");
    qint64 last = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(',');
        ASSERT_EQ(fields.size(), 4) << lines[i].toStdString();
        const qint64 at = fields[0].toLongLong();
        EXPECT_GE(at, before);
        if (i > 1) {
            EXPECT_GE(at - last, 190) << "samples " << i - 1 << " and " << i;
        }
        last = at;
        EXPECT_EQ(fields[1], "25.3");
        EXPECT_EQ(fields[2], "fault");
        EXPECT_EQ(fields[3], "31.5");
    }
    // A second watch appends its rows under the same header.
    EXPECT_EQ(
        run({"--port", link(), "watch", "ch1", "ch2", "ntc", "--count", "1", "--csv", csv}).exit,
        0);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).count("time,"), 1);
}

// With --json the samples go to stdout as objects, and the rows still go to the CSV file.
TEST_F(Kxctl, WatchWithJsonAndCsvWritesBoth) {
    startSim({"--baud", "9600"});
    const QString csv = home_.path() + "/watch.csv";
    const CtlRun r =
        run({"--port", link(), "--json", "watch", "ch1", "--count", "2", "--csv", csv});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    ASSERT_EQ(r.objects().size(), 2u);
    EXPECT_EQ(r.objects()[0].value("ch1").toDouble(), 25.3);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "time,ch1");
    EXPECT_TRUE(lines[1].endsWith(",25.3"));
}

// A traffic log or a CSV that cannot be written (a full disk: /dev/full) stops the work with
// the reason, exit 5.
TEST_F(Kxctl, AFullDiskUnderTheLogOrTheCsvStopsTheWork) {
    startSim({"--baud", "9600"});
    CtlRun r = run({"--port", link(), "--log", "/dev/full", "watch", "ch1", "--count", "50"});
    EXPECT_EQ(r.exit, 5);
    EXPECT_TRUE(r.err.contains("通讯记录文件写入失败: /dev/full")) << r.err.toStdString();
    EXPECT_LT(simLog("RX ").size(), 3u);  // stopped at once, not after 50 samples
    r = run({"--port", link(), "watch", "ch1", "--count", "2", "--csv", "/dev/full"});
    EXPECT_EQ(r.exit, 5);
    EXPECT_TRUE(r.err.contains("CSV 文件写入失败: /dev/full")) << r.err.toStdString();
}

// A record that cannot be filed stops the work before anything is written to the module.
TEST_F(Kxctl, ARecordThatCannotBeFiledTouchesNoModule) {
    startSim({"--baud", "9600"});
    const QString profile = file("p.ini", "[profile]\ntype1 = PT1000\n");
    const QString blocker = file("plain", "x");  // a file where the folder should be
    for (const QStringList& work :
         {QStringList{"apply", profile, "--record", blocker + "/records/r.csv"},
          QStringList{"trim", "ch1=25", "--record", blocker + "/records/r.csv"}}) {
        SCOPED_TRACE(work.join(' ').toStdString());
        const CtlRun r = run(QStringList{"--port", link()} + work);
        EXPECT_EQ(r.exit, 5);
        EXPECT_TRUE(
            r.err.contains("记录无法保存, 未对模块做任何操作: 无法创建记录文件夹 " + blocker))
            << r.err.toStdString();
    }
    EXPECT_TRUE(simLog("RX ").empty());
}

// The disk fills while the module is worked on: the record cannot be filed in its folder, so
// the whole of it goes to the folder of unsaved records, and both paths are named.
TEST_F(Kxctl, ADiskThatFillsDuringTheWorkKeepsTheWholeRecordAside) {
    const QString mount = home_.path() + "/small-disk";
    ASSERT_TRUE(QDir().mkpath(mount));
    // One page left: room for the probe before the work, none for the record after it.
    const QByteArray options = "size=64k";
    if (::mount("tmpfs", mount.toLocal8Bit().constData(), "tmpfs", 0, options.constData()) != 0)
        GTEST_SKIP() << "no tmpfs of our own here (root only)";
    struct Unmount {
        QString at;
        ~Unmount() { ::umount2(at.toLocal8Bit().constData(), MNT_DETACH); }
    } unmount{mount};
    QFile filler(mount + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    filler.write(QByteArray(60 * 1024, 'x'));
    filler.close();
    env_.insert("XDG_STATE_HOME", home_.path() + "/state");

    startSim({"--baud", "9600"});
    const QString profile = file("p.ini", "[profile]\ntype1 = PT1000\n");
    const QString operatorName(3000, QChar('w'));  // a record longer than the page left
    const CtlRun r = run({"--port", link(), "--json", "apply", profile, "--record",
                          mount + "/records.csv", "--operator", operatorName});
    EXPECT_EQ(r.exit, 5);
    const QStringList kept = QDir(home_.path() + "/state/kx72/unsaved").entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1) << r.err.toStdString();
    const QString keptPath = home_.path() + "/state/kx72/unsaved/" + kept[0];
    EXPECT_TRUE(r.err.contains("记录未保存: 无法写入 " + mount + "/")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("未知错误")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(keptPath)) << r.err.toStdString();
    const QJsonObject rec = ReadRecord(keptPath);
    EXPECT_EQ(rec.value("operator").toString(), operatorName);
    EXPECT_EQ(rec.value("csv").toString(), mount + "/records.csv");
    EXPECT_EQ(rec.value("settings").toArray().at(0).toObject().value("result").toString(),
              "verified");
    EXPECT_EQ(rec.value("as_left").toObject().value("type1").toString(), "PT1000");
    EXPECT_FALSE(QFile::exists(mount + "/records.csv") &&
                 QFileInfo(mount + "/records.csv").size() > 0);
}

// A module that reads the reference already: the offset is not written, the second settle is
// skipped, and the trim passes by its tolerance.
TEST_F(Kxctl, ATrimWhoseOffsetWouldNotChangeWritesNothing) {
    startSim({"--baud", "9600", "--ch1", "25.3"});
    const CtlRun r = run({"--port", link(), "--json", "trim", "ch1=25.3", "--hold", "1"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    ASSERT_EQ(r.objects().size(), 1u);
    const QJsonObject printed = r.objects()[0];
    EXPECT_EQ(printed.value("result").toString(), "pass");
    EXPECT_FALSE(printed.value("written").toBool());
    EXPECT_EQ(printed.value("detail").toString(), "偏移值无需更改");
    EXPECT_EQ(printed.value("settle_after"), printed.value("settle_before"));
    const QJsonObject rec = ReadRecord(printed.value("record").toString());
    EXPECT_EQ(rec.value("settings").toArray().at(0).toObject().value("result").toString(),
              "unchanged");
    EXPECT_TRUE(simLog("RX 00 06").empty());
}

// A trim leaves its record whatever ended it: here the module does not answer as found.
TEST_F(Kxctl, ATrimWithoutAnAnswerAsFoundLeavesItsRecord) {
    startSim({"--baud", "19200"});
    const CtlRun r = run({"--port", link(), "--json", "--retries", "0", "trim", "ch1=25"});
    EXPECT_EQ(r.exit, 3);
    ASSERT_EQ(r.objects().size(), 1u);
    const QJsonObject printed = r.objects()[0];
    EXPECT_EQ(printed.value("result").toString(), "no_answer");
    EXPECT_FALSE(printed.value("written").toBool());
    const QJsonObject rec = ReadRecord(printed.value("record").toString());
    EXPECT_EQ(rec.value("result").toString(), "fail");
    EXPECT_EQ(rec.value("trims").toArray().at(0).toObject().value("result").toString(),
              "no_answer");
}

// A module that refuses every read of its channels: a trim's settle and a check's point end as
// the exception it is, not as no answer. kx72ctl exits 1 (the module answered, and refused) and
// says the refusal on stderr; the record filed says exception too.
TEST_F(Kxctl, ATrimAndACheckRefusedByTheModuleEndAsAnException) {
    struct Case {
        const char* name;
        QStringList args;
        // The trim, or the check's first point, in what is printed and in the record.
        QJsonObject (*ended)(const QJsonObject& top);
        // Its end's name there.
        QJsonValue (*end)(const QJsonObject& ended);
    };
    const Case cases[] = {
        {"trim",
         {"trim", "ch1=25", "--hold", "1"},
         [](const QJsonObject& top) {
             return top.contains("trims") ? top.value("trims").toArray().at(0).toObject() : top;
         },
         [](const QJsonObject& trim) { return trim.value("result"); }},
        {"check",
         {"check", "ch1", "--at", "25", "--references", "25", "--hold", "1", "--limit", "5"},
         [](const QJsonObject& top) { return top.value("points").toArray().at(0).toObject(); },
         [](const QJsonObject& point) { return point.value("settle").toObject().value("result"); }},
    };
    const QString refusal = "异常应答: 功能码 83, 异常码 02 (非法数据地址)";
    startSim({"--baud", "9600", "--exception", "40:2"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CtlRun r = run(QStringList{"--port", link(), "--json"} + c.args);
        EXPECT_EQ(r.exit, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("模块拒绝了请求: " + refusal)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("无应答")) << r.err.toStdString();
        const auto objects = r.objects();
        ASSERT_EQ(objects.size(), 1u) << r.out.toStdString();
        const QJsonObject printed = c.ended(objects[0]);
        EXPECT_EQ(c.end(printed), QJsonValue("exception"));
        EXPECT_EQ(printed.value("detail"), QJsonValue(refusal));
        const QJsonObject rec = ReadRecord(objects[0].value("record").toString());
        EXPECT_EQ(rec.value("result"), QJsonValue("fail"));
        EXPECT_EQ(c.end(c.ended(rec)), QJsonValue("exception"));
    }
    EXPECT_TRUE(simLog("RX 00 06").empty());  // nothing written
}

// A module whose channels answer every read with an exception: the settings take, but the
// module fails, and its record says why each channel is null.
TEST_F(Kxctl, ApplyFailsAModuleWhoseChannelsAreRefused) {
    startSim({"--baud", "9600", "--exception", "40:4"});
    const QString profile = file("p.ini", "[profile]\ntype1 = PT1000\n");
    const CtlRun r = run({"--port", link(), "--json", "apply", profile, "--tag", "X1"});
    EXPECT_EQ(r.exit, 1) << r.err.toStdString();
    const auto objects = r.objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].value("result").toString(), "verified");
    EXPECT_EQ(objects[1].value("result").toString(), "fail");
    const QJsonObject rec = ReadRecord(objects[1].value("record").toString());
    EXPECT_EQ(rec.value("result").toString(), "fail");
    for (const char* snapshot : {"as_found", "as_left"}) {
        SCOPED_TRACE(snapshot);
        const QJsonObject o = rec.value(snapshot).toObject();
        EXPECT_TRUE(o.value("ch1").isNull());
        EXPECT_TRUE(o.value("ch2").isNull());
        EXPECT_EQ(o.value("faults"), QJsonArray());
        EXPECT_EQ(o.value("unread"), (QJsonObject{{"ch1", "exception"}, {"ch2", "exception"}}));
        EXPECT_EQ(o.value("ntc").toDouble(), 31.5);
    }
    EXPECT_TRUE(r.err.contains("调试前未能读出: ch1, ch2 (异常应答)")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("调试后未能读出: ch1, ch2 (异常应答)")) << r.err.toStdString();
}

// A sensor type of 253 and a rate code of 40 are no values: null with their reason, "invalid"
// in text and CSV. Left so, they fail an apply; put right by it, they do not.
TEST_F(Kxctl, TypeAndRateCodesOutsideTheirDomainAreInvalid) {
    startSim({"--baud", "9600", "--holds", "600:253", "--holds", "3:40"});
    CtlRun r = run({"--port", link(), "--json", "read", "type1", "type2", "baud", "address"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    ASSERT_EQ(r.objects().size(), 1u);
    const QJsonObject o = r.objects()[0];
    EXPECT_TRUE(o.value("type1").isNull());
    EXPECT_TRUE(o.value("baud").isNull());
    EXPECT_EQ(o.value("type2").toString(), "PT100");
    EXPECT_EQ(o.value("address").toInt(), 1);
    EXPECT_EQ(o.value("unread"), (QJsonObject{{"type1", "invalid"}, {"baud", "invalid"}}));
    EXPECT_TRUE(r.err.contains("type1 (无效值 253); baud (无效值 40)")) << r.err.toStdString();

    r = run({"--port", link(), "read", "type1", "baud", "type2"});
    EXPECT_EQ(r.out.toStdString(), "type1\tinvalid\nbaud\tinvalid\ntype2\tPT100\n");
    const QString csv = home_.path() + "/w.csv";
    EXPECT_EQ(run({"--port", link(), "watch", "type1", "ch1", "--count", "1", "--csv", csv}).exit,
              0);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[1].endsWith(",invalid,25.3")) << rows[1].toStdString();

    // type2 is set, type1 and the rate are left as they are: the module fails.
    r = run({"--port", link(), "--json", "apply", file("t2.ini", "[profile]\ntype2 = PT1000\n")});
    EXPECT_EQ(r.exit, 1) << r.err.toStdString();
    QJsonObject rec = ReadRecord(r.objects().back().value("record").toString());
    EXPECT_EQ(rec.value("result").toString(), "fail");
    EXPECT_EQ(rec.value("as_left").toObject().value("unread"),
              (QJsonObject{{"type1", "invalid"}, {"baud", "invalid"}}));
    EXPECT_TRUE(r.err.contains("调试后未能读出: type1 (无效值 253); baud (无效值 40)"))
        << r.err.toStdString();

    // Both written and read back: as found keeps what the module held, and the module passes.
    r = run({"--port", link(), "--json", "apply",
             file("fix.ini", "[profile]\ntype1 = PT100\nbaud = 9600\n")});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    rec = ReadRecord(r.objects().back().value("record").toString());
    EXPECT_EQ(rec.value("result").toString(), "pass");
    EXPECT_EQ(rec.value("as_found").toObject().value("unread"),
              (QJsonObject{{"type1", "invalid"}, {"baud", "invalid"}}));
    EXPECT_EQ(rec.value("as_left").toObject().value("unread"), QJsonObject());
    EXPECT_EQ(rec.value("as_left").toObject().value("baud").toInt(), 9600);
}

// watch counts a sample refused as failed, as one without an answer: it says how many and
// why, and an exception ends it with 1, only unanswered ones with 3.
TEST_F(Kxctl, WatchTellsItsFailedSamplesAndWhy) {
    struct Case {
        std::vector<std::string> sim;
        int exit;
        const char* says;  // on stderr; nullptr: nothing
        int failed;        // a sample that failed, its reason in "unread"
        const char* reason;
    };
    const Case cases[] = {
        {{"--exception", "40:4"}, 1, "3 次采样失败: 3 次异常应答", 0, "exception"},
        {{"--silent-every", "2"}, 3, "1 次采样失败: 1 次无应答", 1, "no_answer"},
        {{"--exception", "40:4", "--silent-every", "3"},
         1,
         "3 次采样失败: 1 次无应答, 2 次异常应答",
         2,
         "no_answer"},
        {{}, 0, nullptr, -1, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--baud", "9600"};
        args.insert(args.end(), c.sim.begin(), c.sim.end());
        SCOPED_TRACE(testing::PrintToString(args));
        startSim(args);
        const CtlRun r = run({"--port", link(), "--retries", "0", "--json", "watch", "ch1",
                              "--count", "3", "--interval", "50"});
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        const auto objects = r.objects();
        ASSERT_EQ(objects.size(), 3u);  // every sample has its row
        if (!c.says) {
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
            for (const QJsonObject& o : objects) EXPECT_EQ(o.value("unread"), QJsonObject());
            continue;
        }
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        const QJsonObject& failed = objects[static_cast<std::size_t>(c.failed)];
        EXPECT_TRUE(failed.value("ch1").isNull());
        EXPECT_EQ(failed.value("unread"), (QJsonObject{{"ch1", c.reason}}));
    }
}

// The module's port goes away under watch (the adapter pulled out): it stops at once with 4
// and says so, instead of printing empty rows; read says so too and keeps its 3.
TEST_F(Kxctl, ALostPortStopsWatchAndIsNamed) {
    startSim({"--baud", "9600", "--hangup-after", "3"});
    const CtlRun r = run({"--port", link(), "watch", "ch1", "--interval", "100"});
    EXPECT_EQ(r.exit, 4) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("串口已断开: " + link())) << r.err.toStdString();
    const QStringList rows = r.out.split('\n', Qt::SkipEmptyParts);
    // The header and the three samples answered; none after them.
    ASSERT_EQ(rows.size(), 4) << r.out.toStdString();
    EXPECT_EQ(rows[0], "time,ch1");
    for (int i = 1; i < rows.size(); ++i) EXPECT_TRUE(rows[i].endsWith(",25.3")) << i;

    startSim({"--baud", "9600", "--hangup-after", "1"});
    const CtlRun read = run({"--port", link(), "--retries", "0", "read", "all"});
    EXPECT_EQ(read.exit, 3) << read.err.toStdString();
    EXPECT_TRUE(read.err.contains("串口已断开")) << read.err.toStdString();
    EXPECT_FALSE(read.err.contains("模块无应答")) << read.err.toStdString();

    // An apply whose module goes away while as found is read: no answer, and why.
    startSim({"--baud", "9600", "--hangup-after", "2"});
    const CtlRun apply = run({"--port", link(), "--retries", "0", "apply",
                              file("a.ini", "[profile]\ntype1 = PT1000\n")});
    EXPECT_EQ(apply.exit, 3) << apply.err.toStdString();
    EXPECT_TRUE(apply.err.contains("串口已断开: " + link())) << apply.err.toStdString();
}

// A tray of three modules: the sim is stopped and started again at the same place between
// them, as modules are taken off and put on (its terminal goes away and comes back).
TEST_F(Kxctl, ASeriesOfThreeModulesOneAfterTheOther) {
    const std::string place = home_.path().toStdString() + "/ttyTRAY";
    const std::vector<std::string> factory = {"--baud", "9600", "--address", "1"};
    std::vector<std::unique_ptr<SimProcess>> modules;
    const auto putOn = [&] {
        modules.push_back(std::make_unique<SimProcess>(factory, place));
        std::string error;
        ASSERT_TRUE(modules.back()->start(&error)) << error;
    };
    putOn();
    const QString profile =
        file("tray.ini", "[profile]\naddress = 40\naddress_step = 1\ntype1 = PT1000\n");
    // A record file begun by an older version: its header stays, and is told of once.
    QStringList older = commission::RecordCsvColumns();
    older = older.mid(0, older.indexOf("json") + 1);
    QDir().mkpath(records());
    file("data/kx72/records/records.csv", older.join(',').toUtf8() + "\r\n");
    const QString traffic = home_.path() + "/traffic.log";
    QProcess* p =
        start({"--port", QString::fromStdString(place), "--json", "--log", traffic, "apply",
               profile, "--series", "3", "--wait", "60", "--tag", "M{n}-{address}"});
    // Probes that missed: no answer, or the place could not be opened.
    const auto misses = [&] {
        QFile f(traffic);
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray log = f.readAll();
        return static_cast<int>(log.count(" NOANSWER ") + log.count(" OPENFAIL "));
    };
    QString out;
    const auto modulesDone = [&] {
        out += QString::fromUtf8(p->readAllStandardOutput());
        return out.count("\"result\":\"pass\"") + out.count("\"result\":\"fail\"");
    };
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return modulesDone() >= n; }, kLimitMs))
            << "module " << n << ": " << out.toStdString();
        if (n < 3) {
            const int before = misses();
            modules.back()->stop();  // taken off, and seen to be gone
            ASSERT_TRUE(QTest::qWaitFor([&] { return misses() >= before + 2; }, kLimitMs));
            putOn();  // the next one put on
        }
    }
    const CtlRun r = finish();
    out += r.out;
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(r.err.count("的表头为旧版"), 1) << r.err.toStdString();
    EXPECT_EQ(FirstLine(records() + "/records.csv"), older.join(',').toUtf8());
    EXPECT_EQ(CsvRows(records() + "/records.csv").size(), 3u);
    int n = 0;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        if (!o.contains("tag"))
            continue;
        ++n;
        EXPECT_EQ(o.value("tag").toString(), QString("M%1-%2").arg(n).arg(39 + n));
        EXPECT_EQ(o.value("result").toString(), "pass");
    }
    EXPECT_EQ(n, 3);
    // Each module took its own address.
    for (int i = 0; i < 3; ++i) {
        bool written = false;
        for (const std::string& l : modules[i]->logLines())
            written = written || l.rfind("RX 00 06 00 01 00 " + std::string(i == 0   ? "28"
                                                                            : i == 1 ? "29"
                                                                                     : "2A"),
                                         0) == 0;
        EXPECT_TRUE(written) << "module " << i + 1;
    }
}

// trim against a module whose channel warms up toward 24.4 degrees: it settles, the offset
// that brings it onto the reference is written and read back, and it settles on it.
TEST_F(Kxctl, TrimAgainstADriftingModule) {
    startSim({"--baud", "115200", "--drift1", "23.0:24.4:0.7:0.02", "--offset1", "0.2"});
    CtlRun r = run({"--port", link(), "--baud", "115200", "--json", "trim", "ch1=25.0", "--hold",
                    "2", "--limit", "30", "--tag", "T1"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString() << r.out.toStdString();
    auto objects = r.objects();
    ASSERT_EQ(objects.size(), 1u);
    QJsonObject t = objects[0];
    EXPECT_EQ(t.value("channel").toString(), "ch1");
    EXPECT_EQ(t.value("result").toString(), "pass");
    // Settled within its band of the 24.6 it reads at last (24.4 and the offset of 0.2).
    const double reading = t.value("reading").toDouble();
    EXPECT_NEAR(reading, 24.6, 0.15);
    EXPECT_EQ(t.value("offset_old").toDouble(), 0.2);
    const double offsetNew = t.value("offset_new").toDouble();
    EXPECT_NEAR(offsetNew, 0.2 + 25.0 - reading, 0.05 + 1e-9);
    EXPECT_NEAR(t.value("error_before").toDouble(), reading - 25.0, 1e-9);
    EXPECT_LE(std::fabs(t.value("error_after").toDouble()), 0.2);
    EXPECT_TRUE(QFile::exists(t.value("record").toString()));
    std::vector<std::string> writes = simLog("RX 00 06 01 F4");
    ASSERT_EQ(writes.size(), 1u);
    char expected[32];
    std::snprintf(expected, sizeof expected, "RX 00 06 01 F4 00 %02X",
                  static_cast<int>(std::lround(offsetNew * 10)));
    EXPECT_EQ(writes[0].substr(0, 20), expected);

    // An offset beyond the range is refused, and nothing is written.
    r = run({"--port", link(), "--baud", "115200", "--json", "trim", "ch1=40", "--hold", "1"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.objects().at(0).value("result").toString(), "out_of_range");
    EXPECT_EQ(simLog("RX 00 06 01 F4").size(), 1u);
    // A channel that is not one, or no reference.
    EXPECT_EQ(run({"--port", link(), "trim", "ntc=20"}).exit, 2);
    EXPECT_EQ(run({"--port", link(), "trim", "ch1"}).exit, 2);
}

// The new offset is written but its read-back gets no answer: the record says the offset was
// written, not that it was verified.
TEST_F(Kxctl, ATrimOffsetWhoseReadBackWentUnansweredIsRecordedAsWrittenOnly) {
    TrimRun trim;
    ASSERT_NO_FATAL_FAILURE(trimLeavingOneUnanswered("11", "T2", "RX 00 03 01 F4 00 01", trim));
    EXPECT_TRUE(trim.printed.value("written").toBool());
    const QJsonArray settings = trim.record.value("settings").toArray();
    ASSERT_EQ(settings.size(), 1);
    const QJsonObject offset = settings[0].toObject();
    EXPECT_EQ(offset.value("name").toString(), "offset1");
    EXPECT_EQ(offset.value("result").toString(), "written");
    EXPECT_EQ(offset.value("reason").toString(), "no_answer");
    EXPECT_EQ(offset.value("wanted").toDouble(), 1.0);
}

// The offset write gets no answer: the record holds the write as failed, not nothing.
TEST_F(Kxctl, ATrimOffsetWriteWithoutAnswerIsRecordedAsFailed) {
    TrimRun trim;
    ASSERT_NO_FATAL_FAILURE(trimLeavingOneUnanswered("10", "T3", "RX 00 06 01 F4 00 0A", trim));
    EXPECT_FALSE(trim.printed.value("written").toBool());
    const QJsonArray settings = trim.record.value("settings").toArray();
    ASSERT_EQ(settings.size(), 1);
    const QJsonObject offset = settings[0].toObject();
    EXPECT_EQ(offset.value("name").toString(), "offset1");
    EXPECT_EQ(offset.value("result").toString(), "failed");
    EXPECT_EQ(offset.value("reason").toString(), "no_answer");
    EXPECT_EQ(trim.record.value("result").toString(), "fail");
}

TEST_F(Kxctl, EverySubcommandHasItsHelp) {
    for (const char* sub : {"ports", "search", "read", "write", "apply", "watch", "trim", "check",
                            "report", "instruments", "records", "history"}) {
        const CtlRun r = run({sub, "--help"});
        EXPECT_EQ(r.exit, 0) << sub;
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("用法: kx72ctl"))) << sub;
        EXPECT_TRUE(r.out.contains(QStringLiteral(" ") + sub + " ")) << sub;
    }
    const CtlRun r = run({"--help"});
    EXPECT_EQ(r.exit, 0);
    EXPECT_TRUE(r.out.contains("130"));
}

// A record as apply and trim file it, without a module: what report reads.
const QByteArray kRecordJson = R"({"time": "2026-03-05T14:07:09.045+08:00", "operator": "Wang",
    "tag": "R-0042", "port": "COM3", "device": "/dev/ttyUSB0", "profile": null,
    "as_found": {"address": 3}, "as_left": {"address": 20}, "settings": [], "trims": [],
    "result": "pass", "baud_now": 9600, "interrupted": false, "csv": null})";

// kx72ctl report: the page of a record that apply filed, beside it by default or where --pdf
// says, with its path printed (or {"pdf": PATH}); it needs no port, and no screen.
TEST_F(Kxctl, ReportPutsARecordOnItsPage) {
    if (PdfToTextProgram().isEmpty())
        GTEST_SKIP() << "pdftotext is missing: it comes with poppler-utils (scripts/setup.sh)";
    startSim({"--baud", "9600", "--address", "3"});
    const QString profile = file("line.ini", "[profile]\naddress = 20\n");
    const CtlRun applied =
        run({"--port", link(), "--json", "apply", profile, "--operator", "Wang", "--tag", "M7"});
    ASSERT_EQ(applied.exit, 0) << applied.err.toStdString();
    const QString json = applied.objects().back().value("record").toString();
    ASSERT_TRUE(json.endsWith(".json")) << json.toStdString();
    const QString beside = json.left(json.size() - 5) + ".pdf";
    sim_->stop();  // report needs no module
    env_.remove("QT_QPA_PLATFORM");
    env_.remove("DISPLAY");
    env_.remove("WAYLAND_DISPLAY");

    const CtlRun r = run({"report", json});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, beside + "\n");
    EXPECT_EQ(r.err, "");
    const QString text = PdfText(beside).simplified();
    for (const QString& expected : {QString("KX72-P 模块调试记录"), QString("M7"), QString("Wang"),
                                    QString("通过"), "记录文件: " + QFileInfo(json).fileName()})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n"
                                             << text.toStdString();

    // --pdf, with --json and options before the subcommand; the record stays as it was.
    QFile record(json);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray before = record.readAll();
    record.close();
    QDir().mkpath(home_.path() + "/customer");
    const QString chosen = home_.path() + "/customer/M7 record.pdf";
    const CtlRun j = run({"--json", "--pdf", chosen, "report", json});
    EXPECT_EQ(j.exit, 0) << j.err.toStdString();
    const auto objects = j.objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0], (QJsonObject{{"pdf", chosen}}));
    EXPECT_TRUE(PdfText(chosen).contains("M7"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(record.readAll(), before);

    // A record's file of another name gets .pdf after its whole name.
    const QString copy = file("copied-record", kRecordJson);
    const CtlRun c = run({"report", copy});
    EXPECT_EQ(c.exit, 0) << c.err.toStdString();
    EXPECT_EQ(c.out, copy + ".pdf\n");
    EXPECT_TRUE(PdfText(copy + ".pdf").contains("R-0042"));
}

// What is no record is refused with exit 2 and the reason, a PDF that cannot be written gives
// exit 5 and why; neither leaves a file behind.
TEST_F(Kxctl, ReportRefusesWhatIsNoRecordAndTellsAPdfNotWritten) {
    const QString record = file("record.json", kRecordJson);
    const QString folder = home_.path() + "/a-folder.pdf";
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        QStringList args;
        int exit;
        QString err;  // what stderr starts with
    };
    const QString missing = home_.path() + "/missing.json";
    const QString profile = file("line.json", "[profile]\naddress = 20\n");
    const QString list = file("list.json", R"([{"time": "2026-03-05T14:07:09"}])");
    const QString other = file("other.json", R"({"name": "ch1", "value": 25.3})");
    const Case cases[] = {
        {{"report", missing}, 2, "kx72ctl: 无法读取记录文件 " + missing + ": 文件不存在\n"},
        {{"report", home_.path()},
         2,
         "kx72ctl: 无法读取记录文件 " + home_.path() + ": 这是一个文件夹\n"},
        {{"report", profile}, 2, "kx72ctl: " + profile + " 不是 JSON 文件: "},
        {{"report", list}, 2, "kx72ctl: " + list + " 不是调试记录: 不是一个 JSON 对象\n"},
        {{"report", other}, 2, "kx72ctl: " + other + " 不是调试记录: 没有记录的键"},
        {{"report", record, "--pdf", record},
         2,
         "kx72ctl: PDF 未保存: " + record + " 是记录文件本身\n"},
        {{"report"}, 2, "kx72ctl: report 需要且只需要一个记录文件\n"},
        {{"report", record, record}, 2, "kx72ctl: report 需要且只需要一个记录文件\n"},
        {{"report", record, "--pdf", ""}, 2, "kx72ctl: --pdf 需要一个文件名\n"},
        {{"report", record, "--pdf"}, 2, "kx72ctl: "},
        {{"report", record, "--pdf", home_.path() + "/missing/r.pdf"},
         5,
         "kx72ctl: PDF 未保存: 无法创建 " + home_.path() + "/missing/r.pdf: "},
        {{"report", record, "--pdf", folder}, 5, "kx72ctl: PDF 未保存: 无法创建 " + folder + ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CtlRun r = run(c.args);
        EXPECT_EQ(r.exit, c.exit);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
    }
    QStringList pdfs = QDir(home_.path()).entryList({"*.pdf"}, QDir::Files);
    EXPECT_TRUE(pdfs.isEmpty()) << pdfs.join(' ').toStdString();
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// Chinese script or CJK punctuation (℃ and ± are neither).
bool HasChinese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x3000 && u <= 0x303F) || (u >= 0x4E00 && u <= 0x9FFF) ||
               (u >= 0xFF00 && u <= 0xFFEF);
    });
}

// The ways to choose English: the locale, or the setting over a Chinese locale.
struct LanguageChoice {
    const char* name;
    const char* locale;
    const char* setting;  // [Config] Language, nullptr for none
    bool english;
};
const LanguageChoice kChinese = {"Chinese", "C.UTF-8", nullptr, false};
const LanguageChoice kEnglishChoices[] = {
    {"LC_ALL=en_US.UTF-8", "en_US.UTF-8", nullptr, true},
    {"Config/Language=en", "C.UTF-8", "en", true},
};

class KxctlLanguage : public Kxctl {
protected:
    // The sim pinned as COM5, so that search finds it under a number.
    void speak(const LanguageChoice& language) {
        QDir().mkpath(home_.path() + "/config/kx72");
        QByteArray ini = "[Ports]\nCOM5=" + link().toUtf8() + "\n";
        if (language.setting)
            ini += QByteArray("[Config]\nLanguage=") + language.setting + "\n";
        file("config/kx72/kx72.ini", ini);
        env_.remove("LC_MESSAGES");
        env_.insert("LC_ALL", language.locale);
    }
};

// Under English the messages, usage texts and labels are English with their values in them;
// under Chinese the same runs give the source texts.
TEST_F(KxctlLanguage, MessagesAreEnglishWithTheirValues) {
    startSim({"--baud", "9600", "--address", "7", "--ch1", "25.3"});
    const QString profile = file("same.ini", "[profile]\naddress = 7\n");
    struct Case {
        QStringList args;
        int exit;
        bool onStdout;
        QString english, chinese;  // each contained in the stream named
    };
    std::vector<Case> cases = {
        {{"--port", link(), "frobnicate"},
         2,
         false,
         "kx72ctl: Unknown subcommand: frobnicate\nSee kx72ctl --help for the usage.\n",
         "kx72ctl: 未知的子命令: frobnicate\n用 kx72ctl --help 查看用法。\n"},
        {{"--port", link(), "--baud", "56000", "read", "ch1"},
         2,
         false,
         "kx72ctl: --baud must be one of: 300, 600, 1200, 2400, 4800, 9600, 19200",
         "kx72ctl: --baud 应为以下之一: 300, 600,"},
        {{"--port", link(), "write", "offset1=abc"},
         2,
         false,
         "kx72ctl: Not a valid value for offset1: abc\n",
         "kx72ctl: offset1 的值无效: abc\n"},
        {{"read", "ch1"},
         2,
         false,
         "read needs --port (COMn or a device path)",
         "read 需要 --port"},
        {{"search", "--ports", "5", "--rates", "9600"},
         0,
         true,
         "COM5\t" + link() + "\t9600\taddress 7\n",
         "COM5\t" + link() + "\t9600\t站地址 7\n"},
        {{"search", "--ports", "5", "--rates", "9600"},
         0,
         false,
         "COM5 9600: answered\n",
         "COM5 9600: 有应答\n"},
        {{"--port", link(), "write", "address=7"},
         0,
         true,
         "address\tunchanged\tfound 7\twanted 7\tleft 7\n",
         "address\t未变\t原值 7\t目标 7\t现值 7\n"},
        // The result words, the reasons and "—" for what is not known.
        {{"--port", link(), "write", "offset2=13"},
         1,
         true,
         "offset2\tfailed\tfound 0\twanted 13\tleft 0\tout of range\n",
         "offset2\t失败\t原值 0\t目标 13\t现值 0\t超出范围\n"},
        {{"--port", link(), "apply", profile},
         0,
         true,
         "address\tunchanged\tfound 7\twanted 7\tleft 7\nresult\tpass\nmodule rate\t9600\nrecord\t",
         "address\t未变\t原值 7\t目标 7\t现值 7\n结果\t合格\n模块波特率\t9600\n记录\t"},
        {{"--port", link(), "--baud", "19200", "--retries", "0", "trim", "ch1=25"},
         3,
         true,
         "trim\tch1\tno reply\treference 25.00\treading —\toffset — -> —\terror — -> —\nrecord\t",
         "trim\tch1\t无应答\t参考 25.00\t读数 —\t偏移 — -> —\t误差 — -> —\n记录\t"},
        // A check of one point: its line, the result, and that it had no instrument.
        {{"--port", link(), "check", "ch1", "--at", "25.3", "--references", "25.25", "--hold",
          "0.5"},
         0,
         true,
         "reference instrument\tNo reference instrument\ncheck\tch1\tpoint 1/1\tnominal "
         "25.30\treference 25.25\treading 25.30\terror 0.05\tpass\nresult\tpass\nrecord\t",
         "参考仪器\t无参考仪器\ncheck\tch1\t点 1/1\t标称 25.30\t参考 25.25\t读数 25.30\t误差 "
         "0.05\t合格\n结果\t合格\n记录\t"},
        {{"--port", link(), "check", "ch1", "--at", "0,50,50"},
         2,
         false,
         "kx72ctl: The points of --at must differ: 0,50,50\n",
         "kx72ctl: --at 的标称点不得重复: 0,50,50\n"},
        {{"--port", link(), "watch", "ch1", "--time", "bogus"},
         2,
         false,
         "kx72ctl: --time must be epoch or iso: bogus\n",
         "kx72ctl: --time 应为 epoch 或 iso: bogus\n"},
        {{"--help"}, 0, true, "Exit codes: 0 passed, 1 check failed", "退出码: 0 通过"},
        // The module at another rate: the sample gets no answer.
        {{"--port", link(), "--baud", "19200", "--retries", "0", "watch", "ch1", "--count", "1"},
         3,
         false,
         "kx72ctl: 1 sample(s) failed: 1 without a reply\n",
         "kx72ctl: 1 次采样失败: 1 次无应答\n"},
    };
    // Each subcommand's usage; those of search and write give the rates.
    const QString rates = "300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200";
    for (const QString sub : {"ports", "search", "read", "write", "apply", "watch", "trim", "check",
                              "report", "instruments"})
        cases.push_back({{sub, "--help"},
                         0,
                         true,
                         sub == "search"  ? "(default " + rates + ")\n"
                         : sub == "write" ? "baud (" + rates + ").\n"
                         : sub == "ports" ? "Usage: kx72ctl ports [--json]\n"
                         : sub == "report"
                             ? "Usage: kx72ctl report RECORD.json [--pdf FILE] [--json]\n"
                         : sub == "instruments" ? "Usage: kx72ctl instruments [--json]\n"
                                                : "Usage: kx72ctl --port PORT " + sub + " ",
                         "用法: kx72ctl"});

    for (const LanguageChoice& language : {kChinese, kEnglishChoices[0], kEnglishChoices[1]}) {
        SCOPED_TRACE(language.name);
        speak(language);
        const bool english = language.english;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args.join(' ').toStdString());
            const CtlRun r = run(c.args);
            EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
            const QString& stream = c.onStdout ? r.out : r.err;
            EXPECT_TRUE(stream.contains(english ? c.english : c.chinese)) << stream.toStdString();
            if (english) {
                EXPECT_FALSE(HasChinese(r.out + r.err)) << (r.out + r.err).toStdString();
            } else {
                EXPECT_TRUE(HasChinese(stream)) << stream.toStdString();
            }
        }
    }
}

// What a program reads never follows the language: the JSON of the same module is the same
// bytes, and so are the exit codes.
TEST_F(KxctlLanguage, JsonIsTheSameInEitherLanguage) {
    startSim({"--baud", "9600", "--address", "7", "--ch1", "25.3", "--ch2", "-204.8", "--offset1",
              "1.5"});
    const std::vector<QStringList> runs = {
        {"--port", link(), "--json", "read", "all"},
        // Unchanged, unchanged and out of range: the module's state stays as it is.
        {"--port", link(), "--json", "write", "offset1=1.5", "type2=PT100", "offset2=13"},
        {"search", "--ports", "5", "--rates", "9600", "--json"},
        {"ports", "--json"},
    };
    for (const QStringList& args : runs) {
        SCOPED_TRACE(args.join(' ').toStdString());
        speak(kChinese);
        const CtlRun chinese = run(args);
        EXPECT_FALSE(chinese.out.isEmpty());
        chinese.objects();  // every line an object
        for (const LanguageChoice& language : kEnglishChoices) {
            SCOPED_TRACE(language.name);
            speak(language);
            const CtlRun english = run(args);
            EXPECT_EQ(english.exit, chinese.exit);
            EXPECT_EQ(english.out.toStdString(), chinese.out.toStdString());
        }
    }
}

// The page and the messages of report follow the language as every message does; the JSON it
// prints does not.
TEST_F(KxctlLanguage, ReportWritesThePageInTheLanguage) {
    if (PdfToTextProgram().isEmpty())
        GTEST_SKIP() << "pdftotext is missing: it comes with poppler-utils (scripts/setup.sh)";
    startSim({"--baud", "9600"});  // for speak()'s pinned port; report uses none
    const QString record = file("record.json", kRecordJson);
    const QString other = file("other.json", R"({"name": "ch1"})");
    int n = 0;
    for (const LanguageChoice& language : {kChinese, kEnglishChoices[0], kEnglishChoices[1]}) {
        SCOPED_TRACE(language.name);
        speak(language);
        const QString pdf = home_.path() + QString("/page%1.pdf").arg(++n);
        const CtlRun r = run({"--json", "report", record, "--pdf", pdf});
        EXPECT_EQ(r.exit, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, "{\"pdf\":\"" + pdf + "\"}\n");
        const QString text = PdfText(pdf).simplified();
        const QStringList expected =
            language.english
                ? QStringList{"KX72-P module record",
                              "Passed",
                              "Tag",
                              "R-0042",
                              "Operator",
                              "As found / as left",
                              "Record file: record.json"}
                : QStringList{
                      "KX72-P 模块调试记录",  "通过", "位号", "R-0042", "操作员", "调试前后",
                      "记录文件: record.json"};
        for (const QString& e : expected)
            EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n" << text.toStdString();
        EXPECT_EQ(HasChinese(text), !language.english) << text.toStdString();

        const CtlRun bad = run({"report", other});
        EXPECT_EQ(bad.exit, 2);
        EXPECT_EQ(bad.err.toStdString(),
                  (language.english
                       ? "kx72ctl: " + other +
                             " is no record: none of a record's keys (such as time, as_found, "
                             "result)\n"
                       : "kx72ctl: " + other +
                             " 不是调试记录: 没有记录的键 (如 time、as_found、result)\n")
                      .toStdString());
    }
}

// One drawing of the progress line of a settle.
struct Drawing {
    QString half;
    double reading = 0;
    int samples = 0;  // in the window
    int leftS = 0;    // before the settle gives up
};

const QRegularExpression kChineseProgress(
    R"(^ch1 (原始读数|校准前|校准后): 读数 (-?\d+\.\d) ℃, (\d+) 个采样, 波动 (\d+\.\d) ℃ \(带宽 ±0\.1\), 剩余 (\d+) s$)");
const QRegularExpression kEnglishProgress(
    R"(^ch1 (as found|before trim|after trim): reading (-?\d+\.\d) °C, (\d+) samples, spread (\d+\.\d) °C \(band ±0\.1\), (\d+) s left$)");

// The drawings of the texts, each of the form given; a text of another form fails the test.
std::vector<Drawing> Drawings(const QStringList& texts, const QRegularExpression& form) {
    std::vector<Drawing> out;
    for (const QString& text : texts) {
        const QRegularExpressionMatch m = form.match(text);
        EXPECT_TRUE(m.hasMatch()) << "not a progress line: " << text.toStdString();
        if (m.hasMatch())
            out.push_back({m.captured(1), m.captured(2).toDouble(), m.captured(3).toInt(),
                           m.captured(5).toInt()});
    }
    return out;
}

// The drawings of one settle, at most one a second on its clock: from one to the next the time
// left drops by a second at least, but for the settled sample at the end, which is shown when
// it comes; the window fills meanwhile.
void ExpectAtMostOneASecond(const std::vector<Drawing>& settle) {
    ASSERT_GE(settle.size(), 3u);
    for (std::size_t i = 1; i < settle.size(); ++i) {
        SCOPED_TRACE(i);
        if (i + 1 < settle.size()) {
            EXPECT_LE(settle[i].leftS, settle[i - 1].leftS - 1);
        } else {
            EXPECT_LE(settle[i].leftS, settle[i - 1].leftS);
        }
        EXPECT_GT(settle[i].samples, settle[i - 1].samples);
    }
}

// On a terminal each settle of a trim is one line of stderr, drawn again in place (a carriage
// return, no line end until the settle is over) at most once a second. stdout has the trim's
// line and its record's files.
TEST_F(Kxctl, ATrimDrawsEachSettleOnOneLineOfATerminal) {
    startSim({"--baud", "115200", "--ch1", "24.0"});
    const CtlRun r = runOnTerminal({"--port", link(), "--baud", "115200", "trim", "ch1=25.0",
                                    "--hold", "2.5", "--limit", "30"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    ASSERT_TRUE(r.err.endsWith('\n')) << r.err.toStdString();
    const QStringList settles = r.err.chopped(1).split('\n');
    ASSERT_EQ(settles.size(), 2) << r.err.toStdString();
    const char* halves[] = {"校准前", "校准后"};
    const double readings[] = {24.0, 25.0};  // before the offset of 1.0, and with it
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(halves[i]);
        EXPECT_TRUE(settles[i].startsWith('\r')) << settles[i].toStdString();
        QStringList texts;
        // A shorter drawing is padded with spaces over the longer one before it.
        for (const QString& t : settles[i].split('\r', Qt::SkipEmptyParts)) texts << t.trimmed();
        const std::vector<Drawing> drawings = Drawings(texts, kChineseProgress);
        ExpectAtMostOneASecond(drawings);
        for (const Drawing& d : drawings) {
            EXPECT_EQ(d.half, QString(halves[i]));
            EXPECT_EQ(d.reading, readings[i]);
        }
    }
    // The settled mean to 0.001, the reference and the errors to 0.01, the offsets in tenths;
    // the error as found (the trim's error before) on a line of its own.
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << r.out.toStdString();
    EXPECT_EQ(lines[0], "参考仪器\t无参考仪器");
    EXPECT_EQ(lines[1],
              "trim\tch1\t合格\t参考 25.00\t读数 24.000\t偏移 0.0 -> 1.0\t误差 -1.00 -> 0.00");
    EXPECT_EQ(lines[2], "原始误差 ch1 -1.00");
    ASSERT_TRUE(lines[3].startsWith("记录\t" + records() + "/")) << lines[3].toStdString();
    EXPECT_EQ(ReadRecord(lines[3].mid(3)).value("result").toString(), "pass");
    EXPECT_EQ(lines[4], "CSV 文件\t" + records() + "/records.csv");
}

// Where stderr is no terminal (a pipe, a log) each drawing is a plain line, at most one a
// second, in the program's language; with --json stdout stays JSON only.
TEST_F(KxctlLanguage, ATrimWritesItsSettlesAsPlainLinesToAPipe) {
    startSim({"--baud", "115200", "--ch1", "24.0"});
    speak(kEnglishChoices[1]);
    const CtlRun r = run({"--port", link(), "--baud", "115200", "--json", "trim", "ch1=25.0",
                          "--hold", "2.5", "--limit", "30"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const auto objects = r.objects();
    ASSERT_EQ(objects.size(), 1u) << r.out.toStdString();
    EXPECT_EQ(objects[0].value("result").toString(), "pass");
    EXPECT_FALSE(r.err.contains('\r'));
    EXPECT_FALSE(HasChinese(r.err)) << r.err.toStdString();
    const std::vector<Drawing> all =
        Drawings(r.err.split('\n', Qt::SkipEmptyParts), kEnglishProgress);
    const auto after = std::find_if(all.begin(), all.end(),
                                    [](const Drawing& d) { return d.half == "after trim"; });
    const std::vector<Drawing> before(all.begin(), after), second(after, all.end());
    for (const Drawing& d : before) EXPECT_EQ(d.half, "before trim");
    for (const Drawing& d : second) EXPECT_EQ(d.half, "after trim");
    ExpectAtMostOneASecond(before);
    ExpectAtMostOneASecond(second);
}

// A trim stopped while it settles says in text what it knows, "—" for what it does not, and
// where its record is.
TEST_F(Kxctl, AnInterruptedTrimTellsWhatItKnowsInText) {
    startSim({"--baud", "9600", "--ch1", "25.3"});
    QProcess* p = start({"--port", link(), "trim", "ch1=25", "--hold", "600", "--limit", "900"});
    // As found (4 requests), the offset, then three samples of the settle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return simLog("RX ").size() >= 8; }, kLimitMs));
    ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    const CtlRun r = finish();
    EXPECT_EQ(r.exit, 130) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    EXPECT_EQ(lines[0], "参考仪器\t无参考仪器");
    EXPECT_EQ(lines[1], "trim\tch1\t已中断\t参考 25.00\t读数 25.300\t偏移 0.0 -> —\t误差 — -> —");
    ASSERT_TRUE(lines[2].startsWith("记录\t")) << lines[2].toStdString();
    EXPECT_TRUE(ReadRecord(lines[2].mid(3)).value("interrupted").toBool());
    EXPECT_EQ(lines[3], "CSV 文件\t" + records() + "/records.csv");
    EXPECT_TRUE(r.err.startsWith("ch1 校准前: 读数 25.3 ℃, 1 个采样,")) << r.err.toStdString();
}

// Text never leaves a value blank: what the module did not answer is "—".
TEST_F(Kxctl, TextShowsADashForAValueThatIsNotKnown) {
    startSim({"--baud", "19200"});  // kx72ctl at 9600: nothing answers
    struct Case {
        QStringList args;
        QString out;  // what stdout starts with
    };
    const Case cases[] = {
        {{"read", "ch1", "type1"}, "ch1\t—\ntype1\t—\n"},
        {{"write", "offset1=-1.5"}, "offset1\t跳过\t原值 —\t目标 -1.5\t现值 —\t无应答\n"},
        {{"trim", "ch1=25"},
         "参考仪器\t无参考仪器\ntrim\tch1\t无应答\t参考 25.00\t读数 —\t偏移 — -> —\t误差 — -> "
         "—\n记录\t" +
             records()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CtlRun r = run(QStringList{"--port", link(), "--retries", "0"} + c.args);
        EXPECT_EQ(r.exit, 3) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(c.out)) << r.out.toStdString();
    }
}

// apply in text: each setting and the profile's trim in words of the program's language, the
// module's result, and where its record went, JSON and CSV. The trim's settle shows its
// progress on stderr meanwhile.
TEST_F(Kxctl, ApplyInTextSaysItsResultAndWhereItsRecordIs) {
    startSim({"--baud", "9600", "--ch1", "25.3"});
    const QString profile = file("p.ini", "[profile]\ntype1 = PT1000\nreference1 = 25.3\n");
    const CtlRun r = run({"--port", link(), "apply", profile, "--tag", "T7"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 9) << r.out.toStdString();
    EXPECT_EQ(lines[0], "参考仪器\t无参考仪器");
    EXPECT_EQ(lines[1], "type1\t已核实\t原值 PT100\t目标 PT1000\t现值 PT1000");
    EXPECT_EQ(lines[2],
              "trim\tch1\t合格\t参考 25.30\t读数 25.300\t偏移 0.0 -> 0.0\t误差 0.00 -> "
              "0.00\t偏移值无需更改");
    // Settled with the module as found, before the type was written.
    EXPECT_EQ(lines[3], "原始误差 ch1 0.00");
    EXPECT_EQ(lines[4], "结果\t合格");
    EXPECT_EQ(lines[5], "标签\tT7");
    EXPECT_EQ(lines[6], "模块波特率\t9600");
    ASSERT_TRUE(lines[7].startsWith("记录\t" + records() + "/")) << lines[7].toStdString();
    EXPECT_EQ(ReadRecord(lines[7].mid(3)).value("tag").toString(), "T7");
    EXPECT_EQ(lines[8], "CSV 文件\t" + records() + "/records.csv");
    // The type is written before the trim: the reading is settled first as the module was found,
    // then for the trim.
    std::map<QString, std::vector<Drawing>> settles;
    for (const Drawing& d : Drawings(r.err.split('\n', Qt::SkipEmptyParts), kChineseProgress))
        settles[d.half].push_back(d);
    EXPECT_EQ(settles.size(), 2u);
    ExpectAtMostOneASecond(settles["原始读数"]);
    ExpectAtMostOneASecond(settles["校准前"]);
    EXPECT_LT(r.err.indexOf("原始读数"), r.err.indexOf("校准前"));
}

// watch --time iso writes the local time as the records write it (ISO 8601, milliseconds, the
// offset from UTC written out) in the time column, on stdout and in --csv alike. The default,
// and --time epoch, stay milliseconds since the epoch, and so does JSON's "time".
TEST_F(Kxctl, WatchWritesLocalIsoTimesWhenAsked) {
    startSim({"--baud", "115200"});
    const QStringList watch = {"--port", link(),    "--baud", "115200",     "watch",
                               "ch1",    "--count", "2",      "--interval", "100"};
    const QRegularExpression iso(
        R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})([+-]\d\d:\d\d),25\.3$)");
    struct Zone {
        const char* tz;  // POSIX form: no zone files needed
        const char* offset;
    };
    const Zone zones[] = {{"XST-8", "+08:00"}, {"XST+3:30", "-03:30"}, {"UTC0", "+00:00"}};
    int n = 0;
    for (const Zone& z : zones) {
        SCOPED_TRACE(z.tz);
        env_.insert("TZ", z.tz);
        const QString csv = home_.path() + QString("/iso%1.csv").arg(++n);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const CtlRun out = run(watch + QStringList{"--time", "iso"});
        const CtlRun toCsv = run(watch + QStringList{"--time", "iso", "--csv", csv});
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        EXPECT_EQ(out.exit, 0) << out.err.toStdString();
        EXPECT_EQ(toCsv.exit, 0) << toCsv.err.toStdString();
        EXPECT_TRUE(toCsv.out.isEmpty());
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QString& text : {out.out, QString::fromUtf8(f.readAll())}) {
            const QStringList rows = text.split('\n', Qt::SkipEmptyParts);
            ASSERT_EQ(rows.size(), 3) << text.toStdString();
            EXPECT_EQ(rows[0], "time,ch1");
            for (int i = 1; i < rows.size(); ++i) {
                const QRegularExpressionMatch m = iso.match(rows[i]);
                ASSERT_TRUE(m.hasMatch()) << rows[i].toStdString();
                EXPECT_EQ(m.captured(2), z.offset);
                const QDateTime at =
                    QDateTime::fromString(m.captured(1) + m.captured(2), Qt::ISODateWithMs);
                ASSERT_TRUE(at.isValid()) << rows[i].toStdString();
                EXPECT_GE(at.toMSecsSinceEpoch(), before);
                EXPECT_LE(at.toMSecsSinceEpoch(), after);
            }
        }
    }
    const QRegularExpression epoch(R"(^\d{13},25\.3$)");
    for (const QStringList& form : {QStringList{}, QStringList{"--time", "epoch"}}) {
        SCOPED_TRACE(form.join(' ').toStdString());
        const CtlRun r = run(watch + form);
        EXPECT_EQ(r.exit, 0);
        const QStringList rows = r.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(rows.size(), 3);
        for (int i = 1; i < rows.size(); ++i)
            EXPECT_TRUE(epoch.match(rows[i]).hasMatch()) << rows[i].toStdString();
    }
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const CtlRun json = run(QStringList{"--json"} + watch + QStringList{"--time", "iso"});
    EXPECT_EQ(json.exit, 0);
    const auto objects = json.objects();
    ASSERT_EQ(objects.size(), 2u);
    for (const QJsonObject& o : objects) {
        ASSERT_TRUE(o.value("time").isDouble());
        EXPECT_GE(static_cast<qint64>(o.value("time").toDouble()), before);
    }
    // A form that is none is a usage error: nothing goes to the module.
    const std::size_t heard = simLog("RX ").size();
    const CtlRun bad = run(watch + QStringList{"--time", "bogus"});
    EXPECT_EQ(bad.exit, 2);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_TRUE(bad.err.startsWith("kx72ctl: --time 应为 epoch 或 iso: bogus\n"))
        << bad.err.toStdString();
    EXPECT_EQ(simLog("RX ").size(), heard);
}

// watch --until-settled ends with a line on stderr that says the readings settled and after
// what time; stdout stays the CSV. When --count ends it first, the line says they did not.
TEST_F(Kxctl, WatchUntilSettledSaysWhenTheReadingsSettled) {
    startSim({"--baud", "115200"});
    const CtlRun r = run({"--port", link(), "--baud", "115200", "watch", "ch1", "ntc",
                          "--until-settled", "--interval", "1000"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    // The hold is 10 s: the eleventh sample, a second apart, spans it (or the twelfth, when the
    // eleventh came a millisecond early).
    EXPECT_TRUE(QRegularExpression(R"(^所有读数已稳定 \(1[01]\.\d s\)\n$)").match(r.err).hasMatch())
        << r.err.toStdString();
    const QStringList rows = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(rows.size(), 12) << r.out.toStdString();
    ASSERT_LE(rows.size(), 13) << r.out.toStdString();
    EXPECT_EQ(rows[0], "time,ch1,ntc");
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_TRUE(QRegularExpression(R"(^\d{13},25\.3,31\.5$)").match(rows[i]).hasMatch())
            << rows[i].toStdString();

    const CtlRun cut = run({"--port", link(), "--baud", "115200", "watch", "ch1", "--until-settled",
                            "--count", "2", "--interval", "100"});
    EXPECT_EQ(cut.exit, 0) << cut.err.toStdString();
    EXPECT_TRUE(
        QRegularExpression(R"(^采样 2 次, 读数未稳定 \(0\.\d s\)\n$)").match(cut.err).hasMatch())
        << cut.err.toStdString();
}

// ---- The records' history and chain -----------------------------------------------------

// A small records folder, filed as the work files it: one module calibrated at one place and
// moved to another (drifted on the way), another module beside it, and a check.
class KxctlHistory : public Kxctl {
protected:
    static inline const QDateTime kStart{QDate(2026, 4, 1), QTime(9, 0), QTimeZone(8 * 3600)};
    QString write(int minute, const QString& serial, const QString& tag, double found,
                  const QString& kind = QStringLiteral("trim")) {
        commission::ModuleRecord r;
        r.time = kStart.addSecs(60 * minute);
        r.kind = kind;
        r.serial = serial;
        r.tag = tag;
        r.tolerance = 0.2;
        r.asFoundError[commission::Item::Ch1] = found;
        r.asFound[commission::Item::Offset1] = commission::Value::of(-3);
        r.asLeft[commission::Item::Offset1] = commission::Value::of(-5);
        if (kind == QLatin1String("check")) {
            r.channel = commission::Item::Ch1;
            r.points = QJsonArray{QJsonObject{{"nominal", 0}, {"error", found}}};
        } else {
            r.trims = QJsonArray{
                QJsonObject{{"channel", "ch1"}, {"error_before", found}, {"error_after", 0.01}}};
        }
        r.passed = true;
        const commission::RecordWritten w = commission::WriteRecord(r, records() + "/records.csv");
        EXPECT_TRUE(w.ok) << w.error.toStdString();
        return QFileInfo(w.jsonPath).fileName();
    }
    void fill() {
        files_ << write(0, "SN-1", "TT-101", 0.05) << write(1, "SN-2", "TT-102", 0.30)
               << write(2, "SN-1", "TT-202", 0.25) << write(3, "SN-1", "TT-202", -0.02, "check");
    }
    QStringList files_;
};

TEST_F(KxctlHistory, AModulesRecordsBySerialInTimeOrder) {
    QDir().mkpath(records());
    fill();
    const CtlRun r = run({"history", "--serial", "SN-1", "--json"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const std::vector<QJsonObject> rows = r.objects();
    ASSERT_EQ(rows.size(), 3u);
    for (const char* key :
         {"time", "file", "result", "as_found_error", "as_left_error", "offsets_found",
          "offsets_left", "instrument", "drift", "serial", "tag", "kind"})
        EXPECT_TRUE(rows[0].contains(key)) << key;
    EXPECT_EQ(rows[0].value("time").toString(), "2026-04-01T09:00:00.000+08:00");
    EXPECT_EQ(rows[0].value("file").toString(), files_[0]);
    EXPECT_EQ(rows[0].value("result").toString(), "pass");
    EXPECT_EQ(rows[0].value("as_found_error").toObject(),
              (QJsonObject{{"ch1", 0.05}, {"ch2", QJsonValue()}}));
    EXPECT_EQ(rows[0].value("as_left_error").toObject(),
              (QJsonObject{{"ch1", 0.01}, {"ch2", QJsonValue()}}));
    EXPECT_EQ(rows[0].value("offsets_found").toObject(),
              (QJsonObject{{"ch1", -0.3}, {"ch2", QJsonValue()}}));
    EXPECT_EQ(rows[0].value("offsets_left").toObject(),
              (QJsonObject{{"ch1", -0.5}, {"ch2", QJsonValue()}}));
    EXPECT_TRUE(rows[0].value("instrument").isNull());
    EXPECT_EQ(rows[0].value("chain").toString(), "ok");
    EXPECT_EQ(rows[1].value("file").toString(), files_[2]);
    EXPECT_EQ(rows[1].value("tag").toString(), "TT-202");
    EXPECT_TRUE(rows[1].value("drift").toBool());  // 0.25 after 0.05, tolerance 0.2
    EXPECT_EQ(rows[2].value("kind").toString(), "check");
    EXPECT_FALSE(rows[2].value("drift").toBool());
    for (const QJsonObject& row : rows) EXPECT_EQ(row.value("serial").toString(), "SN-1");
}

TEST_F(KxctlHistory, ByTagInTextALineEach) {
    QDir().mkpath(records());
    fill();
    const CtlRun r = run({"history", "--tag", "TT-202"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_EQ(lines[0], "2026-04-01T09:02:00.000+08:00\t" + files_[2] +
                            QStringLiteral("\t合格\tch1 误差 0.25 → 0.01\tch2 误差 — → —\t"
                                           "offset1 -0.3 → -0.5\toffset2 — → —\t无参考仪器\t漂移"));
    EXPECT_TRUE(lines[1].startsWith("2026-04-01T09:03:00.000+08:00\t" + files_[3]));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("ch1 误差 -0.02 → -0.02")));
    EXPECT_FALSE(lines[1].contains(QStringLiteral("漂移")));
}

// Nothing matching is no error; --since takes a day or a time, and a bad one is refused.
TEST_F(KxctlHistory, SinceAndNothingMatching) {
    QDir().mkpath(records());
    fill();
    struct Case {
        QStringList args;
        int exit;
        int rows;
    };
    const std::vector<Case> cases = {
        {{"--serial", "SN-9"}, 0, 0},
        {{"--since", "2026-04-01"}, 0, 4},
        {{"--since", "2026-04-02"}, 0, 0},
        {{"--since", "2026-04-01T09:02:00+08:00"}, 0, 2},
        {{"--since", "2026-04-01T01:02:00Z"}, 0, 2},
        {{"--since", "2026-04-01T09:01:30.500+08:00", "--serial", "SN-2"}, 0, 0},
        {{"--since", "yesterday"}, 2, 0},
        {{"--since", "2026-02-30"}, 2, 0},
        {{"--since", "2026-04-01T25:00"}, 2, 0},
        {{"--since", ""}, 2, 0},
        {{"SN-1"}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CtlRun r = run(QStringList{"--json", "history"} + c.args);
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        EXPECT_EQ(static_cast<int>(r.objects().size()), c.rows);
        if (c.exit == 0 && c.rows == 0) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("没有匹配的记录"))) << r.err.toStdString();
        }
        if (c.exit == 2) {
            EXPECT_TRUE(r.err.startsWith("kx72ctl: ")) << r.err.toStdString();
        }
    }
}

// records verify: nothing to say of a folder as written; each record changed, removed or put in
// named with its word, and the exit 1; old records are told but are no failure.
TEST_F(KxctlHistory, RecordsVerifyNamesEachRecordWithItsWord) {
    QDir().mkpath(records());
    QFile old(records() + "/20260301-080000-000-TT-101.json");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(kRecordJson);  // written before records had a hash
    old.close();
    fill();
    CtlRun r = run({"records", "verify"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("20260301-080000-000-TT-101.json\t未校验 (旧记录)\n"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("记录链完好: 5 份记录"))) << r.err.toStdString();

    // An operator edited, the newest record removed.
    QFile edited(records() + "/" + files_[1]);
    ASSERT_TRUE(edited.open(QIODevice::ReadWrite));
    QByteArray text = edited.readAll();
    text.replace("\"tag\": \"TT-102\"", "\"tag\": \"TT-103\"");
    edited.resize(0);
    edited.write(text);
    edited.close();
    ASSERT_TRUE(QFile::remove(records() + "/" + files_[3]));
    r = run({"records", "verify", records()});
    EXPECT_EQ(r.exit, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, "20260301-080000-000-TT-101.json\t" + QStringLiteral("未校验 (旧记录)\n") +
                         files_[1] + QStringLiteral("\t已更改\n") + files_[3] +
                         QStringLiteral("\t已删除\n"));
    r = run({"--json", "records", "verify"});
    EXPECT_EQ(r.exit, 1);
    const std::vector<QJsonObject> found = r.objects();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1], (QJsonObject{{"file", files_[1]}, {"state", "changed"}}));
    EXPECT_EQ(found[2], (QJsonObject{{"file", files_[3]}, {"state", "removed"}}));

    // History still shows the edited record, with the chain's word.
    r = run({"history", "--tag", "TT-103"});
    EXPECT_TRUE(r.out.trimmed().endsWith(QStringLiteral("已更改"))) << r.out.toStdString();

    r = run({"records", "verify", home_.path() + "/nowhere"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_TRUE(r.err.contains(home_.path() + "/nowhere")) << r.err.toStdString();
    for (const QStringList& bad : {QStringList{"records"}, QStringList{"records", "check"},
                                   QStringList{"records", "verify", "a", "b"}})
        EXPECT_EQ(run(bad).exit, 2) << bad.join(' ').toStdString();
}

// In English, the words of the chain and the history.
TEST_F(KxctlHistory, TheWordsInEnglish) {
    QDir().mkpath(records());
    fill();
    QFile::remove(records() + "/" + files_[1]);  // the other module's
    env_.insert("LANG", "en_US.UTF-8");
    env_.insert("LC_ALL", "en_US.UTF-8");
    CtlRun r = run({"records", "verify"});
    EXPECT_EQ(r.out, files_[1] + "\tremoved\n") << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Record chain broken")) << r.err.toStdString();
    r = run({"history", "--tag", "TT-202"});
    EXPECT_TRUE(r.out.contains("\tdrift")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("ch1 error 0.25 → 0.01")) << r.out.toStdString();
}

// Writes a line to kx72sim's control FIFO, as a technician sets the dry block to a new point.
void Steer(const QString& fifo, const std::string& line) {
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << fifo.toStdString();
    const std::string text = line + "\n";
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

// kx72ctl with stdin and stderr on one pseudo-terminal, as a technician at a terminal runs it,
// and stdout in a file: the test reads what it asks and types the answers. The terminal reads
// lines (Ctrl-D ends the input) but neither echoes them nor turns line ends into CR LF, so
// that what is read is what the program wrote. Ended by its own process id should it hang.
class TerminalSession {
public:
    TerminalSession(const QStringList& args, const QProcessEnvironment& env, const QString& outPath)
        : outPath_(outPath) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        const int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        termios t{};
        EXPECT_EQ(::tcgetattr(slave, &t), 0);
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
        t.c_lflag |= ICANON;
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        EXPECT_EQ(::tcsetattr(slave, TCSANOW, &t), 0);
        // Everything the child needs is made before the fork: after it, only exec.
        std::vector<std::string> strings = {Program().toStdString()};
        for (const QString& a : args) strings.push_back(a.toStdString());
        std::vector<std::string> envStrings;
        for (const QString& e : env.toStringList()) envStrings.push_back(e.toStdString());
        std::vector<char*> argv, envp;
        for (std::string& a : strings) argv.push_back(a.data());
        for (std::string& e : envStrings) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const int out =
            ::open(QFile::encodeName(outPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(slave, 0);
            ::dup2(out, 1);
            ::dup2(slave, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(slave);
        ::close(out);
        took_.start();
    }
    ~TerminalSession() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            ::close(master_);
    }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    pid_t pid() const { return pid_; }
    // Reads the terminal until what was written on it holds text after the last text found.
    bool waitFor(const QString& text) {
        while (took_.elapsed() < kLimitMs) {
            const qsizetype at = QString::fromUtf8(screen_).indexOf(text, found_);
            if (at >= 0) {
                found_ = at + text.size();
                return true;
            }
            if (!readSome())
                break;
        }
        ADD_FAILURE() << "not on the terminal: " << text.toStdString() << "\n"
                      << screen_.toStdString();
        return false;
    }
    void type(const QByteArray& keys) {
        EXPECT_EQ(::write(master_, keys.constData(), keys.size()), keys.size());
    }
    // The exit code once the program has ended, what it wrote on the terminal and on stdout.
    CtlRun finish() {
        while (readSome()) {
        }
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && took_.elapsed() < kLimitMs)
            ::poll(nullptr, 0, 10);
        if (ended != pid_) {
            ADD_FAILURE() << "kx72ctl did not end";
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        ended_ = true;
        CtlRun r;
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = QString::fromUtf8(screen_);
        QFile f(outPath_);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        r.out = QString::fromUtf8(f.readAll());
        return r;
    }

private:
    // Whatever comes within a moment; false once the terminal's last writer has gone (EIO)
    // or the time is up.
    bool readSome() {
        if (took_.elapsed() >= kLimitMs)
            return false;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            return true;
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        screen_.append(buffer, static_cast<int>(n));
        return true;
    }

    QString outPath_;
    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    QByteArray screen_;
    qsizetype found_ = 0;
    QElapsedTimer took_;
};

// A scripted check at three points against a block moved between them: each point is taken
// only once the reading has settled near its own nominal (not while it still reads the point
// before), judged against its reference, and recorded, a row a point in checks.csv; a gain on
// the channel is a span error, which fails. Nothing is written to the module.
TEST_F(Kxctl, AScriptedCheckTakesEachPointOnlyWhereTheBlockHasGone) {
    struct Case {
        const char* name;
        std::vector<std::string> gain;
        bool json;
        int exit;
        std::vector<const char*> verdicts;
        bool spanError;
    };
    const Case cases[] = {
        {"true", {}, true, 0, {"pass", "pass", "pass"}, false},
        {"a span error", {"--gain1", "1.01"}, false, 1, {"pass", "fail", "fail"}, true},
    };
    const double nominals[] = {0, 50, 100};
    const double references[] = {0.02, 49.97, 100.05};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fifo = home_.path() + "/block";
        std::vector<std::string> sim = {"--baud", "115200",    "--ch1",
                                        "0.0",    "--control", fifo.toStdString()};
        sim.insert(sim.end(), c.gain.begin(), c.gain.end());
        startSim(sim);
        QStringList args = {"--port", link(), "--baud",       "115200",
                            "check",  "ch1",  "--at",         "0,50,100",
                            "--hold", "1",    "--references", "0.02,49.97,100.05",
                            "--tag",  "C1",   "--serial",     "SN-77"};
        if (c.json)
            args << "--json";
        start(args);
        // Each point settles first where the block still is, and is not taken there; then the
        // block goes to it.
        const double gain = c.gain.empty() ? 1.0 : 1.01;
        // Point 2 is passed over where the block still is for three seconds, its settled
        // windows there drawn once a second as any; point 3 for two.
        const struct {
            const char* point;
            double blockAt;
            const char* until;
            const char* steer;
        } moves[] = {{"点 2/3 (50 ℃)", 0, "剩余 1797 s", "ch1 50 0.3"},
                     {"点 3/3 (100 ℃)", 50, "剩余 1798 s", "ch1 100 0.3"}};
        for (const auto& m : moves) {
            ASSERT_TRUE(waitForStderr(QStringLiteral("ch1 %1: 读数 %2 ℃")
                                          .arg(QString::fromUtf8(m.point))
                                          .arg(m.blockAt * gain, 0, 'f', 1)));
            ASSERT_TRUE(waitForStderr(QString::fromUtf8(m.until)));
            Steer(fifo, m.steer);
        }
        const CtlRun r = finish();
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString() << r.out.toStdString();
        QStringList secondsLeft;
        for (const QString& line : r.err.split('\n'))
            if (line.startsWith("ch1 点 2/3 (50 ℃): 读数 0.0 ℃"))
                secondsLeft << line.section("剩余 ", 1);
        EXPECT_GE(secondsLeft.size(), 4);
        EXPECT_EQ(secondsLeft.size(), QSet<QString>(secondsLeft.begin(), secondsLeft.end()).size())
            << r.err.toStdString();
        QString recordPath;
        if (c.json) {
            const auto objects = r.objects();
            ASSERT_EQ(objects.size(), 1u) << r.out.toStdString();
            const QJsonObject o = objects[0];
            EXPECT_EQ(o.value("kind").toString(), "check");
            EXPECT_EQ(o.value("channel").toString(), "ch1");
            EXPECT_EQ(o.value("serial").toString(), "SN-77");
            EXPECT_TRUE(o.value("instrument").isNull());
            EXPECT_EQ(o.value("span_error").toBool(true), c.spanError);
            EXPECT_EQ(o.value("result").toString(), c.exit == 0 ? "pass" : "fail");
            EXPECT_EQ(o.value("csv").toString(), records() + "/checks.csv");
            recordPath = o.value("record").toString();
            EXPECT_EQ(o.value("points"), ReadRecord(recordPath).value("points"));
        } else {
            const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 8) << r.out.toStdString();
            EXPECT_EQ(lines[0], "参考仪器\t无参考仪器");
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(
                    lines[1 + i].startsWith(QString("check\tch1\t点 %1/3\t标称 %2\t参考 %3\t读数 ")
                                                .arg(i + 1)
                                                .arg(nominals[i], 0, 'f', 2)
                                                .arg(references[i], 0, 'f', 2)))
                    << lines[1 + i].toStdString();
            EXPECT_EQ(lines[4], "结果\t不合格");
            EXPECT_EQ(lines[5], "警告\t" + commission::SpanErrorWarning());
            ASSERT_TRUE(lines[6].startsWith("记录\t")) << lines[6].toStdString();
            recordPath = lines[6].mid(3);
            EXPECT_EQ(lines[7], "CSV 文件\t" + records() + "/checks.csv");
        }
        const QJsonObject record = ReadRecord(recordPath);
        EXPECT_EQ(record.value("kind").toString(), "check");
        EXPECT_EQ(record.value("tag").toString(), "C1");
        EXPECT_EQ(record.value("span_error").toBool(), c.spanError);
        EXPECT_EQ(record.value("warnings").toArray().contains(commission::SpanErrorWarning()),
                  c.spanError);
        EXPECT_TRUE(record.value("warnings").toArray().contains(QStringLiteral("无参考仪器")));
        EXPECT_EQ(record.value("as_found").toObject().value("ch1").toDouble(-1), 0.0);
        const QJsonArray points = record.value("points").toArray();
        ASSERT_EQ(points.size(), 3);
        const auto rows = CsvRows(records() + "/checks.csv");
        ASSERT_EQ(rows.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const QJsonObject p = points[i].toObject();
            EXPECT_EQ(p.value("nominal").toDouble(), nominals[i]);
            EXPECT_EQ(p.value("reference").toDouble(), references[i]);
            // Taken where the block had gone, within the band of the hold's last samples.
            const double reading = p.value("reading").toDouble();
            EXPECT_NEAR(reading, nominals[i] * gain, 0.1);
            // Judged from the figures as written.
            EXPECT_EQ(p.value("error").toDouble(), commission::Hundredths(reading - references[i]));
            EXPECT_EQ(p.value("verdict").toString(), c.verdicts[i]);
            EXPECT_EQ(p.value("decision_rule").toString(), "simple");
            EXPECT_EQ(p.value("tolerance").toDouble(), 0.2);
            EXPECT_TRUE(p.value("tur").isNull());
            const std::map<QString, QString>& row = rows[i];
            EXPECT_EQ(row.at("serial"), "SN-77");
            EXPECT_EQ(row.at("channel"), "ch1");
            EXPECT_EQ(row.at("nominal").toDouble(), nominals[i]);
            EXPECT_EQ(row.at("reading").toDouble(), reading);
            EXPECT_EQ(row.at("verdict"), c.verdicts[i]);
            EXPECT_EQ(row.at("json"), QFileInfo(recordPath).fileName());
        }
        EXPECT_EQ(FirstLine(records() + "/checks.csv"),
                  commission::CheckCsvColumns().join(',').toUtf8());
        EXPECT_TRUE(simLog("RX 00 06").empty());
        EXPECT_TRUE(simLog("RX 00 10").empty());
        sim_->stop();
        QFile::remove(records() + "/checks.csv");
    }
}

// At a terminal, without --references: for each point the check asks to bring the reference
// there and waits for Enter, then asks for the reference's reading (Enter alone takes the
// nominal, a text that is no temperature is asked again), then settles the module's reading.
TEST_F(Kxctl, AnInteractiveCheckAsksForEachPointAtTheTerminal) {
    const QString fifo = home_.path() + "/block";
    startSim({"--baud", "115200", "--ch1", "0.0", "--control", fifo.toStdString()});
    TerminalSession t(
        {"--port", link(), "--baud", "115200", "check", "ch1", "--at", "0,50", "--hold", "1"}, env_,
        home_.path() + "/stdout");
    ASSERT_TRUE(t.waitFor("点 1/2: 将参考调到 0 ℃, 好了按 Enter "));
    t.type("\n");
    ASSERT_TRUE(t.waitFor("参考仪器的读数 ℃ (直接按 Enter 取 0): "));
    t.type("abc\n");
    ASSERT_TRUE(t.waitFor("不是 -200..850 内的温度: abc, 请重新输入\n"));
    ASSERT_TRUE(t.waitFor("参考仪器的读数 ℃ (直接按 Enter 取 0): "));
    t.type(" 0.05 \n");
    ASSERT_TRUE(t.waitFor("ch1 点 1/2 (0 ℃): 读数 0.0 ℃"));
    ASSERT_TRUE(t.waitFor("点 2/2: 将参考调到 50 ℃, 好了按 Enter "));
    // The block is set to the point, and Enter says it is there.
    Steer(fifo, "ch1 50 0.2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !simLog("NOTE control: ch1 50").empty(); }, kLimitMs));
    t.type("\n");
    ASSERT_TRUE(t.waitFor("参考仪器的读数 ℃ (直接按 Enter 取 50): "));
    t.type("\n");
    const CtlRun r = t.finish();
    ASSERT_EQ(r.exit, 0) << r.err.toStdString() << r.out.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << r.out.toStdString();
    EXPECT_EQ(lines[1], "check\tch1\t点 1/2\t标称 0.00\t参考 0.05\t读数 0.00\t误差 -0.05\t合格");
    EXPECT_TRUE(lines[2].startsWith("check\tch1\t点 2/2\t标称 50.00\t参考 50.00\t读数 "))
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], "结果\t合格");
    const QJsonObject record = ReadRecord(lines[4].mid(3));
    const QJsonArray points = record.value("points").toArray();
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].toObject().value("reference").toDouble(), 0.05);
    EXPECT_EQ(points[1].toObject().value("reference").toDouble(), 50.0);
    EXPECT_NEAR(points[1].toObject().value("reading").toDouble(), 50.0, 0.1);
    EXPECT_FALSE(record.value("interrupted").toBool(true));
}

// A check stopped while it waits for Enter, by the end of the input (Ctrl-D) or by a signal,
// stops there at once with the record of the points it took, marked interrupted.
TEST_F(Kxctl, AnInteractiveCheckStoppedAtAQuestionKeepsThePointsTaken) {
    struct Case {
        const char* name;
        bool signal;
        int exit;
        const char* says;
    };
    const Case cases[] = {
        {"the end of the input", false, 2, "输入已结束: 检查在第 2 点 (共 2 点) 处停止"},
        {"a signal", true, 130, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startSim({"--baud", "115200", "--ch1", "25.0"});
        TerminalSession t({"--port", link(), "--baud", "115200", "--json", "check", "ch2", "--at",
                           "0,50", "--hold", "0.5"},
                          env_, home_.path() + "/stdout");
        ASSERT_TRUE(t.waitFor("好了按 Enter "));
        t.type("\n");
        ASSERT_TRUE(t.waitFor("(直接按 Enter 取 0): "));
        t.type("24.8\n");
        ASSERT_TRUE(t.waitFor("点 2/2: 将参考调到 50 ℃, 好了按 Enter "));
        const std::size_t requests = simLog("RX ").size();
        QElapsedTimer took;
        took.start();
        if (c.signal)
            ::kill(t.pid(), SIGTERM);
        else
            t.type("\x04");  // Ctrl-D at the start of a line
        const CtlRun r = t.finish();
        EXPECT_LT(took.elapsed(), 3000);
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        const auto objects = r.objects();
        ASSERT_EQ(objects.size(), 1u) << r.out.toStdString();
        EXPECT_EQ(objects[0].value("result").toString(), "fail");
        EXPECT_TRUE(objects[0].value("interrupted").toBool());
        const QJsonObject record = ReadRecord(objects[0].value("record").toString());
        EXPECT_TRUE(record.value("interrupted").toBool());
        const QJsonArray points = record.value("points").toArray();
        ASSERT_EQ(points.size(), 1);
        EXPECT_EQ(points[0].toObject().value("reading").toDouble(), 24.8);
        EXPECT_EQ(points[0].toObject().value("error").toDouble(), 0.0);
        // Nothing more than as left once it stopped asking: no settle of the second point.
        EXPECT_LE(simLog("RX ").size(), requests + 4);
        sim_->stop();
    }
}

// A register with a valid instrument of a small U, one whose U is above the tolerance, and an
// expired one.
void WriteReferences(const QString& home) {
    QDir().mkpath(home + "/data/kx72");
    QFile f(home + "/data/kx72/references.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "[TH-01]\ndescription = Pt100 reference thermometer\ncertificate = C-0412\n"
        "uncertainty = 0.02\nvalid_until = 2999-12-31\n"
        "[BLOCK-9]\nuncertainty = 0.3\nvalid_until = 2999-12-31\n"
        "[OLD-3]\nuncertainty = 0.02\nvalid_until = 2001-01-31\n");
}

// An unknown or expired instrument, or none where the settings require one, is refused with
// exit 2 before anything is done: nothing reaches the module, no record is filed.
TEST_F(Kxctl, AnInstrumentThatCannotBeUsedIsRefusedBeforeAnything) {
    WriteReferences(home_.path());
    startSim({"--baud", "9600"});
    const QString withReference = file("r.ini", "[profile]\nreference1 = 25\ninstrument = TH-01\n");
    const QString expiredInProfile =
        file("old.ini", "[profile]\nreference1 = 25\ninstrument = OLD-3\n");
    const QString plain = file("plain.ini", "[profile]\naddress = 1\n");
    struct Case {
        QStringList args;
        bool required;  // Config/RequireInstrument=true
        QString says;
    };
    const QString unknown = "未知的参考仪器 NO-SUCH";
    const QString expired = "参考仪器 OLD-3 已过期: 有效期至 2001-01-31";
    const Case cases[] = {
        {{"trim", "ch1=25", "--instrument", "NO-SUCH"}, false, unknown},
        {{"trim", "ch1=25", "--instrument", "OLD-3"}, false, expired},
        {{"check", "ch1", "--at", "25", "--references", "25", "--instrument", "OLD-3"},
         false,
         expired},
        {{"check", "ch1", "--at", "25", "--references", "25", "--instrument", "NO-SUCH"},
         false,
         unknown},
        {{"apply", expiredInProfile}, false, expired},
        // The option overrides the profile's key.
        {{"apply", withReference, "--instrument", "OLD-3"}, false, expired},
        {{"trim", "ch1=25"}, true, "须指定有效的参考仪器"},
        {{"check", "ch1", "--at", "25", "--references", "25"}, true, "须指定有效的参考仪器"},
        {{"apply", withReference, "--instrument", ""}, true, "须指定有效的参考仪器"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QDir().mkpath(home_.path() + "/config/kx72");
        file("config/kx72/kx72.ini",
             c.required ? "[Config]\nRequireInstrument=true\n" : "[Config]\n");
        const CtlRun r = run(QStringList{"--port", link(), "--json"} + c.args);
        EXPECT_EQ(r.exit, 2) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.startsWith("kx72ctl: " + c.says)) << r.err.toStdString();
    }
    EXPECT_TRUE(simLog("RX").empty());
    EXPECT_FALSE(QDir(records()).exists("records.csv"));
    EXPECT_FALSE(QDir(records()).exists("checks.csv"));
    // Only trims are judged against an instrument: a profile without references runs without
    // one where one is required.
    const CtlRun r = run({"--port", link(), "--json", "apply", plain});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
}

// A trim against an instrument: its id, U, the TUR and the rule in the record and in the
// printed object; a TUR below 4 is told on stderr before the work starts; under the guarded
// rule an error within the tolerance but not by U is conditional, named as such, and no pass.
TEST_F(Kxctl, ATrimIsJudgedByItsInstrumentAndRule) {
    WriteReferences(home_.path());
    startSim({"--baud", "115200", "--ch1", "24.0"});
    const QStringList trim = {"--port",          link(),    "--baud",   "115200",       "trim",
                              "ch1=25",          "--hold",  "0.5",      "--instrument", "BLOCK-9",
                              "--decision-rule", "GUARDED", "--serial", "SN 0042"};
    CtlRun r = run(QStringList{"--json"} + trim);
    EXPECT_EQ(r.exit, 1) << r.err.toStdString();
    // TUR = 0.2 / 0.3
    const QString warning = "kx72ctl: TUR 0.67 < 4";  // before anything else
    EXPECT_TRUE(r.err.startsWith(warning)) << r.err.toStdString();
    EXPECT_EQ(r.err.count("TUR 0.67"), 1);
    auto objects = r.objects();
    ASSERT_EQ(objects.size(), 1u);
    QJsonObject o = objects[0];
    EXPECT_EQ(o.value("result").toString(), "fail");
    EXPECT_EQ(o.value("verdict").toString(), "conditional");
    EXPECT_EQ(o.value("error_after").toDouble(-1), 0.0);
    EXPECT_EQ(o.value("uncertainty").toDouble(), 0.3);
    EXPECT_EQ(o.value("tur").toDouble(), 0.67);
    EXPECT_EQ(o.value("decision_rule").toString(), "guarded");
    EXPECT_EQ(o.value("serial").toString(), "SN 0042");
    EXPECT_EQ(o.value("instrument").toObject().value("id").toString(), "BLOCK-9");
    EXPECT_EQ(o.value("as_found_error").toObject().value("ch1").toDouble(), -1.0);
    EXPECT_TRUE(o.value("as_found_error").toObject().value("ch2").isNull());
    const QJsonObject record = ReadRecord(o.value("record").toString());
    EXPECT_EQ(record.value("instrument"), o.value("instrument"));
    EXPECT_EQ(record.value("decision_rule").toString(), "guarded");
    EXPECT_EQ(record.value("settling").toObject().value("hold").toDouble(), 0.5);
    const QJsonArray warnings = record.value("warnings").toArray();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].toString().startsWith("TUR 0.67 < 4: "))
        << warnings[0].toString().toStdString();
    EXPECT_TRUE(r.err.startsWith("kx72ctl: " + warnings[0].toString() + "\n"));

    // In text: the instrument, and the conditional as a word of its own.
    r = run(trim);
    EXPECT_EQ(r.exit, 1) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2u) << r.out.toStdString();
    EXPECT_EQ(lines[0], "参考仪器\tBLOCK-9\tU 0.3 ℃\t有效至 2999-12-31");
    EXPECT_TRUE(lines[1].startsWith("trim\tch1\t待定\t参考 25.00\t读数 25.000\t"))
        << lines[1].toStdString();
    EXPECT_FALSE(r.out.contains("无参考仪器"));
}

// --serial goes into the record and its CSV row, of apply, trim and check alike, and into the
// object printed; a check of a serial follows that module's last trim; a series of modules has
// no one serial.
TEST_F(Kxctl, TheSerialGoesIntoEveryRecord) {
    startSim({"--baud", "115200", "--ch1", "25.3"});
    const QString profile = file("p.ini", "[profile]\naddress = 1\n");
    struct Case {
        QStringList args;
        QString csv;
    };
    std::vector<QString> filed;  // the records' JSON files
    const Case cases[] = {
        {{"apply", profile}, "records.csv"},
        {{"trim", "ch1=25.3", "--hold", "0.5"}, "records.csv"},
        {{"check", "ch1", "--at", "25.3", "--references", "25.3", "--hold", "0.5"}, "checks.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CtlRun r = run(QStringList{"--port", link(), "--baud", "115200", "--json"} + c.args +
                             QStringList{"--serial", "=SN,0042"});
        EXPECT_EQ(r.exit, 0) << r.err.toStdString();
        const QJsonObject printed = r.objects().back();
        EXPECT_EQ(printed.value("serial").toString(), "=SN,0042");
        EXPECT_EQ(ReadRecord(printed.value("record").toString()).value("serial").toString(),
                  "=SN,0042");
        const auto rows = CsvRows(records() + "/" + c.csv);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().at("serial"), "=SN,0042");
        filed.push_back(printed.value("record").toString());
    }
    // The check follows the module's last trim of its channel (the apply trimmed nothing); a
    // module of another serial has none.
    ASSERT_EQ(filed.size(), 3u);
    EXPECT_EQ(ReadRecord(filed[2]).value("after_trim").toString(), QFileInfo(filed[1]).fileName());
    const CtlRun other =
        run({"--port", link(), "--baud", "115200", "--json", "check", "ch1", "--at", "25.3",
             "--references", "25.3", "--hold", "0.5", "--serial", "SN-9"});
    EXPECT_TRUE(
        ReadRecord(other.objects().back().value("record").toString()).value("after_trim").isNull());
    const CtlRun series =
        run({"--port", link(), "apply", profile, "--series", "2", "--serial", "SN-1"});
    EXPECT_EQ(series.exit, 2);
    EXPECT_TRUE(series.err.startsWith("kx72ctl: --serial 不能与 --series 同用"))
        << series.err.toStdString();
}

// A records CSV begun with an older header keeps it: the new record's row has its columns only
// (the JSON file holds everything), and stderr says so once.
TEST_F(Kxctl, ARecordsFileWithAnOlderHeaderKeepsItAndSaysSoOnce) {
    startSim({"--baud", "115200", "--ch1", "25.3"});
    QStringList older = commission::RecordCsvColumns();
    older = older.mid(0, older.indexOf("json") + 1);
    const QString csv = file("old.csv", older.join(',').toUtf8() + "\r\n");
    const CtlRun r = run({"--port", link(), "--baud", "115200", "trim", "ch1=25.3", "--hold", "0.5",
                          "--record", csv, "--serial", "SN-5"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(FirstLine(csv), older.join(',').toUtf8());
    const auto rows = CsvRows(csv);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].count("serial"), 0u);
    EXPECT_EQ(rows[0].at("result"), "pass");
    const QStringList notes = r.err.split('\n').filter(csv);
    EXPECT_EQ(notes.size(), 1) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(ReadRecord(lines.filter("记录\t").value(0).mid(3)).value("serial").toString(),
              "SN-5");
}

}  // namespace
}  // namespace kx72::test
