<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Commissioning</name>
    <message>
        <source>未校准: 此通道的设置未成功</source>
        <translation>Not trimmed: this channel&apos;s settings failed</translation>
    </message>
    <message>
        <source>已中断, 未回读</source>
        <translation>Interrupted, not read back</translation>
    </message>
    <message>
        <source>回读无应答</source>
        <translation>No reply to the read-back</translation>
    </message>
    <message>
        <source>模块仍在 %1 bit/s</source>
        <translation>Module still at %1 bit/s</translation>
    </message>
    <message>
        <source>新旧波特率下均无应答</source>
        <translation>No reply at the new or the old baud rate</translation>
    </message>
</context>
<context>
    <name>DeviceAccess</name>
    <message>
        <source>请将用户加入 dialout 组后重新登录</source>
        <translation>Add the user to the dialout group, then log in again</translation>
    </message>
    <message>
        <source>用户已在 dialout 组中, 但本次登录尚未生效: 请注销后重新登录</source>
        <translation>The user is in the dialout group, but not yet in this login: log out and log in again</translation>
    </message>
    <message>
        <source>请联系系统管理员开放该设备的读写权限</source>
        <translation>Ask the system administrator for read and write access to the device</translation>
    </message>
    <message>
        <source>无权限打开串口 %1: %2</source>
        <translation>No permission to open port %1: %2</translation>
    </message>
    <message>
        <source>无权限打开串口 %1 (属主 %2, 属组 %3, 权限 %4): %5</source>
        <translation>No permission to open port %1 (owner %2, group %3, mode %4): %5</translation>
    </message>
    <message>
        <source>设备不存在</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>设备被占用</source>
        <translation>device busy</translation>
    </message>
    <message>
        <source>无访问权限</source>
        <translation>permission denied</translation>
    </message>
</context>
<context>
    <name>DeviceCommands</name>
    <message>
        <source>请输入有效的数值!</source>
        <translation>Enter a valid number!</translation>
    </message>
    <message>
        <source>偏移值超出范围!</source>
        <translation>Offset out of range!</translation>
    </message>
    <message>
        <source>站地址超出范围!</source>
        <translation>Address out of range!</translation>
    </message>
    <message>
        <source>请先选择<byte value="xd"/>
</source>
        <translation>Choose first<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>模块设为56000波特率后, 本软件既不能以此速率打开串口, 也不能查找到该模块。<byte value="xd"/>
确定要把模块的波特率设为56000吗?</source>
        <translation>At 56000 baud, this program can neither open the port at that rate nor find the module.<byte value="xd"/>
Set the module&apos;s baud rate to 56000?</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>MakerInfo</name>
    <message>
        <source>KX72-P调试软件</source>
        <translation>KX72-P Service Tool</translation>
    </message>
</context>
<context>
    <name>PortInfo</name>
    <message>
        <source>%1 不代表任何串口设备</source>
        <translation>%1 names no serial device</translation>
    </message>
    <message>
        <source>串口应写作 COMn 或设备路径 (如 /dev/ttyUSB0): %1</source>
        <translation>Give the port as COMn or a device path (e.g. /dev/ttyUSB0): %1</translation>
    </message>
</context>
<context>
    <name>Profile</name>
    <message>
        <source>%1 须为整数 (%2 到 %3), 不能为 %4</source>
        <translation>%1 must be a whole number (%2 to %3), not %4</translation>
    </message>
    <message>
        <source>%1 须在 %2 到 %3 之间, 不能为 %4</source>
        <translation>%1 must be from %2 to %3, not %4</translation>
    </message>
    <message>
        <source>baud 须为整数, 不能为 %1 (可用: %2)</source>
        <translation>baud must be a whole number, not %1 (available: %2)</translation>
    </message>
    <message>
        <source>baud 不能为 %1, 模块不能以此速率工作 (可用: %2)</source>
        <translation>baud cannot be %1, the module cannot work at this rate (available: %2)</translation>
    </message>
    <message>
        <source>baud 不能为 %1, 本工具以此速率既不能打开也不能找到模块 (可用: %2)</source>
        <translation>baud cannot be %1, this tool can neither open nor find the module at this rate (available: %2)</translation>
    </message>
    <message>
        <source>baud 不能为 %1 (可用: %2)</source>
        <translation>baud cannot be %1 (available: %2)</translation>
    </message>
    <message>
        <source>%1 须为 PT100 或 PT1000, 不能为 %2</source>
        <translation>%1 must be PT100 or PT1000, not %2</translation>
    </message>
    <message>
        <source>%1 须为数字 (摄氏度, %2 到 %3), 不能为 %4</source>
        <translation>%1 must be a number (°C, %2 to %3), not %4</translation>
    </message>
    <message>
        <source>%1 须在 %2 到 %3 之间 (摄氏度, 取到 0.1), 不能为 %4</source>
        <translation>%1 must be from %2 to %3 (°C, rounded to 0.1), not %4</translation>
    </message>
    <message>
        <source>%1 须在 %2 到 %3 之间 (摄氏度, 取到 0.1), 不能为 %4 (取到 0.1 为 %5)</source>
        <translation>%1 must be from %2 to %3 (°C, rounded to 0.1), not %4 (rounded: %5)</translation>
    </message>
    <message>
        <source>tolerance 须为数字 (摄氏度, 大于 0 且不超过 12.8), 不能为 %1</source>
        <translation>tolerance must be a number (°C, above 0 and at most 12.8), not %1</translation>
    </message>
    <message>
        <source>tolerance 须大于 0 且不超过 12.8 (摄氏度), 不能为 %1</source>
        <translation>tolerance must be above 0 and at most 12.8 (°C), not %1</translation>
    </message>
    <message>
        <source>%1 须为数字 (摄氏度, -200 到 850), 不能为 %2</source>
        <translation>%1 must be a number (°C, -200 to 850), not %2</translation>
    </message>
    <message>
        <source>%1 须在 -200 到 850 之间 (摄氏度), 不能为 %2</source>
        <translation>%1 must be from -200 to 850 (°C), not %2</translation>
    </message>
    <message>
        <source>第 %1 行: %2</source>
        <translation>Line %1: %2</translation>
    </message>
    <message>
        <source>不是有效的 UTF-8 文本</source>
        <translation>not valid UTF-8 text</translation>
    </message>
    <message>
        <source>含有字节顺序标记 (BOM, U+FEFF), 它只能在文件开头</source>
        <translation>contains a byte order mark (BOM, U+FEFF), allowed only at the start of the file</translation>
    </message>
    <message>
        <source>未知的节 [%1] (只能有一个 [profile] 节)</source>
        <translation>unknown section [%1] (there can only be one [profile] section)</translation>
    </message>
    <message>
        <source>[profile] 重复 (第 %1 行已有, 只能有一个 [profile] 节)</source>
        <translation>[profile] again (already on line %1; there can only be one [profile] section)</translation>
    </message>
    <message>
        <source>无法识别 &quot;%1&quot; (应为 键 = 值、[profile]、注释或空行)</source>
        <translation>cannot read &quot;%1&quot; (expected key = value, [profile], a comment or an empty line)</translation>
    </message>
    <message>
        <source>未知的键 &quot;%1&quot; (键须为小写: %2)</source>
        <translation>unknown key &quot;%1&quot; (keys are lower case: %2)</translation>
    </message>
    <message>
        <source>未知的键 &quot;%1&quot; (可用: %2)</source>
        <translation>unknown key &quot;%1&quot; (available: %2)</translation>
    </message>
    <message>
        <source>%1 写在 [profile] 之前 (键须在 [profile] 节内)</source>
        <translation>%1 comes before [profile] (keys belong in the [profile] section)</translation>
    </message>
    <message>
        <source>%1 重复 (第 %2 行已给出)</source>
        <translation>%1 given twice (already on line %2)</translation>
    </message>
    <message>
        <source>%1 缺少值</source>
        <translation>%1 has no value</translation>
    </message>
    <message>
        <source>无法读取配置文件 %1: %2</source>
        <translation>Cannot read profile %1: %2</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>no such file</translation>
    </message>
    <message>
        <source>这是一个文件夹</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>无读取权限</source>
        <translation>no read permission</translation>
    </message>
    <message>
        <source>文件过大 (超过 %1 字节)</source>
        <translation>file too large (over %1 bytes)</translation>
    </message>
</context>
<context>
    <name>Record</name>
    <message>
        <source>%1 是文件, 不是文件夹</source>
        <translation>%1 is a file, not a folder</translation>
    </message>
    <message>
        <source>%1 无写入权限</source>
        <translation>%1: no write permission</translation>
    </message>
    <message>
        <source>无法创建</source>
        <translation>cannot be created</translation>
    </message>
    <message>
        <source>记录未保存: 无法创建文件夹 %1: %2</source>
        <translation>Record not saved: cannot create folder %1: %2</translation>
    </message>
    <message>
        <source>记录未保存: 无法打开记录文件 %1: %2</source>
        <translation>Record not saved: cannot open record file %1: %2</translation>
    </message>
    <message>
        <source>这是一个文件夹</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>记录未保存: 无法创建 %1: %2</source>
        <translation>Record not saved: cannot create %1: %2</translation>
    </message>
    <message>
        <source>记录未保存: 无法写入 %1: %2</source>
        <translation>Record not saved: cannot write %1: %2</translation>
    </message>
</context>
<context>
    <name>ReplyCheck</name>
    <message>
        <source>非法功能</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>从站设备故障</source>
        <translation>slave device failure</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>acknowledge</translation>
    </message>
    <message>
        <source>从站设备忙</source>
        <translation>slave device busy</translation>
    </message>
    <message>
        <source>存储奇偶性差错</source>
        <translation>memory parity error</translation>
    </message>
    <message>
        <source>网关路径不可用</source>
        <translation>gateway path unavailable</translation>
    </message>
    <message>
        <source>网关目标设备无响应</source>
        <translation>no reply from the gateway&apos;s target device</translation>
    </message>
    <message>
        <source>未知异常</source>
        <translation>unknown exception</translation>
    </message>
    <message>
        <source>异常应答: 功能码 %1, 异常码 %2 (%3)</source>
        <translation>Exception reply: function %1, exception code %2 (%3)</translation>
    </message>
    <message>
        <source>回波: </source>
        <translation>Echo: </translation>
    </message>
    <message>
        <source>拒收(CRC错误): </source>
        <translation>Refused (bad CRC): </translation>
    </message>
    <message>
        <source>拒收(长度不符): </source>
        <translation>Refused (wrong length): </translation>
    </message>
    <message>
        <source>拒收(非本次应答): </source>
        <translation>Refused (not this request&apos;s reply): </translation>
    </message>
    <message>
        <source>接收: </source>
        <translation>Received: </translation>
    </message>
    <message>
        <source>%1 ... (共 %2 字节)</source>
        <translation>%1 ... (%2 bytes in all)</translation>
    </message>
</context>
<context>
    <name>Trim</name>
    <message>
        <source>新偏移值 %1 超出 -12.8..12.7</source>
        <translation>New offset %1 outside -12.8..12.7</translation>
    </message>
    <message>
        <source>新偏移值已写入</source>
        <translation>New offset written</translation>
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
</TS>
