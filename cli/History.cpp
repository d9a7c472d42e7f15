// kx72ctl history: every record of a module in time order, from the index of the records
// folder, with the drift between one and the next.

#include <QDate>
#include <QJsonObject>

#include "Program.h"
#include "RecordIndex.h"

namespace kx72::cli {

using namespace commission;
using records::HistoryFilter;
using records::HistoryRow;
using records::PerChannel;

namespace {

// The names are read back with parser.value() in run(), so a name changed here must change there
// too. Qt only warns about an option it was not told of and returns an empty string.
constexpr OptionDecl kOptions[] = {{"serial", "S"}, {"tag", "T"}, {"since", "DATE"}};

const QString kNone = QStringLiteral("—");

// A day is from its start in the local time; a time without an offset is local too.
std::optional<QDateTime> SinceOf(const QString& text) {
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // Qt's ISO date parser can accept a date with a time after it. Without the length check
    // 2026-04-01T08:00 would be taken as the start of that day and lose its 08:00.
    if (day.isValid() && text.size() == 10)
        return day.startOfDay();
    for (const Qt::DateFormat format : {Qt::ISODateWithMs, Qt::ISODate}) {
        const QDateTime time = QDateTime::fromString(text, format);
        if (time.isValid())
            return time;
    }
    // Text that fits neither form ends here, and run() turns it into a usage error.
    return std::nullopt;
}

// An unknown figure becomes JSON null, so it can't be mistaken for a measured 0.
QJsonValue Figure(const std::optional<double>& v) {
    return v ? QJsonValue(*v) : QJsonValue();
}

QJsonObject Channels(const PerChannel& figures) {
    return {{QStringLiteral("ch1"), Figure(figures[0])},
            {QStringLiteral("ch2"), Figure(figures[1])}};
}

// Rounds to a fixed number of decimals: 0.126 with 2 gives 0.13, and 0.5 gives 0.50.
QString Text(const std::optional<double>& v, int decimals) {
    return v ? QString::number(*v, 'f', decimals) : kNone;
}

class HistoryCommand {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    static QString help() {
        return tr(
            "用法: kx72ctl history [--serial S] [--tag T] [--since DATE] [--json]\n"
            "记录文件夹中的记录, 按时间排序, 每份一行: 时间、记录文件、结果、各通道的\n"
            "原始误差 → 完成后误差、偏移值 原始 → 完成后、参考仪器; 标记 \"漂移\": 原始误差\n"
            "(绝对值) 比同一模块的上一份记录大出上一份的允差的一半以上。同一模块: 序列号相同,\n"
            "无序列号时位号相同。\n"
            "  --serial S       只列出序列号为 S 的记录\n"
            "  --tag T          只列出位号为 T 的记录\n"
            "  --since DATE     只列出此时起的记录: YYYY-MM-DD (当天零点) 或 ISO 时间\n"
            "                   (如 2026-04-01T08:00, 2026-04-01T08:00:00+08:00)\n"
            "  --json           每份记录一行 JSON (JSON Lines)\n"
            "没有匹配的记录不是错误: 退出码 0, 标准错误上有一句说明。\n"
            "索引在 ~/.cache/kx72/ 中, 每次查询前与记录文件核对, 损坏时自动重建。\n");
    }

    // Checks the arguments before it touches the index, so a usage error costs no scan of the
    // folder.
    static int run(Program& program, const QCommandLineParser& parser,
                   const QStringList& arguments) {
        if (!arguments.isEmpty())
            return program.usage(tr("history 不带参数: %1").arg(arguments.join(QLatin1Char(' '))));
        HistoryFilter filter;
        // An option that was not given yields an empty string here, the same as one given empty.
        filter.serial = parser.value(QStringLiteral("serial"));
        filter.tag = parser.value(QStringLiteral("tag"));
        // Tests isSet() and not the text, so an empty --since value is refused instead of being
        // ignored.
        if (parser.isSet(QStringLiteral("since"))) {
            const auto since = SinceOf(parser.value(QStringLiteral("since")));
            if (!since)
                return program.usage(
                    tr("--since 应为 YYYY-MM-DD 或 ISO 时间 (如 2026-04-01T08:00): %1")
                        .arg(parser.value(QStringLiteral("since"))));
            filter.since = *since;
        }
        records::RecordIndex index(RecordsFolder());
        const std::vector<HistoryRow> rows = index.rows(filter);
        // error() is asked only after rows() has run, and before a row is printed, so a failed
        // query leaves stdout empty.
        if (!index.error().isEmpty()) {
            Diagnose(index.error());
            return kUsage;
        }
        for (const HistoryRow& r : rows) program.global().json ? printJson(r) : printText(r);
        // Flushed before the message below, so the rows come out ahead of it when both streams
        // share a terminal.
        Out().flush();
        if (rows.empty())
            Diagnose(tr("没有匹配的记录 (%1)").arg(index.folder()));
        return kPass;
    }

private:
    // Tab-separated columns: time, file and verdict, the errors of both channels, the offsets of
    // both, then the instrument. They hold their places because unknown figures print as a dash.
    static void printText(const HistoryRow& r) {
        Out() << RecordTimeText(r.time) << '\t' << r.file << '\t' << Program::verdictWord(r.passed);
        for (int c = 0; c < 2; ++c)
            Out() << '\t'
                  << tr("ch%1 误差 %2 → %3")
                         .arg(c + 1)
                         .arg(Text(r.asFoundError[c], 2), Text(r.asLeftError[c], 2));
        for (int c = 0; c < 2; ++c)
            Out() << '\t'
                  << tr("offset%1 %2 → %3")
                         .arg(c + 1)
                         .arg(Text(r.offsetFound[c], 1), Text(r.offsetLeft[c], 1));
        Out() << '\t' << (r.instrument.isEmpty() ? NoInstrumentText() : r.instrument);
        // The drift mark and the chain state are added only when there is something to tell, so
        // neither has a fixed column. With no drift, the chain state moves up into its place.
        if (r.drift)
            Out() << '\t' << tr("漂移");
        if (r.chain != ChainState::Verified)
            Out() << '\t' << ChainStateWord(r.chain);
        Out() << '\n';
    }

    // Unlike the text row, this writes the same keys for each record: drift is false instead of
    // left out, and chain is named even when verified. Figures go out unrounded.
    static void printJson(const HistoryRow& r) {
        PrintJson(
            {{QStringLiteral("time"), RecordTimeText(r.time)},
             {QStringLiteral("file"), r.file},
             {QStringLiteral("result"), r.passed ? QStringLiteral("pass") : QStringLiteral("fail")},
             {QStringLiteral("as_found_error"), Channels(r.asFoundError)},
             {QStringLiteral("as_left_error"), Channels(r.asLeftError)},
             {QStringLiteral("offsets_found"), Channels(r.offsetFound)},
             {QStringLiteral("offsets_left"), Channels(r.offsetLeft)},
             {QStringLiteral("instrument"),
              r.instrument.isEmpty() ? QJsonValue() : QJsonValue(r.instrument)},
             {QStringLiteral("drift"), r.drift},
             {QStringLiteral("serial"), r.serial},
             {QStringLiteral("tag"), r.tag},
             {QStringLiteral("kind"), r.kind},
             {QStringLiteral("operator"), r.operatorName},
             {QStringLiteral("chain"), ChainStateName(r.chain)}});
    }
};

}  // namespace

const Subcommand kHistory{
    .name = "history",
    .options = kOptions,
    .help = &HistoryCommand::help,
    .run = &HistoryCommand::run,
    .needsPort = false,
};

}  // namespace kx72::cli
