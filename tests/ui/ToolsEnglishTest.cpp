// The offset trim and the live readings in English: their captions, the lines they fill in
// with values, their message boxes and the name they borrow the port under; and no Chinese
// character left in any text of their windows at any step.

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>

#include "EnglishScope.h"
#include "Instruments.h"
#include "LiveReadingsWindow.h"
#include "MainWindowFixture.h"
#include "MakerInfo.h"
#include "SimulatedModule.h"
#include "ToolPort.h"
#include "TrimWizard.h"

namespace kx72::test {
namespace {

// Lets virtual time run while the wizard's work goes on.
void Drain(VirtualTime& time, TrimWizard& wizard) {
    // The limit is one hour of virtual time, 3600000 ms. A wizard still working by then fails the
    // expectation here, but the caller goes on, so callers check the step they expect next.
    EXPECT_TRUE(time.advanceUntil([&] { return !wizard.working(); }, 3600000));
}

bool HasChinese(const QString& text) {
    // CJK punctuation, ideographs and full-width forms.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        // Each QChar is one UTF-16 unit and is tested alone. The signs the English texts use lie
        // below 0x3000 and pass: ± is 0x00B1, ℃ is 0x2103, → is 0x2192. The full-width colon,
        // 0xFF1A, falls in the second range.
        const char16_t u = c.unicode();
        return (u >= 0x3000 && u <= 0x9fff) || (u >= 0xff00 && u <= 0xffef);
    });
}

// Every text the window shows of itself, each with the object it came from.
std::vector<std::pair<QString, QString>> WindowTexts(const QWidget& root) {
    // Only the title is taken from the root itself, because findChildren returns descendants, at
    // any depth, and not the widget it is called on.
    std::vector<std::pair<QString, QString>> out{{"windowTitle", root.windowTitle()}};
    for (const QWidget* w : root.findChildren<QWidget*>()) {
        // Widgets without an object name are listed under their class name, so a failure still
        // says roughly where the text stands.
        const QString name =
            w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName();
        // Added for each child even when it is empty, so the number of entries is at least the
        // number of child widgets plus one.
        out.emplace_back(name + ".toolTip", w->toolTip());
        if (const auto* l = qobject_cast<const QLabel*>(w))
            out.emplace_back(name, l->text());
        // The base class covers push buttons, check boxes, radio buttons and tool buttons in one
        // test.
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            out.emplace_back(name, b->text());
        if (const auto* g = qobject_cast<const QGroupBox*>(w))
            out.emplace_back(name, g->title());
        // Only the placeholder is taken; what stands typed in the field is input and not a
        // caption.
        if (const auto* e = qobject_cast<const QLineEdit*>(w))
            out.emplace_back(name + ".placeholder", e->placeholderText());
        // The number between prefix and suffix is left out; a unit such as " min" is the part that
        // gets translated.
        if (const auto* s = qobject_cast<const QSpinBox*>(w))
            out.emplace_back(name, s->prefix() + s->suffix());
        // All entries are taken, not just the chosen one, so a choice that no step selects is
        // checked too. Table headers and cells are no widgets of their own and do not come through
        // here; the tests read them from the table.
        if (const auto* c = qobject_cast<const QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) out.emplace_back(name, c->itemText(i));
    }
    return out;
}

// Fails with each text that still holds a Chinese character; the number of texts looked at.
std::size_t ExpectNoChinese(const QWidget& root, const char* when) {
    // Adds the step's name to each failure below, since the same window is looked through several
    // times in one test.
    SCOPED_TRACE(when);
    const auto texts = WindowTexts(root);
    // EXPECT lets the loop go on, so one run lists all untranslated texts at once. An ASSERT would
    // not compile here, as it needs a function returning void.
    for (const auto& [where, text] : texts)
        EXPECT_FALSE(HasChinese(text)) << where.toStdString() << ": " << text.toStdString();
    // Empty texts are counted as well. A caller can compare the count with a lower bound to be
    // sure that the walk reached the widgets at all.
    return texts.size();
}

TEST(ToolsEnglishHelpers, HasChineseSeesIdeographsAndFullWidthPunctuationOnly) {
    // The list's type is deduced from the first entry, which is why only that one spells out
    // std::pair. "a：b" has Latin letters around a full-width colon, so it proves that punctuation
    // alone is enough.
    for (const auto& [text, chinese] : {std::pair{"Offset 0.1 → 0.7 ℃ (±0.2 ℃)…", false},
                                        {"通道1", true},
                                        {"a：b", true},
                                        {"写入新偏移值?", true},
                                        {"CH1 (℃)", false}})
        EXPECT_EQ(HasChinese(QString::fromUtf8(text)), chinese) << text;
}

// Fixture for the tools in English, on top of the main window's fixture. A test calls openPort(),
// opens a tool through its menu action, and then drives it by its own methods while virtual time
// runs. The members here are destroyed before those of the base, so the timers and the module go
// before the time and the port library they were made with.
class ToolsEnglishTest : public MainWindowTest {
protected:
    // A failed assertion here keeps the test body from running, so a translation that did not load
    // gives one clear failure instead of one for each text. The records go to the temporary
    // folder, which is removed with the fixture.
    void SetUp() override {
        ASSERT_TRUE(english.loaded());
        settings.set("Config/RecordsFolder", dir.path());
    }
    // The module on port 1 at 9600 bit/s, channel 1 reading 24.3 with +0.1 already in its
    // offset, channel 2 30.0.
    void openPort(int rate = 9600) {
        sim::ModuleState state;
        // The module's baud code and the entry picked in Combt come from the same rate, so both
        // ends of the line agree.
        state.baudCode = sim::BaudCodeOf(rate).value();
        // Offsets and measured values are whole tenths of a degree. The module adds the offset to
        // what it measures: 243 + 1 = 244, shown as 24.4 ℃.
        state.channel1Offset = 1;
        module = std::make_unique<SimulatedModule>(lib, time, 1, state);
        module->measured = [](int channel, std::uint64_t) { return channel == 1 ? 243 : 300; };
        lib.setOpenable(1);
        load();
        // Looked up by its text, so the tests name a rate and do not depend on the order of the
        // list.
        window->control<QComboBox>("Combt")->setCurrentIndex(
            window->control<QComboBox>("Combt")->findText(QString::number(rate)));
        window->control<QPushButton>("cmdOpenPort")->click();
        ASSERT_TRUE(lib.isOpen(1));
    }
    template <typename T>
    T* part(QWidget* tool, const char* name) const {
        // Matches both the type and the object name, among descendants at any depth. The name is
        // printed when nothing matches.
        T* w = tool->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // A reference to the live list, so clear() really empties it. Tests clear it before a step so
    // that a size of 1 means exactly one box from that step.
    std::vector<RecordedMessage>& messages() { return time.recordedDialogs().messages; }

    // The operator's hand: f runs once, ms of virtual time from now, inside the tool's wait.
    void at(int ms, std::function<void()> f) {
        // The list keeps the timer alive after this function returns. The tick comes later, when a
        // test lets virtual time run.
        hands.push_back(time.createTimer());
        Timer* t = hands.back().get();
        // Both the pointer and f are captured by value, because the parameters are gone when the
        // tick comes. Whatever f itself refers to must still exist then, so tests hand in locals
        // that outlive the Drain() that follows.
        QObject::connect(t, &Timer::Tick, [t, f] {
            // Switched off before f runs, so f cannot be started a second time, even if it lets
            // virtual time run on.
            t->setEnabled(false);
            f();
        });
        t->setInterval(ms);
        t->setEnabled(true);
    }

    // In place before load() makes the window, so the captions are set in English from the start.
    EnglishScope english;
    QTemporaryDir dir;
    std::unique_ptr<SimulatedModule> module;
    std::vector<std::unique_ptr<Timer>> hands;
};

TEST_F(ToolsEnglishTest, TheTrimWizardStepByStep) {
    openPort();
    window->findChild<QAction*>("actTrim")->trigger();
    auto* wizard = qobject_cast<TrimWizard*>(window->toolWindow("actTrim"));
    ASSERT_NE(wizard, nullptr);
    // Fetches the text afresh on each call, so the same name gives the current wording at every
    // step.
    const auto label = [&](const char* name) { return part<QLabel>(wizard, name)->text(); };
    EXPECT_EQ(wizard->windowTitle(), "Offset trim");
    EXPECT_EQ(part<QPushButton>(wizard, "cmdStart")->text(), "Start");
    auto* channels = part<QComboBox>(wizard, "cboChannel");
    EXPECT_EQ(channels->itemText(2), "Both channels");
    ExpectNoChinese(*wizard, "setup");

    // What is typed wrong, with the channel filled in.
    struct Case {
        // An index into cboChannel: 0 is channel 1 alone, 2 is both channels.
        int channels;
        const char *reference1, *reference2, *tolerance, *says;
    };
    // The second case has a valid first reference, so the message must name channel 2. The third
    // leaves the second reference empty with channel 1 alone chosen, and the complaint is about
    // the tolerance only.
    for (const Case& c : {
             Case{0, "", "", "0.2", "Channel 1 reference must be a number in -200..850 ℃"},
             Case{2, "25", "abc", "0.2", "Channel 2 reference must be a number in -200..850 ℃"},
             Case{0, "25", "", "0",
                  "Tolerance, settle band, hold time and time limit must be "
                  "numbers above 0"},
         }) {
        SCOPED_TRACE(c.says);
        channels->setCurrentIndex(c.channels);
        part<QLineEdit>(wizard, "txtReference1")->setText(c.reference1);
        part<QLineEdit>(wizard, "txtReference2")->setText(c.reference2);
        part<QLineEdit>(wizard, "txtTolerance")->setText(c.tolerance);
        messages().clear();
        wizard->start();
        Drain(time, *wizard);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, QString::fromUtf8(c.says));
        EXPECT_EQ(messages()[0].title, ApplicationTitle());
        // A refused input leaves the wizard at its setup, ready for the next case.
        EXPECT_EQ(wizard->step(), TrimWizard::Step::Setup);
    }

    // A pass of channel 1 against 25 ℃, the settling seen on its way.
    channels->setCurrentIndex(0);
    part<QLineEdit>(wizard, "txtReference1")->setText("25");
    part<QLineEdit>(wizard, "txtTolerance")->setText("0.2");
    part<QLineEdit>(wizard, "txtHold")->setText("2");
    QStringList settling;
    QString holder;
    std::size_t settleTexts = 0;
    // With a hold time of 2 s, 1.8 s falls before the settling can end. These labels and the
    // port's holder belong to the running step and would have changed once Drain() returns, so
    // they are copied now and compared later.
    at(1800, [&] {
        settling = QStringList{label("lblStep"), label("lblSample"), label("lblSamples"),
                               label("lblSpread"), label("lblTimeLeft")};
        holder = window->toolPort().holder();
        settleTexts = ExpectNoChinese(*wizard, "settling");
    });
    wizard->start();
    Drain(time, *wizard);
    // The simulated value is constant, hence a spread of 0.0, and the last reading is 24.3 plus
    // the old offset of 0.1.
    EXPECT_EQ(settling, (QStringList{"Channel 1: waiting to settle (before trim)",
                                     "Last reading: 24.4 ℃", "Samples: 4 (4 in window)",
                                     "Spread: 0.0 ℃ (band ±0.1 ℃)", "Time left: 119 s"}));
    EXPECT_EQ(holder, "Offset trim");
    // Guards against a check that passes because it found hardly any text to look at.
    EXPECT_GT(settleTexts, 20u);
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Confirm);
    // The error is reading minus reference, 24.4 - 25.0 = -0.60. The new offset is the old one
    // minus the error: 0.1 + 0.6 = 0.7.
    EXPECT_EQ(label("lblConfirm"),
              "Channel 1: reading 24.400 ℃, reference 25.0 ℃, error -0.60 ℃\n"
              "      offset 0.1 → 0.7 ℃\nWrite the new offset?");
    EXPECT_EQ(part<QPushButton>(wizard, "cmdWrite")->text(), "Write");
    ExpectNoChinese(*wizard, "confirm");

    // The wizard waits at Confirm until this call. Drain() then covers the write and the second
    // settling, where the module gives 243 + 7 = 250, that is 25.0 ℃ and an error of 0.00.
    wizard->write();

    Drain(time, *wizard);
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    // Read from the module itself and not from the window: 0.7 ℃ is stored as 7 tenths.
    EXPECT_EQ(module->state().channel1Offset, 7);
    EXPECT_EQ(label("lblVerdict"), "Passed");
    EXPECT_EQ(label("lblResult"),
              "Channel 1: Passed, error -0.60 → 0.00 ℃ (tolerance ±0.20 ℃), offset 0.1 → 0.7 ℃");
    EXPECT_FALSE(wizard->recordJsonPath().isEmpty());
    EXPECT_EQ(label("lblRecord"), "Record: " + wizard->recordJsonPath());
    ExpectNoChinese(*wizard, "done");
    // The monitor names the tool in English when it takes the port and gives it back.
    const QString monitor = window->MonitorText();
    EXPECT_TRUE(monitor.contains("Offset trim ")) << monitor.toStdString();
    EXPECT_FALSE(monitor.contains("偏移校准"));
}

// A cancel after the write: the question names the old offset, the answer is told, and the
// record carries it in the same words.
TEST_F(ToolsEnglishTest, TheTrimWizardsCancelAfterTheWrite) {
    for (const auto& [answer, detail] : {std::pair{true, "Cancelled; old offset restored"},
                                         std::pair{false, "Cancelled; new offset kept"}}) {
        SCOPED_TRACE(detail);
        // Each round starts with a new window, and openPort() gives it a new module with the
        // offset back at 0.1, so the answer of the first round has no effect on the second.
        window.reset();
        hands.clear();
        openPort();
        window->findChild<QAction*>("actTrim")->trigger();
        auto* wizard = qobject_cast<TrimWizard*>(window->toolWindow("actTrim"));
        ASSERT_NE(wizard, nullptr);
        // The tolerance is left as the window offers it; the result line below shows it as ±0.20.
        part<QLineEdit>(wizard, "txtReference1")->setText("25");
        part<QLineEdit>(wizard, "txtHold")->setText("2");
        // The recorded questions outlast the window, so without this the second round would count
        // the first one's as well.
        time.recordedDialogs().questions.clear();
        time.recordedDialogs().answer = answer;
        wizard->start();
        Drain(time, *wizard);
        ASSERT_EQ(wizard->step(), TrimWizard::Step::Confirm);
        // Set before write() so that the tick falls 1 s into the 2 s hold that follows the write.
        // The second settling is never finished, which is why the result line has the first error
        // only and no "→" to a second.
        at(1000, [wizard] { wizard->cancel(); });  // while it settles after the write
        wizard->write();
        Drain(time, *wizard);
        ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
        ASSERT_EQ(time.recordedDialogs().questions.size(), 1u);
        EXPECT_EQ(time.recordedDialogs().questions[0].text,
                  "Cancelled; the new offset may have been written. Restore the old offset "
                  "(Channel 1 0.1 ℃)?");
        EXPECT_EQ(part<QLabel>(wizard, "lblVerdict")->text(), "Cancelled");
        EXPECT_EQ(part<QLabel>(wizard, "lblResult")->text(),
                  QString("Channel 1: Cancelled, error -0.60 ℃ (tolerance ±0.20 ℃), offset 0.1 → "
                          "0.7 ℃, %1")
                      .arg(detail));
        ExpectNoChinese(*wizard, "cancelled");
        QFile f(wizard->recordJsonPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // A key that is missing gives an empty object or string from Qt's JSON classes, so a
        // changed record shows up as a failed comparison below.
        const QJsonObject trim =
            QJsonDocument::fromJson(f.readAll()).object().value("trims").toArray()[0].toObject();
        EXPECT_EQ(trim.value("detail").toString(), detail);
        EXPECT_EQ(trim.value("result").toString(), "interrupted");  // a value, not a text
    }
}

// The multi-point check in English: its setup, each point's prompt, the judged points, the
// verdict and the warnings; and what is typed wrong.
TEST_F(ToolsEnglishTest, TheMultiPointCheckStepByStep) {
    const QString references = dir.filePath("references.ini");
    settings.set("Config/ReferencesFile", references);
    commission::Instrument block;
    block.id = "BLOCK-2";
    block.uncertainty = 0.1;
    // Counted from the day of the run, so the instrument is never expired and no warning about its
    // validity mixes with the others.
    block.validUntil = QDate::currentDate().addYears(1);
    ASSERT_TRUE(commission::WriteInstruments(references, {block}));
    openPort();
    window->findChild<QAction*>("actTrim")->trigger();
    auto* wizard = qobject_cast<TrimWizard*>(window->toolWindow("actTrim"));
    ASSERT_NE(wizard, nullptr);
    const auto label = [&](const char* name) { return part<QLabel>(wizard, name)->text(); };
    auto* mode = part<QComboBox>(wizard, "cboMode");
    EXPECT_EQ(mode->itemText(1), "Multi-point check");
    mode->setCurrentIndex(1);
    auto* rule = part<QComboBox>(wizard, "cboRule");
    EXPECT_EQ(rule->itemText(0), "Simple: |error| ≤ tolerance");
    EXPECT_EQ(rule->itemText(1), "Guarded: |error| + U ≤ tolerance");
    auto* instruments = part<QComboBox>(wizard, "cboInstrument");
    EXPECT_EQ(instruments->itemText(0), "No reference instrument");
    // Entry 0 stands for no instrument, so the only one in the file is entry 1.
    instruments->setCurrentIndex(1);
    // The ratio is tolerance over uncertainty: 0.2 / 0.1 = 2.00.
    EXPECT_EQ(label("lblTur"),
              "TUR 2.00 < 4: the reference instrument's uncertainty is large "
              "against the tolerance; the verdict is weakly founded");
    ExpectNoChinese(*wizard, "setup");

    part<QLineEdit>(wizard, "txtPoints")->setText("24.4, abc");
    // The input is judged within start() itself, so the box is there without any virtual time
    // passing.
    wizard->start();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text,
              "Check points must be numbers in -200..850 ℃, separated by commas, e.g. 0, 50, 100");
    messages().clear();

    part<QLineEdit>(wizard, "txtPoints")->setText("24.4, 24.5");
    part<QLineEdit>(wizard, "txtHold")->setText("2");
    QString settling;
    wizard->start();
    Drain(time, *wizard);
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Point);
    EXPECT_EQ(label("lblPoint"),
              "Channel 1, point 1/2: bring the reference to 24.4 ℃, then enter the reference "
              "instrument's reading");
    ExpectNoChinese(*wizard, "first point");
    at(1000, [&] { settling = label("lblStep"); });
    // No reference reading is typed for the first point. The module shows 24.4, the same as the
    // point's nominal value, and the point passes.
    wizard->measurePoint();
    Drain(time, *wizard);
    EXPECT_EQ(settling, "Channel 1, point 1/2 (24.4 ℃): waiting to settle");
    // The typed reading counts and not the nominal 24.5: 24.4 - 24.75 = -0.35 is outside ±0.20,
    // while 24.4 - 24.5 = -0.10 would have passed.
    part<QLineEdit>(wizard, "txtPointReference")->setText("24.75");
    wizard->measurePoint();
    Drain(time, *wizard);
    ASSERT_EQ(wizard->step(), TrimWizard::Step::Done);
    auto* table = part<QTableWidget>(wizard, "tblPoints");
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->horizontalHeaderItem(4)->text(), "Verdict");
    EXPECT_EQ(table->item(0, 4)->text(), "Passed");
    EXPECT_EQ(table->item(1, 3)->text(), "-0.35");
    EXPECT_EQ(table->item(1, 4)->text(), "Failed");
    // One failed point is enough to fail the whole check, although the other passed.
    EXPECT_EQ(label("lblVerdict"), "Failed");
    EXPECT_EQ(label("lblResult"), "Channel 1: 2/2 points checked, 1 passed, 1 failed");
    EXPECT_EQ(label("lblJudging"),
              "Reference BLOCK-2 (U ±0.1 ℃); Tolerance ±0.20 ℃; TUR 2.00; "
              "Simple");
    EXPECT_TRUE(label("lblWarnings").startsWith("Span error"))
        << label("lblWarnings").toStdString();
    EXPECT_EQ(part<QPushButton>(wizard, "cmdAgain")->text(), "Check again");
    ExpectNoChinese(*wizard, "done");
}

// The register of instruments in English, an expired one and a line that cannot be read.
TEST_F(ToolsEnglishTest, TheInstrumentsDialog) {
    const QString references = dir.filePath("references.ini");
    settings.set("Config/ReferencesFile", references);
    QFile file(references);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[OLD-1]\nuncertainty = 0.1\nvalid_until = 2020-01-31\nnoise\n");
    // Closing flushes the buffer; the dialog must find the whole text on disk.
    file.close();
    lib.setOpenable(1);
    load();
    window->findChild<QAction*>("actInstruments")->trigger();
    auto* dialog = window->toolWindow("actInstruments");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Reference instruments");
    auto* table = part<QTableWidget>(dialog, "tblInstruments");
    QStringList headers;
    for (int c = 0; c < table->columnCount(); ++c)
        headers << table->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Id", "Description", "Certificate", "U (±℃, k=2)",
                                    "Valid until", "Kind"}));
    // The unreadable line neither adds a row nor costs the instrument above it.
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 4)->text(), "2020-01-31 (expired)");
    EXPECT_EQ(table->item(0, 4)->toolTip(), "Expired: valid until 2020-01-31");
    EXPECT_EQ(part<QListWidget>(dialog, "lstUnread")->item(0)->text(),
              "Line 4: expected key = value");
    ExpectNoChinese(*dialog, "read");
    // The new row has no id yet, so saving is refused. Rows are counted from 1 in the message, and
    // the expired instrument in row 1 is no obstacle.
    part<QPushButton>(dialog, "cmdAdd")->click();
    part<QPushButton>(dialog, "cmdSave")->click();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "Not saved: Row 2: enter an id");
    ExpectNoChinese(*dialog, "refused");
}

TEST_F(ToolsEnglishTest, TheLiveReadings) {
    // The slow line makes each exchange long, so the 100 ms asked for below cannot be kept.
    openPort(1200);
    window->findChild<QAction*>("actLiveReadings")->trigger();
    auto* live = qobject_cast<LiveReadingsWindow*>(window->toolWindow("actLiveReadings"));
    ASSERT_NE(live, nullptr);
    const auto label = [&](const char* name) { return part<QLabel>(live, name)->text(); };
    EXPECT_EQ(live->windowTitle(), "Live readings");
    EXPECT_EQ(LiveReadingsWindow::ToolName(), "Live readings");
    EXPECT_EQ(part<QPushButton>(live, "startButton")->text(), "Start");
    EXPECT_EQ(part<QSpinBox>(live, "spanBox")->suffix(), " min");
    EXPECT_EQ(label("statusLabel"), "Stopped");
    ExpectNoChinese(*live, "stopped");

    // Too short an interval for the line: raised, and said so with the figures.
    const QString log = dir.filePath("live.csv");
    live->setLogFile(log);
    live->setIntervalMs(100);
    // Replaces the constant values of openPort(). Channel 1 gives 253 until the module has heard 8
    // requests and -2048 from then on, so good readings come first and the fault follows without
    // another change here. With the offset, 253 + 1 is shown as 25.4.
    module->measured = [this](int channel, std::uint64_t) {
        return channel == 1 ? (module->heard.size() < 8 ? 253 : -2048) : 200;
    };
    ASSERT_TRUE(live->start());
    EXPECT_EQ(label("statusLabel"),
              "Interval 100 ms too short: shortest at 1200 bit/s is 327 ms, changed to 327 ms. "
              "Sampling: 1200 bit/s, interval 327 ms, logging to " +
                  log);
    EXPECT_EQ(window->toolPort().holder(), "Live readings");
    // One raised interval, enough for the first reading. Lowest, highest and mean are therefore
    // the same value, the mean with one more decimal.
    time.advance(327);
    EXPECT_EQ(label("ch1Value"), "25.4");
    EXPECT_EQ(label("ch1Stable"), "Not stable");
    EXPECT_EQ(label("ch1Min"), "Min 25.4");
    EXPECT_EQ(label("ch1Max"), "Max 25.4");
    EXPECT_EQ(label("ch1Mean"), "Mean 25.40");
    ExpectNoChinese(*live, "running");
    time.advance(3 * 327);  // a broken sensor
    EXPECT_EQ(label("ch1Value"), "Sensor fault");
    module->present = false;
    // A sample without an answer ends when its reads time out.
    EXPECT_TRUE(time.advanceUntil([&] { return label("ntcValue") == "No reply"; }, 10000))
        << label("ntcValue").toStdString();
    ExpectNoChinese(*live, "faults");
    module->present = true;

    live->stop();
    // The count is taken from the window, because the number of samples depends on how long the
    // unanswered reads took to time out.
    EXPECT_EQ(label("statusLabel"), QString("Stopped: %1 sample(s)").arg(live->samples()));
    EXPECT_GE(live->samples(), 5u);
    ExpectNoChinese(*live, "after the stop");
    // The log's columns are for scripts: the same in every language.
    QFile csv(log);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // readLine() keeps the line end, and the file is opened without text translation, so the "\n"
    // is compared as it stands on disk.
    EXPECT_EQ(csv.readLine(), "time,ch1,ch2,ntc\n");

    // A log that cannot be opened: the box and the status line.
    ASSERT_TRUE(time.advanceUntil([&] { return !window->toolPort().held(); }, 1000));
    // Set only after the port is free again, so that the refusal to start comes from the log and
    // not from a port still held. A folder cannot be opened as a file for writing.
    live->setLogFile(dir.path());  // a folder
    messages().clear();
    EXPECT_FALSE(live->start());
    // Only the beginning of the text is compared, since the reason after the path comes from the
    // system and varies.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].text.startsWith("Cannot open the log file: " + dir.path() + ": "))
        << messages()[0].text.toStdString();
    EXPECT_EQ(messages()[0].title, ApplicationTitle());
    EXPECT_EQ(label("statusLabel"), "Cannot open the log file");
    const QString monitor = window->MonitorText();
    EXPECT_TRUE(monitor.contains("Live readings ")) << monitor.toStdString();
    EXPECT_FALSE(monitor.contains("实时数据"));
}

}  // namespace
}  // namespace kx72::test
