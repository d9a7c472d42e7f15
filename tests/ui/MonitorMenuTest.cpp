// The monitor's context menu: the time of each entry (a reply's when its first byte came), the
// choice remembered, saving the text as shown and copying it all.

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "MainWindowFixture.h"

namespace kx72::test {
namespace {

const char* const kReplyCh1 = "00 03 02 00 FD 44 05";  // 25.3

class MonitorMenuTest : public MainWindowTest {
protected:
    // A module that answers every read with channel 1, delayMs after the request.
    void answerAfter(std::uint64_t delayMs) {
        lib.setModule(1, [delayMs](const ByteArray&, int) {
            return std::vector<FakeSerialLibrary::Arrival>{{delayMs, Bytes(kReplyCh1)}};
        });
    }
    // The entries' first lines that begin with head, without the rest.
    QStringList linesWith(const QString& head) const {
        QStringList out;
        for (const QString& line : window->MonitorText().split("\r\n"))
            if (line.contains(head))
                out << line;
        return out;
    }
    RecordingDialogs& dialogs() { return time.recordedDialogs(); }
};

TEST_F(MonitorMenuTest, TheMenuIsTheBoxesOwnWithTheThreeEntries) {
    load();
    const std::unique_ptr<QMenu> menu(window->CreateMonitorMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    // The text box's own entries first (at least its select-all and copy), then ours, last.
    ASSERT_GE(texts.size(), 5);
    EXPECT_EQ(texts.mid(texts.size() - 3), (QStringList{"显示时间", "保存…", "复制全部"}));
    EXPECT_TRUE(window->findChild<QAction*>("actMonitorTime")->isCheckable());
    EXPECT_FALSE(window->findChild<QAction*>("actMonitorTime")->isChecked());
}

// Off, the entries are as they always were; on, every entry that follows starts with the time
// and the time since the frame before it. A reply's time is when its first byte came (the poll
// that took it), not when it was shown Timer1's 300 ms later.
TEST_F(MonitorMenuTest, EntriesCarryTheTimeAndTheReplyTheTimeItCame) {
    loadAndOpen();
    answerAfter(20);
    button("Command8")->click();
    time.advance(1000);
    EXPECT_EQ(monitorAfterStart(),
              "发送: \r\n00 03 00 28 00 01 05 D3\r\n接收: \r\n" + QString(kReplyCh1) + "\r\n");

    window->findChild<QAction*>("actMonitorTime")->trigger();
    EXPECT_TRUE(window->MonitorTimeShown());
    EXPECT_EQ(settings.get("Config/MonitorTime"), "true");
    button("Command8")->click();
    time.advance(1000);
    button("Command8")->click();
    time.advance(1000);

    static const QRegularExpression stamped(
        R"(^(\d\d):(\d\d):(\d\d)\.(\d\d\d) \(\+(\d+) ms\) (发送|接收): $)");
    const QStringList sent = linesWith("发送: ");
    const QStringList received = linesWith("接收: ");
    ASSERT_EQ(sent.size(), 3);
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(sent[0], "发送: ");  // before the choice: as it was
    const auto ms = [](const QString& line) {
        const auto m = stamped.match(line);
        EXPECT_TRUE(m.hasMatch()) << line.toStdString();
        return m.captured(5).toLongLong();
    };
    // The request went out at the click and its reply came 20 ms later, as the port library
    // told, although it was shown some 400 ms after the request.
    const long long firstReply = ms(received[1]);
    EXPECT_EQ(firstReply, 20);
    // The next request came 1000 ms after the first, that is 1000 - firstReply after its reply.
    EXPECT_EQ(ms(sent[2]), 1000 - firstReply);
    EXPECT_EQ(ms(received[2]), firstReply);
    // The time of day of the entries: 1000 ms apart, to the millisecond.
    const auto dayMs = [](const QString& line) {
        const auto m = stamped.match(line);
        return ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 +
                m.captured(3).toLongLong()) *
                   1000 +
               m.captured(4).toLongLong();
    };
    EXPECT_EQ((dayMs(sent[2]) - dayMs(sent[1]) + 86400000) % 86400000, 1000);

    // Off again: remembered, and the entries are plain once more.
    window->findChild<QAction*>("actMonitorTime")->trigger();
    EXPECT_EQ(settings.get("Config/MonitorTime"), "false");
    button("Command8")->click();
    time.advance(1000);
    EXPECT_TRUE(window->MonitorText().endsWith("发送: \r\n00 03 00 28 00 01 05 D3\r\n接收: \r\n" +
                                               QString(kReplyCh1) + "\r\n"));
}

// The choice is read at the start: only "true" turns it on.
TEST_F(MonitorMenuTest, TheRememberedChoiceIsTakenAtTheStart) {
    for (const auto& [stored, on] : std::vector<std::pair<QString, bool>>{
             {"true", true}, {" true ", true}, {"false", false}, {"yes", false}, {"", false}}) {
        settings.set("Config/MonitorTime", stored);
        load();
        EXPECT_EQ(window->MonitorTimeShown(), on) << stored.toStdString();
        EXPECT_EQ(window->findChild<QAction*>("actMonitorTime")->isChecked(), on)
            << stored.toStdString();
        window.reset();
    }
}

// A request that goes unanswered: 无应答 tells how long after the request it came.
TEST_F(MonitorMenuTest, NoAnswerTellsTheTimeSinceTheRequest) {
    settings.set("Config/MonitorTime", "true");
    loadAndOpen();
    button("Command8")->click();
    time.advance(3000);
    const QStringList none = linesWith("无应答");
    ASSERT_EQ(none.size(), 1);
    static const QRegularExpression since(R"(\(\+(\d+) ms\) 无应答$)");
    const auto m = since.match(none[0]);
    ASSERT_TRUE(m.hasMatch()) << none[0].toStdString();
    // At 9600 bit/s the answer time of a read is 766 ms.
    EXPECT_GE(m.captured(1).toInt(), 766);
    EXPECT_LE(m.captured(1).toInt(), 766 + 100);
}

// Saved as shown, in UTF-8, with CR LF, Chinese text and a full monitor of 100,000 lines.
TEST_F(MonitorMenuTest, SaveWritesTheTextAsShownInUtf8) {
    load();
    for (int i = 0; i < frmMain::kMonitorMaxLines + 10; ++i)
        window->AppendMonitor(QStringLiteral("接收: %1 °C").arg(i));
    const QString shown = window->MonitorText();
    ASSERT_EQ(shown.count("\r\n"), frmMain::kMonitorMaxLines - 1);
    QTemporaryDir dir;
    const QString path = dir.filePath("monitor.txt");
    dialogs().saveAnswer = path;
    window->findChild<QAction*>("actMonitorSave")->trigger();
    ASSERT_EQ(dialogs().saveQuestions.size(), 1u);
    EXPECT_TRUE(dialogs().saveQuestions[0].text.endsWith(".txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, shown.toUtf8());
    EXPECT_TRUE(bytes.endsWith("接收: 100009 °C\r\n"));
    EXPECT_TRUE(dialogs().messages.size() == 1u);  // only the load's 未发现串口!
}

TEST_F(MonitorMenuTest, ACancelledSaveWritesNothingAndAFailedOneSaysSo) {
    load();
    const std::size_t atLoad = dialogs().messages.size();
    dialogs().saveAnswer.clear();
    window->findChild<QAction*>("actMonitorSave")->trigger();
    EXPECT_EQ(dialogs().messages.size(), atLoad);

    QTemporaryDir dir;
    dialogs().saveAnswer = dir.filePath("no-such-folder/monitor.txt");
    window->findChild<QAction*>("actMonitorSave")->trigger();
    ASSERT_EQ(dialogs().messages.size(), atLoad + 1);
    EXPECT_TRUE(dialogs().messages.back().text.startsWith(
        "保存失败: " + QDir::toNativeSeparators(dialogs().saveAnswer) + "\r\n"));
    EXPECT_FALSE(QFile::exists(dialogs().saveAnswer));
}

TEST_F(MonitorMenuTest, CopyAllPutsTheWholeTextOnTheClipboard) {
    load();
    window->AppendMonitor("发送: \r\n00 03 00 00 00 01 84 1B");
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    window->findChild<QAction*>("actMonitorCopyAll")->trigger();
    EXPECT_EQ(clipboard->text(), window->control<QPlainTextEdit>("txtMonitor")->toPlainText());
    EXPECT_TRUE(clipboard->text().contains("发送: \n00 03 00 00 00 01 84 1B\n"));
}

}  // namespace
}  // namespace kx72::test
