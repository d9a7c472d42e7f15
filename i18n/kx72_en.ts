<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>MakerInfo</name>
    <message>
        <source>KX72-P调试软件</source>
        <translation>KX72-P Service Tool</translation>
    </message>
</context>
<context>
    <name>kx72::ToolPort</name>
    <message>
        <source>%1 正在使用串口</source>
        <translation>%1 is using the port</translation>
    </message>
    <message>
        <source>正在自动查找, 串口不可用</source>
        <translation>Searching: the port is not free</translation>
    </message>
    <message>
        <source>串口正在等待应答, 请稍后再试</source>
        <translation>The port is waiting for a reply; try again shortly</translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation>Port not open!</translation>
    </message>
    <message>
        <source>串口未打开。打开 %1 (%2 bit/s)?</source>
        <translation>The port is not open. Open %1 (%2 bit/s)?</translation>
    </message>
    <message>
        <source>: 无应答</source>
        <translation>: no reply</translation>
    </message>
    <message>
        <source>%1 正在使用串口 (通讯记录: %2)</source>
        <translation>%1 is using the port (traffic log: %2)</translation>
    </message>
    <message>
        <source>%1 已交还串口</source>
        <translation>%1 has handed back the port</translation>
    </message>
</context>
<context>
    <name>kx72ctl</name>
    <message>
        <source>通讯记录文件无法打开: %1: %2</source>
        <translation>Cannot open the traffic log: %1: %2</translation>
    </message>
    <message>
        <source>不支持该波特率</source>
        <translation>rate not supported</translation>
    </message>
    <message>
        <source>串口打开失败: %1 (%2): %3</source>
        <translation>Cannot open port %1 (%2): %3</translation>
    </message>
    <message>
        <source>用 kx72ctl --help 查看用法。
</source>
        <translation>See kx72ctl --help for the usage.
</translation>
    </message>
    <message>
        <source>用法: kx72ctl [全局选项] 子命令 [参数]
KX72-P 模块的调试: 读取、写入、按配置文件调试并记录。

子命令:
  ports                        列出串口号、设备及本用户能否打开 (FTDI 适配器另示延迟计时器)
  search [--ports 1-16] [--rates 300,9600,...]   在各串口和波特率下查找模块
  read NAME... | read all      读取: ch1 ch2 ntc offset1 offset2 type1 type2 address baud
  write NAME=VALUE... [--no-verify]   写入并回读: offset1 offset2 type1 type2 address baud
  apply PROFILE [--record FILE] [--operator TEXT] [--tag TEXT] [--series N [--wait S]]
                               按配置文件调试一台模块, 或依次调试 N 台
  watch NAME... [--interval MS] [--count N] [--csv FILE] [--until-settled]
                               按间隔采样, 每次一行: 毫秒时间, 然后每个名称一列
  trim CHANNEL=REFERENCE [--band X] [--hold S] [--limit S] [--tolerance X] [--record FILE]
       [--operator TEXT] [--tag TEXT]   对照参考温度校准一个通道的偏移值 (ch1 或 ch2)

全局选项 (也可写在子命令之后; -- 结束选项):
  --port PORT      COMn 或设备路径 (如 /dev/ttyUSB0); 除 ports 与 search 外必需
  --baud RATE      电脑端波特率, 默认 9600
  --json           标准输出为 JSON Lines, 诊断信息写到标准错误
  --log FILE       把每一帧连同毫秒时间写入通讯记录文件
  --retries N      无应答时重发的次数, 默认 1
  -h, --help       显示帮助; 子命令后加 --help 显示该子命令的帮助

退出码: 0 通过, 1 检查未通过, 2 用法或配置文件错误 (未做任何操作), 3 无应答,
        4 串口错误, 5 记录未保存, 130 被中断
</source>
        <translation>Usage: kx72ctl [global options] subcommand [arguments]
Commissioning of KX72-P modules: read, write, commission after a profile and record.

Subcommands:
  ports                        list port numbers, devices and whether this user may open them
                               (FTDI adapters: the latency timer too)
  search [--ports 1-16] [--rates 300,9600,...]   search the ports and rates for a module
  read NAME... | read all      read: ch1 ch2 ntc offset1 offset2 type1 type2 address baud
  write NAME=VALUE... [--no-verify]   write and read back: offset1 offset2 type1 type2 address baud
  apply PROFILE [--record FILE] [--operator TEXT] [--tag TEXT] [--series N [--wait S]]
                               commission one module after the profile, or N in a row
  watch NAME... [--interval MS] [--count N] [--csv FILE] [--until-settled]
                               sample at an interval, one line each: time in ms, then a column a name
  trim CHANNEL=REFERENCE [--band X] [--hold S] [--limit S] [--tolerance X] [--record FILE]
       [--operator TEXT] [--tag TEXT]   trim a channel&apos;s offset against a reference (ch1 or ch2)

Global options (may also follow the subcommand; -- ends the options):
  --port PORT      COMn or a device path (such as /dev/ttyUSB0); needed by all but ports and search
  --baud RATE      the computer&apos;s rate, default 9600
  --json           JSON Lines on standard output, diagnostics on standard error
  --log FILE       write every frame with its time in ms to a traffic log
  --retries N      how often a request without reply is sent again, default 1
  -h, --help       show the help; --help after a subcommand shows that subcommand&apos;s help

Exit codes: 0 passed, 1 check failed, 2 usage or profile error (nothing done), 3 no reply,
            4 port error, 5 record not saved, 130 interrupted
</translation>
    </message>
    <message>
        <source>用法: kx72ctl ports [--json]
列出每个代表设备的串口号 (COMn), 其设备, 本用户能否打开它; FTDI 适配器另示延迟计时器,
大于 1 ms 时给出警告 (每个应答都会晚到这么久)。
</source>
        <translation>Usage: kx72ctl ports [--json]
Lists each port number (COMn) that stands for a device, its device and whether this user may
open it; for an FTDI adapter also the latency timer, with a warning when it is above 1 ms
(every reply then comes that much later).
</translation>
    </message>
    <message>
        <source>用法: kx72ctl search [--ports 1-16] [--rates 300,9600,...] [--json]
依次在各串口、各波特率下发送查询帧, 报告第一个应答的模块所在的串口、波特率和站地址。
  --ports LIST   串口号, 如 1-16 或 1,3,5-7 (默认 1-16)
  --rates LIST   波特率, 如 9600,115200 (默认 %1)
</source>
        <translation>Usage: kx72ctl search [--ports 1-16] [--rates 300,9600,...] [--json]
Sends a probe on each port at each rate and reports the port, rate and station address of the
first module that answers.
  --ports LIST   port numbers, such as 1-16 or 1,3,5-7 (default 1-16)
  --rates LIST   rates, such as 9600,115200 (default %1)
</translation>
    </message>
    <message>
        <source>用法: kx72ctl --port PORT read NAME... | read all
NAME: ch1 ch2 ntc (读数, ℃), offset1 offset2 (偏移值, ℃), type1 type2 (PT100/PT1000),
address (站地址), baud (模块波特率, bit/s)。传感器故障 (-2048) 不作温度读出。
</source>
        <translation>Usage: kx72ctl --port PORT read NAME... | read all
NAME: ch1 ch2 ntc (readings, °C), offset1 offset2 (offsets, °C), type1 type2 (PT100/PT1000),
address (station address), baud (module&apos;s rate, bit/s). A sensor fault (-2048) is never read
as a temperature.
</translation>
    </message>
    <message>
        <source>用法: kx72ctl --port PORT write NAME=VALUE... [--no-verify]
NAME: offset1 offset2 (℃, -12.8..12.7), type1 type2 (PT100 或 PT1000),
address (1..247), baud (%1)。
只写与模块现值不同的项, 顺序为传感器类型、偏移值、站地址、波特率 (最后), 并回读核对。
  --no-verify    写后不回读
</source>
        <translation>Usage: kx72ctl --port PORT write NAME=VALUE... [--no-verify]
NAME: offset1 offset2 (°C, -12.8..12.7), type1 type2 (PT100 or PT1000),
address (1..247), baud (%1).
Writes only what differs from the module, in the order sensor types, offsets, address, rate
(last), and reads each back.
  --no-verify    no read-back after the write
</translation>
    </message>
    <message>
        <source>用法: kx72ctl --port PORT watch NAME... [--interval MS] [--count N] [--csv FILE]
                               [--until-settled]
按间隔读取各名称, 每次采样一行 (CSV 形式): 自 1970 年起的毫秒时间, 然后每个名称一列;
传感器故障写作 fault, 无应答留空。--json 时每次采样一个对象。
  --interval MS    采样间隔, 默认 500
  --count N        采样 N 次后结束
  --csv FILE       写入 CSV 文件而不是标准输出 (已有的文件追加)
  --until-settled  所有读数稳定后结束 (最近 10 s 的每个采样都在其均值 ±0.1 ℃ 内)
</source>
        <translation>Usage: kx72ctl --port PORT watch NAME... [--interval MS] [--count N] [--csv FILE]
                               [--until-settled]
Reads the names at an interval, one line a sample (CSV form): time in ms since 1970, then a
column a name; a sensor fault is written fault, no reply is left empty. With --json one object
a sample.
  --interval MS    sample interval, default 500
  --count N        end after N samples
  --csv FILE       write to a CSV file instead of standard output (a file that exists is
                   appended to)
  --until-settled  end when every reading has settled (every sample of the last 10 s within
                   ±0.1 °C of their mean)
</translation>
    </message>
    <message>
        <source>用法: kx72ctl --port PORT trim CHANNEL=REFERENCE [--band X] [--hold S] [--limit S]
                               [--tolerance X] [--record FILE] [--operator TEXT] [--tag TEXT]
CHANNEL 为 ch1 或 ch2, REFERENCE 为参考温度 (℃), 如 trim ch1=-20.5。等读数稳定后,
新偏移值 = 现偏移值 + 参考温度 - 稳定读数 (按 0.1 ℃ 取整, 须在 -12.8..12.7 内),
写入并回读, 再等读数稳定, 其误差在容差内即为通过。结果记入记录文件。
  --band X       稳定带宽 ±X ℃, 默认 0.1
  --hold S       须保持稳定的秒数, 默认 10
  --limit S      等待稳定的最长秒数, 默认 120
  --tolerance X  容差 ℃, 默认 0.2
</source>
        <translation>Usage: kx72ctl --port PORT trim CHANNEL=REFERENCE [--band X] [--hold S] [--limit S]
                               [--tolerance X] [--record FILE] [--operator TEXT] [--tag TEXT]
CHANNEL is ch1 or ch2, REFERENCE the reference temperature (°C), such as trim ch1=-20.5. Once
the reading has settled, new offset = present offset + reference - settled reading (to 0.1 °C,
within -12.8..12.7), written and read back; then it waits for a second settled reading, and
passes when its error is within the tolerance. The result goes into the record file.
  --band X       settle band ±X °C, default 0.1
  --hold S       seconds the reading must stay settled, default 10
  --limit S      longest wait to settle in seconds, default 120
  --tolerance X  tolerance in °C, default 0.2
</translation>
    </message>
    <message>
        <source>用法: kx72ctl --port PORT apply PROFILE [--record FILE] [--operator TEXT] [--tag TEXT]
                               [--series N [--wait S]]
读取模块原状, 按配置文件写入不同之项并回读核对 (有 reference1/reference2 时再校准该通道),
读取最终状态, 并记入记录文件: CSV 文件追加一行, 同一文件夹内另存一个 JSON 文件。
  --record FILE    记录 CSV 文件 (默认: 记录文件夹中的 records.csv)
  --operator TEXT  操作员
  --tag TEXT       模块标签; 可含 {n} (在系列中的序号) 和 {address} (站地址)
  --series N       依次调试 N 台模块: 每台取下 (两次探测无应答) 并换上下一台
                   (连续三次应答) 后开始
  --wait S         每次等待模块的最长秒数, 默认 600
</source>
        <translation>Usage: kx72ctl --port PORT apply PROFILE [--record FILE] [--operator TEXT] [--tag TEXT]
                               [--series N [--wait S]]
Reads the module as found, writes what differs from the profile and reads it back (with
reference1/reference2 it also trims that channel), reads it as left, and records it: one row
appended to the CSV file, and a JSON file in the same folder.
  --record FILE    record CSV file (default: records.csv in the records folder)
  --operator TEXT  operator
  --tag TEXT       module tag; may hold {n} (place in the series) and {address} (station address)
  --series N       commission N modules in a row: each starts once the last is taken off (two
                   probes without reply) and the next one put on (three replies in a row)
  --wait S         longest wait for a module in seconds, default 600
</translation>
    </message>
    <message>
        <source>缺少子命令 (ports, search, read, write, apply)</source>
        <translation>Subcommand missing (ports, search, read, write, apply)</translation>
    </message>
    <message>
        <source>未知的子命令: %1</source>
        <translation>Unknown subcommand: %1</translation>
    </message>
    <message>
        <source>--baud 应为以下之一: %1</source>
        <translation>--baud must be one of: %1</translation>
    </message>
    <message>
        <source>--retries 应为 0..100 的整数</source>
        <translation>--retries must be a whole number 0..100</translation>
    </message>
    <message>
        <source>ports 不带参数</source>
        <translation>ports takes no arguments</translation>
    </message>
    <message>
        <source>search 不带参数</source>
        <translation>search takes no arguments</translation>
    </message>
    <message>
        <source>%1 需要 --port (COMn 或设备路径)</source>
        <translation>%1 needs --port (COMn or a device path)</translation>
    </message>
    <message>
        <source>trim 需要一个 CHANNEL=REFERENCE</source>
        <translation>trim needs one CHANNEL=REFERENCE</translation>
    </message>
    <message>
        <source>apply 需要且只需要一个配置文件</source>
        <translation>apply needs exactly one profile file</translation>
    </message>
    <message>
        <source>可打开</source>
        <translation>may open</translation>
    </message>
    <message>
        <source>无权打开</source>
        <translation>no access</translation>
    </message>
    <message>
        <source>	延迟 %1 ms</source>
        <translation>	latency %1 ms</translation>
    </message>
    <message>
        <source>警告: COM%1 (%2) 的延迟计时器为 %3 ms, 大于 1 ms: 每个应答都会晚到这么久</source>
        <translation>Warning: COM%1 (%2) has a latency timer of %3 ms, above 1 ms: every reply comes that much later</translation>
    </message>
    <message>
        <source>--ports 应写作 1-16 或 1,3,5-7 (1..100)</source>
        <translation>--ports must read like 1-16 or 1,3,5-7 (1..100)</translation>
    </message>
    <message>
        <source>--rates 中的波特率应为: %1</source>
        <translation>The rates of --rates must be from: %1</translation>
    </message>
    <message>
        <source>未能打开</source>
        <translation>could not open</translation>
    </message>
    <message>
        <source>有应答</source>
        <translation>answered</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no reply</translation>
    </message>
    <message>
        <source>	站地址 %1</source>
        <translation>	address %1</translation>
    </message>
    <message>
        <source>未找到模块</source>
        <translation>No module found</translation>
    </message>
    <message>
        <source>未知的名称: %1</source>
        <translation>Unknown name: %1</translation>
    </message>
    <message>
        <source>read 需要名称, 或 all</source>
        <translation>read needs names, or all</translation>
    </message>
    <message>
        <source>模块无应答</source>
        <translation>No reply from the module</translation>
    </message>
    <message>
        <source>模块拒绝了请求 (异常应答)</source>
        <translation>The module refused the request (exception reply)</translation>
    </message>
    <message>
        <source>%1	%2	原值 %3	目标 %4	现值 %5</source>
        <translation>%1	%2	found %3	wanted %4	left %5</translation>
    </message>
    <message>
        <source>应写作 NAME=VALUE, NAME 为 offset1 offset2 type1 type2 address baud 之一: %1</source>
        <translation>Write NAME=VALUE, NAME one of offset1 offset2 type1 type2 address baud: %1</translation>
    </message>
    <message>
        <source>%1 的值无效: %2</source>
        <translation>Not a valid value for %1: %2</translation>
    </message>
    <message>
        <source>%1 写了两次</source>
        <translation>%1 given twice</translation>
    </message>
    <message>
        <source>write 需要 NAME=VALUE</source>
        <translation>write needs NAME=VALUE</translation>
    </message>
    <message>
        <source>--band, --hold, --limit 和 --tolerance 应为大于 0 的数</source>
        <translation>--band, --hold, --limit and --tolerance must be numbers above 0</translation>
    </message>
    <message>
        <source>trim	%1	%2	参考 %3	读数 %4	偏移 %5 -&gt; %6	误差 %7 -&gt; %8</source>
        <translation>trim	%1	%2	reference %3	reading %4	offset %5 -&gt; %6	error %7 -&gt; %8</translation>
    </message>
    <message>
        <source>结果	%1
</source>
        <translation>result	%1
</translation>
    </message>
    <message>
        <source>标签	%1
</source>
        <translation>tag	%1
</translation>
    </message>
    <message>
        <source>模块波特率	%1
</source>
        <translation>module rate	%1
</translation>
    </message>
    <message>
        <source>记录	%1
</source>
        <translation>record	%1
</translation>
    </message>
    <message>
        <source>--series 应为正整数</source>
        <translation>--series must be a positive whole number</translation>
    </message>
    <message>
        <source>--wait 只用于 --series</source>
        <translation>--wait is only for --series</translation>
    </message>
    <message>
        <source>--wait 应为大于 0 的秒数</source>
        <translation>--wait must be seconds above 0</translation>
    </message>
    <message>
        <source>等待下一台模块超时 (%1 s): 已调试 %2 台</source>
        <translation>Timed out waiting for the next module (%1 s): %2 module(s) done</translation>
    </message>
    <message>
        <source>watch 需要名称</source>
        <translation>watch needs names</translation>
    </message>
    <message>
        <source>--interval 应为正的毫秒数</source>
        <translation>--interval must be a positive number of ms</translation>
    </message>
    <message>
        <source>--count 应为正整数</source>
        <translation>--count must be a positive whole number</translation>
    </message>
    <message>
        <source>--until-settled 需要至少一个读数 (ch1, ch2, ntc)</source>
        <translation>--until-settled needs at least one reading (ch1, ch2, ntc)</translation>
    </message>
    <message>
        <source>CSV 文件无法打开: %1: %2</source>
        <translation>Cannot open the CSV file: %1: %2</translation>
    </message>
    <message>
        <source>应写作 ch1=REFERENCE 或 ch2=REFERENCE, 参考温度为 -200..850 ℃: %1</source>
        <translation>Write ch1=REFERENCE or ch2=REFERENCE, the reference -200..850 °C: %1</translation>
    </message>
</context>
</TS>
