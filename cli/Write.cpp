// kx72ctl write: settings written where they differ, in the safe order, and read back.

#include <algorithm>

#include "Program.h"

namespace kx72::cli {

using namespace commission;

namespace {

// A flag without a value, so a NAME=VALUE after it is still read as a setting.
constexpr OptionDecl kOptions[] = {{"no-verify"}};

// Turns the arguments into a list of wanted settings and hands it to Apply, whose result gives the
// printed settings and the exit code.
class WriteCommand {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    static QString help() {
        return tr("用法: kx72ctl --port PORT write NAME=VALUE... [--no-verify]\n"
                  "NAME: offset1 offset2 (℃, -12.8..12.7), type1 type2 (PT100 或 PT1000),\n"
                  "address (1..247), baud (%1)。\n"
                  "只写与模块现值不同的项, 顺序为传感器类型、偏移值、站地址、波特率 (最后), "
                  "并回读核对。\n"
                  "  --no-verify    写后不回读\n")
            .arg(UsableRatesText());
    }

    static int run(Program& program, const QCommandLineParser& parser, const QStringList& pairs) {
        WantedSettings wanted;
        // All pairs are checked before the port is opened, so a mistake in the last one leaves the
        // module untouched by the earlier ones.
        for (const QString& pair : pairs) {
            const int eq = pair.indexOf(QLatin1Char('='));
            const auto item = ItemFromName(pair.left(eq));
            // Readings such as ch1 are known names but cannot be set, so they are refused like
            // unknown ones. Without a '=' eq is -1.
            if (eq < 0 || !item || IsReading(*item))
                return program.usage(tr("应写作 NAME=VALUE, NAME 为 offset1 offset2 type1 type2 "
                                        "address baud 之一: %1")
                                         .arg(pair));
            const auto value = ParseSettingValue(*item, pair.mid(eq + 1));
            if (!value)
                return program.usage(tr("%1 的值无效: %2").arg(ItemName(*item), pair.mid(eq + 1)));
            // A repeated name is an error, even with equal values: "offset1=1 offset1=2" is
            // refused rather than letting the last one win.
            const bool twice = std::any_of(wanted.begin(), wanted.end(),
                                           [&](const auto& w) { return w.first == *item; });
            if (twice)
                return program.usage(tr("%1 写了两次").arg(ItemName(*item)));
            wanted.push_back({*item, *value});
        }
        if (wanted.empty())
            return program.usage(tr("write 需要 NAME=VALUE"));
        if (const auto failed = program.openLine())
            return *failed;
        ApplyOptions options;
        options.verify = !parser.isSet(QStringLiteral("no-verify"));
        // No record is made here, so the full reading that trim takes before and after its work is
        // not asked for.
        options.readEverything = false;
        const ApplyResult result =
            RunToEnd(program.runtime(), Apply(program.link(), wanted, options));
        program.printSettings(result.settings);
        program.reportUnread(result);
        return program.exitOf(VerdictOf(result));
    }
};

}  // namespace

const Subcommand kWrite{
    .name = "write",
    .options = kOptions,
    .help = &WriteCommand::help,
    .run = &WriteCommand::run,
};

}  // namespace kx72::cli
