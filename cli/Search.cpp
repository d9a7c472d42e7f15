// kx72ctl search: each port at each rate, until a module answers.

#include "Search.h"

#include <optional>
#include <vector>

#include "ModuleLink.h"
#include "Program.h"

namespace kx72::cli {

using namespace commission;

namespace {

// Parses the optional port and rate lists, runs Search over the program's search line until it
// ends, and prints what was found. Both lists are checked before the line is made, so a mistyped
// one is a usage error and nothing is sent. Trials are told on stderr as they happen; the result
// alone goes to stdout.
constexpr OptionDecl kOptions[] = {{"ports", "LIST"}, {"rates", "LIST"}};

// "1-16" or "1,3,5-7".
std::optional<std::vector<int>> ParsePorts(const QString& text) {
    std::vector<int> ports;
    // Empty parts are kept by split(), so "1,,3" fails at toInt and the whole list is refused.
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QStringList range = part.trimmed().split(QLatin1Char('-'));
        // ok2 starts true because a single number has no second half to parse: "5" gives from = to
        // = 5.
        bool ok1 = false, ok2 = true;
        const int from = range.value(0).toInt(&ok1);
        const int to = range.size() == 2 ? range[1].toInt(&ok2) : from;
        // The size test is needed for "1-2-3", where to falls back to from and would pass as port
        // 1. With from <= to, testing from against 1 and to against 100 bounds both ends.
        if (!ok1 || !ok2 || range.size() > 2 || from < 1 || to > 100 || from > to)
            return std::nullopt;
        // Order and repeats are kept: "3,1-3" gives 3, 1, 2, 3.
        for (int p = from; p <= to; ++p) ports.push_back(p);
    }
    return ports;
}

// All or nothing: one part that is no number, or that IsUsableRate refuses, rejects the list.
std::optional<std::vector<std::int32_t>> ParseRates(const QString& text) {
    std::vector<std::int32_t> rates;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int rate = part.trimmed().toInt(&ok);
        if (!ok || !IsUsableRate(rate))
            return std::nullopt;
        rates.push_back(rate);
    }
    return rates;
}

class SearchCommand {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    static QString help() {
        return tr("用法: kx72ctl search [--ports 1-16] [--rates 300,9600,...] [--json]\n"
                  "依次在各串口、各波特率下发送查询帧, "
                  "报告第一个应答的模块所在的串口、波特率和站地址。\n"
                  "  --ports LIST   串口号, 如 1-16 或 1,3,5-7 (默认 1-16)\n"
                  "  --rates LIST   波特率, 如 9600,115200 (默认 %1)\n")
            .arg(UsableRatesText());
    }

    static int run(Program& program, const QCommandLineParser& parser,
                   const QStringList& arguments) {
        if (!arguments.isEmpty())
            return program.usage(tr("search 不带参数"));
        // An option that is not given leaves its default in place.
        SearchOptions options;
        if (parser.isSet(QStringLiteral("ports"))) {
            const auto ports = ParsePorts(parser.value(QStringLiteral("ports")));
            if (!ports)
                return program.usage(tr("--ports 应写作 1-16 或 1,3,5-7 (1..100)"));
            options.ports = *ports;
        }
        if (parser.isSet(QStringLiteral("rates"))) {
            const auto rates = ParseRates(parser.value(QStringLiteral("rates")));
            if (!rates)
                return program.usage(tr("--rates 中的波特率应为: %1").arg(UsableRatesText()));
            options.rates = *rates;
        }
        const bool json = program.global().json;
        SerialLine& line = program.openSearchLine();
        const SearchResult result =
            RunToEnd(program.runtime(), Search(line.link(), options, [json](const SearchTrial& t) {
                         if (json)
                             return;
                         Err() << QStringLiteral("COM%1 %2: %3\n")
                                      .arg(t.port)
                                      .arg(t.rate)
                                      .arg(!t.opened    ? tr("未能打开")
                                           : t.answered ? tr("有应答")
                                                        : tr("无应答"));
                         Err().flush();
                     }));
        line.close();
        // The line is closed but still owned by program, so it can be asked for the device name.
        // Without a port in the result the name stays empty.
        const QString device = result.port ? line.device(*result.port) : QString();
        // JSON is printed whether or not a module was found; text mode prints a line only for a
        // found one.
        if (json) {
            PrintJson(result.json(device));
        } else if (result.found()) {
            Out()
                << QStringLiteral("COM%1\t%2\t%3").arg(*result.port).arg(device).arg(*result.rate);
            // The address may be missing from a found result; the line then ends after the rate.
            if (result.address)
                Out() << tr("\t站地址 %1").arg(*result.address);
            Out() << '\n';
            Out().flush();
        }
        // Tested after printing and before found(): an interrupted search exits 130 even if it has
        // a result to show.
        if (program.interrupted())
            return kInterrupted;
        if (!result.found()) {
            Diagnose(tr("未找到模块"));
            return kNoAnswer;
        }
        return kPass;
    }
};

}  // namespace

const Subcommand kSearch{
    .name = "search",
    .options = kOptions,
    .help = &SearchCommand::help,
    .run = &SearchCommand::run,
    .needsPort = false,
};

}  // namespace kx72::cli
