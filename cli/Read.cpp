// kx72ctl read: the values asked for, once.

#include <vector>

#include "Program.h"

namespace kx72::cli {

using namespace commission;

namespace {

// Turns the names into items, opens the port, reads everything in one ReadItems run and prints it,
// and only then works out the exit code. Values therefore reach stdout even when the run ends in
// 130, 3 or 1, and what went wrong goes to stderr.
class ReadCommand {
    Q_DECLARE_TR_FUNCTIONS(kx72ctl)

public:
    static QString help() {
        return tr(
            "用法: kx72ctl --port PORT read NAME... | read all\n"
            "NAME: ch1 ch2 ntc (读数, ℃), offset1 offset2 (偏移值, ℃), type1 type2 "
            "(PT100/PT1000),\n"
            "address (站地址), baud (模块波特率, bit/s)。传感器故障 (-2048) 不作温度读出。\n"
            "传感器类型不是 0 或 1、波特率代码不在 12 个代码之内时, 其值无效: 文本写作 invalid。\n"
            "无应答或异常应答的值文本写作 —。\n"
            "--json 时输出一个对象: 各名称的值 (无值为 null), \"faults\" (传感器故障的通道),\n"
            "\"unread\" (其余值为 null 的名称及原因: invalid 无效, no_answer 无应答, exception "
            "异常应答; 全部读出时为 {})。\n"
            "退出码: 0 读出, 1 模块拒绝了请求 (异常应答), 3 无应答 (或串口已断开), 4 串口错误。\n");
    }

    static int run(Program& program, const QCommandLineParser&, const QStringList& names) {
        std::vector<Item> items;
        // "all" counts only when it stands alone; next to other names it is looked up by
        // ItemsFromNames like them.
        if (names.size() == 1 && names[0] == QLatin1String("all")) {
            items.assign(kAllItems.begin(), kAllItems.end());
        } else if (const auto bad = ItemsFromNames(names, items)) {
            return program.usage(tr("未知的名称: %1").arg(*bad));
        }
        // Checked before openLine(), so a bad command line never touches the port.
        if (items.empty())
            return program.usage(tr("read 需要名称, 或 all"));
        if (const auto failed = program.openLine())
            return *failed;
        std::optional<RequestEnd> worst;
        const Snapshot snapshot =
            RunToEnd(program.runtime(), ReadItems(program.link(), items, &worst));
        if (program.global().json) {
            PrintJson(snapshot.json(items));
        } else {
            for (Item item : items)
                Out() << ItemName(item) << '\t' << Program::valueText(item, snapshot[item]) << '\n';
            Out().flush();
        }
        // Ahead of the tests on worst: an interrupted run exits 130, not 3 or 1.
        if (program.interrupted())
            return kInterrupted;
        if (worst == RequestEnd::NoAnswer) {
            Diagnose(program.noAnswerText());
            return kNoAnswer;
        }
        // No return here, unlike the no-answer case: the names that could not be read still follow
        // on stderr.
        if (worst == RequestEnd::Exception)
            Diagnose(tr("模块拒绝了请求 (异常应答)"));
        // A value outside its domain is told, though the module answered.
        if (const QString unread = Program::unreadText(snapshot); !unread.isEmpty())
            Diagnose(tr("未能读出: %1").arg(unread));
        // An invalid value alone does not fail the run: with type2 reading 253, stderr names it
        // and the exit code is still 0.
        return worst == RequestEnd::Exception ? kFailedCheck : kPass;
    }
};

}  // namespace

const Subcommand kRead{
    .name = "read",
    .options = {},
    .help = &ReadCommand::help,
    .run = &ReadCommand::run,
};

}  // namespace kx72::cli
