// kx72ctl's help keeps its own fixed texts; the item names in them are held against the item
// table here, so that an item added to the table and not to the help fails.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "ChildProcess.h"
#include "Items.h"

namespace kx72::test {
namespace {

using namespace commission;

constexpr int kLimitMs = 30000;

QString Help(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {KX72CTL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess ctl;
    EXPECT_TRUE(ctl.start(argv));
    EXPECT_EQ(ctl.waitExit(kLimitMs), 0);
    return QString::fromStdString(ctl.output());
}

// The names as the help lists them: every item as a person reads the list.
QString Names(bool settingsOnly) {
    QStringList names;
    for (Item item : kAllItems)
        if (!settingsOnly || !IsReading(item))
            names << ItemName(item);
    return names.join(QLatin1Char(' '));
}

TEST(ItemNames, TheGeneralHelpListsEveryItemToReadAndEverySettingToWrite) {
    const QString help = Help({"--help"});
    EXPECT_TRUE(help.contains(QStringLiteral("读取: ") + Names(false) + QLatin1Char('\n')))
        << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("写入并回读: ") + Names(true) + QLatin1Char('\n')))
        << help.toStdString();
}

TEST(ItemNames, TheHelpOfReadNamesEveryItemAndThatOfWriteEverySetting) {
    const QString read = Help({"read", "--help"});
    const QString write = Help({"write", "--help"});
    for (const ItemRow& row : kItemTable) {
        SCOPED_TRACE(row.name);
        const QString name = QLatin1String(row.name) + QLatin1Char(' ');
        EXPECT_TRUE(read.contains(name)) << read.toStdString();
        EXPECT_EQ(write.contains(name), IsSettingRow(row)) << write.toStdString();
    }
}

}  // namespace
}  // namespace kx72::test
