// A serial line of kx72ctl's own over the real port library, against kx72sim on a
// pseudo-terminal: what it opens, why an open fails, a device that goes away, the numbering of
// the system's ports. Real time: every wait ends on its condition.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "Commissioning.h"
#include "ModuleLink.h"
#include "PortInfo.h"
#include "QtRuntime.h"
#include "SerialLine.h"
#include "SimProcess.h"
#include "TempSettings.h"

namespace kx72::commission {
namespace {

using test::SimProcess;

class SerialLineTest : public ::testing::Test {
protected:
    void startSim(std::vector<std::string> args = {}) {
        sim_ = std::make_unique<SimProcess>(std::move(args));
        std::string error;
        ASSERT_TRUE(sim_->start(&error)) << error;
    }
    QString link() const { return QString::fromStdString(sim_->link()); }
    Snapshot read(SerialLine& line, Item item, std::optional<RequestEnd>* worst = nullptr) {
        return RunToEnd(runtime_, ReadItems(line.link(), std::vector<Item>(1, item), worst));
    }

    test::TempSettings settings_;  // no pins of the developer's own
    QtRuntime runtime_;
    std::unique_ptr<SimProcess> sim_;
};

TEST_F(SerialLineTest, OpensTheChosenPortReadsTheModuleAndLetsItGoOnClose) {
    startSim({"--ch1", "21.7"});
    SerialLine line(runtime_, PortChoice{1, link()});
    EXPECT_EQ(line.device(1), link());
    EXPECT_EQ(line.device(2), "");
    QString why;
    ASSERT_TRUE(line.open(1, 9600, why)) << why.toStdString();
    EXPECT_EQ(read(line, Item::Ch1)[Item::Ch1], Value::of(217));
    EXPECT_FALSE(line.lost());

    line.close();
    // The link stays; what it is asked ends at once, without an answer.
    std::optional<RequestEnd> worst;
    read(line, Item::Ch1, &worst);
    EXPECT_EQ(worst, RequestEnd::NoAnswer);
    EXPECT_FALSE(line.lost());
    // The port is free for the next program.
    SerialLine next(runtime_, PortChoice{1, link()});
    EXPECT_TRUE(next.open(1, 9600, why)) << why.toStdString();
}

TEST_F(SerialLineTest, AnOpenThatFailsSaysWhyInTheOperatorsWords) {
    startSim();
    SerialLine holder(runtime_, PortChoice{1, link()});
    QString why;
    ASSERT_TRUE(holder.open(1, 9600, why)) << why.toStdString();
    const QTemporaryDir dir;
    struct Case {
        QString device;
        std::int32_t rate;
        QString reason;
    };
    const Case cases[] = {
        {dir.path() + "/nothing", 9600, "设备不存在"},
        {link(), 9600, "设备被占用"},
        {dir.path() + "/nothing", 1234, "不支持该波特率"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        SerialLine line(runtime_, PortChoice{3, c.device});
        why.clear();
        EXPECT_FALSE(line.open(3, c.rate, why));
        EXPECT_EQ(why, c.reason);
    }
}

TEST_F(SerialLineTest, ADeviceThatGoesAwayWhileOpenIsLost) {
    startSim({"--hangup-after", "1"});
    SerialLine line(runtime_, PortChoice{1, link()});
    QString why;
    ASSERT_TRUE(line.open(1, 9600, why)) << why.toStdString();
    EXPECT_TRUE(read(line, Item::Ch1)[Item::Ch1].known());
    std::optional<RequestEnd> worst;
    line.link().setRetries(0);
    read(line, Item::Ch1, &worst);
    EXPECT_EQ(worst, RequestEnd::NoAnswer);
    EXPECT_TRUE(line.lost());
}

TEST_F(SerialLineTest, TheSystemsPortsAreNumberedAsAFreshStartOfTheWindowNumbersThem) {
    startSim({"--ch1", "22.4"});
    settings_.pin({{5, link()}});

    QString error;
    const auto byNumber = ChooseSystemPort("COM5", &error);
    ASSERT_TRUE(byNumber) << error.toStdString();
    EXPECT_EQ(byNumber->number, 5);
    EXPECT_EQ(byNumber->device, link());
    // A path stands for itself, pinned or not.
    const auto byPath = ChooseSystemPort(link(), &error);
    ASSERT_TRUE(byPath);
    EXPECT_EQ(byPath->device, link());
    EXPECT_FALSE(ChooseSystemPort("COM77", &error));
    EXPECT_FALSE(error.isEmpty());

    // The search's line: every number of the system, the pinned one among them.
    SerialLine line(runtime_);
    EXPECT_EQ(line.device(5), link());
    QString why;
    ASSERT_TRUE(line.open(5, 9600, why)) << why.toStdString();
    EXPECT_EQ(read(line, Item::Ch1)[Item::Ch1], Value::of(224));
}

}  // namespace
}  // namespace kx72::commission
