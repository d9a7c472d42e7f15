<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Calibration</name>
    <message>
        <source>TUR %1 &lt; 4: 参考仪器的不确定度相对于公差过大, 判定的可信度不足</source>
        <translation>TUR %1 &lt; 4: the reference instrument&apos;s uncertainty is large against the tolerance; the verdict is weakly founded</translation>
    </message>
</context>
<context>
    <name>Check</name>
    <message>
        <source>传感器故障</source>
        <translation>Sensor fault</translation>
    </message>
    <message>
        <source>模块无应答</source>
        <translation>No reply from module</translation>
    </message>
    <message>
        <source>已中断</source>
        <translation>Interrupted</translation>
    </message>
    <message>
        <source>读数稳定在 %1 ℃, 与标称值 %2 ℃ 相差超过 %3 ℃, %4 s 内未到达标称值</source>
        <translation>Reading settled at %1 ℃, more than %3 ℃ from the nominal %2 ℃; the nominal was not reached within %4 s</translation>
    </message>
    <message>
        <source>读数在 %1 s 内未稳定</source>
        <translation>Reading did not settle within %1 s</translation>
    </message>
    <message>
        <source>量程误差: 偏移无法修正, 模块或传感器需检修</source>
        <translation>Span error: an offset cannot correct it; the module or the sensor needs repair</translation>
    </message>
    <message>
        <source>误差加参考仪器的不确定度超出允差: 有条件, 不算通过</source>
        <translation>Error plus the reference&apos;s uncertainty exceeds the tolerance: conditional, not a pass</translation>
    </message>
</context>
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
    <message>
        <source>%1 的原始误差未测得: %2</source>
        <translation>%1: error as found not measured: %2</translation>
    </message>
    <message>
        <source>传感器故障</source>
        <translation>Sensor fault</translation>
    </message>
    <message>
        <source>模块无应答</source>
        <translation>No reply from module</translation>
    </message>
    <message>
        <source>读数未稳定</source>
        <translation>Reading not settled</translation>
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
    <name>Instruments</name>
    <message>
        <source>无法读取参考仪器文件 %1: %2</source>
        <translation>Cannot read the reference instruments file %1: %2</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>第 %1 行: 节名应写作 [编号]</source>
        <translation>Line %1: a section is written [id]</translation>
    </message>
    <message>
        <source>第 %1 行: 参考仪器编号 %2 无效 (只可用字母、数字、-、_ 和 .)</source>
        <translation>Line %1: invalid instrument id %2 (letters, digits, -, _ and . only)</translation>
    </message>
    <message>
        <source>第 %1 行: 参考仪器 %2 已在前面出现</source>
        <translation>Line %1: instrument %2 appears earlier</translation>
    </message>
    <message>
        <source>第 %1 行: 应写作 键 = 值</source>
        <translation>Line %1: expected key = value</translation>
    </message>
    <message>
        <source>第 %1 行: 键不在任何参考仪器的节内</source>
        <translation>Line %1: key outside any instrument&apos;s section</translation>
    </message>
    <message>
        <source>第 %1 行: uncertainty 应为 ℃ 的非负数: %2</source>
        <translation>Line %1: uncertainty must be a non-negative number in °C: %2</translation>
    </message>
    <message>
        <source>第 %1 行: valid_until 应写作 YYYY-MM-DD: %2</source>
        <translation>Line %1: valid_until must be written YYYY-MM-DD: %2</translation>
    </message>
    <message>
        <source>第 %1 行: 未知的键 %2 (可用: %3)</source>
        <translation>Line %1: unknown key %2 (known: %3)</translation>
    </message>
    <message>
        <source>参考仪器编号 %1 无效 (只可用字母、数字、-、_ 和 .)</source>
        <translation>Invalid instrument id %1 (letters, digits, -, _ and . only)</translation>
    </message>
    <message>
        <source>无法保存参考仪器文件 %1: %2</source>
        <translation>Cannot save the reference instruments file %1: %2</translation>
    </message>
    <message>
        <source>须指定有效的参考仪器 (设置 Config/RequireInstrument=true): 未指定参考仪器</source>
        <translation>A valid reference instrument is required (Config/RequireInstrument=true): none named</translation>
    </message>
    <message>
        <source>未知的参考仪器 %1 (参考仪器文件 %2)</source>
        <translation>Unknown reference instrument %1 (reference instruments file %2)</translation>
    </message>
    <message>
        <source>参考仪器 %1 已过期: 有效期至 %2</source>
        <translation>Reference instrument %1 has expired: valid until %2</translation>
    </message>
    <message>
        <source>参考仪器 %1 没有有效期 (valid_until)</source>
        <translation>Reference instrument %1 has no valid_until date</translation>
    </message>
</context>
<context>
    <name>Items</name>
    <message>
        <source>; 可设为 %1</source>
        <translation>; can be set to %1</translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>模块的站地址</source>
        <translation>The module&apos;s station address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>模块的波特率, bit/s</source>
        <translation>The module&apos;s baud rate, bit/s</translation>
    </message>
    <message>
        <source>通道1传感器</source>
        <translation>CH1 sensor</translation>
    </message>
    <message>
        <source>通道1的传感器类型</source>
        <translation>CH1 sensor type</translation>
    </message>
    <message>
        <source>通道2传感器</source>
        <translation>CH2 sensor</translation>
    </message>
    <message>
        <source>通道2的传感器类型</source>
        <translation>CH2 sensor type</translation>
    </message>
    <message>
        <source>通道1偏移</source>
        <translation>CH1 offset</translation>
    </message>
    <message>
        <source>通道1的偏移值, ℃</source>
        <translation>CH1 offset, ℃</translation>
    </message>
    <message>
        <source>通道2偏移</source>
        <translation>CH2 offset</translation>
    </message>
    <message>
        <source>通道2的偏移值, ℃</source>
        <translation>CH2 offset, ℃</translation>
    </message>
    <message>
        <source>通道1温度</source>
        <translation>CH1 temperature</translation>
    </message>
    <message>
        <source>通道1的温度读数, ℃</source>
        <translation>CH1 temperature reading, ℃</translation>
    </message>
    <message>
        <source>通道2温度</source>
        <translation>CH2 temperature</translation>
    </message>
    <message>
        <source>通道2的温度读数, ℃</source>
        <translation>CH2 temperature reading, ℃</translation>
    </message>
    <message>
        <source>模块温度</source>
        <translation>Module temperature</translation>
    </message>
    <message>
        <source>模块自身的温度读数, ℃</source>
        <translation>The module&apos;s own temperature reading, ℃</translation>
    </message>
</context>
<context>
    <name>MainLayout</name>
    <message>
        <source>设置范围为(-12.8~12.7)</source>
        <translation>Range: -12.8 to 12.7</translation>
    </message>
    <message>
        <source>不支持43000</source>
        <translation>43000 is not supported</translation>
    </message>
    <message>
        <source>请选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>KX72-P调试软件</source>
        <translation>KX72-P Service Tool</translation>
    </message>
    <message>
        <source>通迅口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>实时温度(℃)</source>
        <translation>Temperature (℃)</translation>
    </message>
    <message>
        <source>偏移值设置</source>
        <translation>Offsets</translation>
    </message>
    <message>
        <source>传感器类型设置</source>
        <translation>Sensor types</translation>
    </message>
    <message>
        <source>站地址设置</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>模块温度</source>
        <translation>Module temperature</translation>
    </message>
    <message>
        <source>本软件不支持43000波特率<byte value="xd"/>
自动查找功能只能接一个设备<byte value="xd"/>
</source>
        <translation>This program does not support 43000 baud<byte value="xd"/>
Search works with one device on the line only<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>请先关闭串口</source>
        <translation>Close the port first</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>读取所有</source>
        <translation>Read all</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>设置所有</source>
        <translation>Set all</translation>
    </message>
    <message>
        <source>读取CH1</source>
        <translation>Get CH1</translation>
    </message>
    <message>
        <source>读取CH2</source>
        <translation>Get CH2</translation>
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
    <name>OpenFolder</name>
    <message>
        <source>无法打开文件夹 %1: %2</source>
        <translation>Cannot open the folder %1: %2</translation>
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
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>instrument 须为参考仪器编号 (只可用字母、数字、-、_ 和 .), 不能为 %1</source>
        <translation>instrument must be a reference instrument id (letters, digits, -, _ and . only), not %1</translation>
    </message>
    <message>
        <source>decision_rule 须为 simple 或 guarded, 不能为 %1</source>
        <translation>decision_rule must be simple or guarded, not %1</translation>
    </message>
    <message>
        <source>as_found_check 须为 true 或 false (也可写 1/0、yes/no), 不能为 %1</source>
        <translation>as_found_check must be true or false (or 1/0, yes/no), not %1</translation>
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
    <message>
        <source>%1; 整份记录已另存到 %2</source>
        <translation>%1; the whole record was saved to %2</translation>
    </message>
    <message>
        <source>%1; 也无法另存到 %2, 记录内容如下:
%3</source>
        <translation>%1; it could not be saved to %2 either; the record:
%3</translation>
    </message>
    <message>
        <source>无法创建记录文件夹 %1: %2</source>
        <translation>Cannot create the records folder %1: %2</translation>
    </message>
    <message>
        <source>无法打开记录文件 %1: %2</source>
        <translation>Cannot open the record file %1: %2</translation>
    </message>
    <message>
        <source>无法在记录文件夹 %1 中写入文件: %2</source>
        <translation>Cannot write a file in the records folder %1: %2</translation>
    </message>
    <message>
        <source>无法在记录文件夹 %1 中删除文件: %2</source>
        <translation>Cannot remove a file in the records folder %1: %2</translation>
    </message>
    <message>
        <source>无参考仪器</source>
        <translation>No reference instrument</translation>
    </message>
    <message>
        <source>记录文件 %1 的表头为旧版, 保持不变: 新增的列 (%2) 未写入, 完整记录见 JSON 文件</source>
        <translation>Record file %1 has an older header and keeps it: the new columns (%2) are not written; the JSON file holds the whole record</translation>
    </message>
    <message>
        <source>记录未保存: %1</source>
        <translation>Record not saved: %1</translation>
    </message>
    <message>
        <source>无法写入记录链 %1: %2</source>
        <translation>Cannot write the record chain %1: %2</translation>
    </message>
</context>
<context>
    <name>RecordChain</name>
    <message>
        <source>完好</source>
        <translation>intact</translation>
    </message>
    <message>
        <source>已更改</source>
        <translation>changed</translation>
    </message>
    <message>
        <source>已删除</source>
        <translation>removed</translation>
    </message>
    <message>
        <source>事后插入</source>
        <translation>inserted</translation>
    </message>
    <message>
        <source>由未保存记录恢复</source>
        <translation>recovered unsaved</translation>
    </message>
    <message>
        <source>未校验 (旧记录)</source>
        <translation>unchecked (old record)</translation>
    </message>
    <message>
        <source>记录文件夹 %1 不存在</source>
        <translation>Records folder %1 does not exist</translation>
    </message>
    <message>
        <source>无法读取 %1: %2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>另一个程序一直占用</source>
        <translation>another program keeps it</translation>
    </message>
    <message>
        <source>无法创建锁文件</source>
        <translation>cannot create the lock file</translation>
    </message>
    <message>
        <source>无法锁定记录链 %1: %2</source>
        <translation>cannot lock the record chain %1: %2</translation>
    </message>
    <message>
        <source>无法写入 %1: %2</source>
        <translation>cannot write %1: %2</translation>
    </message>
</context>
<context>
    <name>RecordIndex</name>
    <message>
        <source>无法读取记录文件夹 %1: %2</source>
        <translation>Cannot read the records folder %1: %2</translation>
    </message>
    <message>
        <source>无法使用记录索引: 缺少 Qt 的 SQLite 驱动</source>
        <translation>Cannot use the records index: Qt&apos;s SQLite driver is missing</translation>
    </message>
    <message>
        <source>记录索引 %1 无法更新: %2</source>
        <translation>Records index %1 cannot be updated: %2</translation>
    </message>
    <message>
        <source>记录索引 %1 无法读取: %2</source>
        <translation>Records index %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>记录索引 %1 无法建立: %2</source>
        <translation>Records index %1 cannot be made: %2</translation>
    </message>
</context>
<context>
    <name>RecordPdf</name>
    <message>
        <source>保存 PDF</source>
        <translation>Save PDF</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf);;所有文件 (*)</source>
        <translation>PDF files (*.pdf);;All files (*)</translation>
    </message>
</context>
<context>
    <name>RecordReport</name>
    <message>
        <source>站地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>故障</source>
        <translation>Fault</translation>
    </message>
    <message>
        <source>无需更改</source>
        <translation>Unchanged</translation>
    </message>
    <message>
        <source>已写入</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>已写入并核实</source>
        <translation>Verified</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No reply</translation>
    </message>
    <message>
        <source>异常应答</source>
        <translation>Exception reply</translation>
    </message>
    <message>
        <source>读回不符</source>
        <translation>Read back differs</translation>
    </message>
    <message>
        <source>因前项失败跳过</source>
        <translation>Skipped after a failure</translation>
    </message>
    <message>
        <source>超出范围</source>
        <translation>Out of range</translation>
    </message>
    <message>
        <source>通过</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>未通过</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>读数未稳定</source>
        <translation>Not stable</translation>
    </message>
    <message>
        <source>传感器故障</source>
        <translation>Sensor fault</translation>
    </message>
    <message>
        <source>偏移超出范围</source>
        <translation>Offset out of range</translation>
    </message>
    <message>
        <source>写入失败</source>
        <translation>Write failed</translation>
    </message>
    <message>
        <source>已中断</source>
        <translation>Interrupted</translation>
    </message>
    <message>
        <source>调试前后 (as found / as left)</source>
        <translation>As found / as left</translation>
    </message>
    <message>
        <source>项目</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>代码</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>调试前</source>
        <translation>As found</translation>
    </message>
    <message>
        <source>调试后</source>
        <translation>As left</translation>
    </message>
    <message>
        <source>变化</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>已更改</source>
        <translation>Changed</translation>
    </message>
    <message>
        <source>设置结果</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>目标值</source>
        <translation>Wanted</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>配置文件未要求任何设置</source>
        <translation>The profile asks for no setting</translation>
    </message>
    <message>
        <source>未写入任何设置</source>
        <translation>No setting written</translation>
    </message>
    <message>
        <source>偏移校准</source>
        <translation>Offset trims</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>参考值</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>读数</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>原偏移</source>
        <translation>Old offset</translation>
    </message>
    <message>
        <source>新偏移</source>
        <translation>New offset</translation>
    </message>
    <message>
        <source>校准前误差</source>
        <translation>Err. before</translation>
    </message>
    <message>
        <source>校准后误差</source>
        <translation>Err. after</translation>
    </message>
    <message>
        <source>未做偏移校准</source>
        <translation>No offset trim</translation>
    </message>
    <message>
        <source>, 新偏移已写入</source>
        <translation>, new offset written</translation>
    </message>
    <message>
        <source>KX72-P 模块调试记录</source>
        <translation>KX72-P module record</translation>
    </message>
    <message>
        <source>双通道热电阻温度变送器 · Modbus-RTU</source>
        <translation>Two-channel RTD temperature transmitter · Modbus-RTU</translation>
    </message>
    <message>
        <source>位号</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Date, time</translation>
    </message>
    <message>
        <source>现波特率</source>
        <translation>Rate now</translation>
    </message>
    <message>
        <source>无 (直接写入)</source>
        <translation>None (direct writes)</translation>
    </message>
    <message>
        <source>记录文件: %1</source>
        <translation>Record file: %1</translation>
    </message>
    <message>
        <source>KX72-P 调试软件 %1</source>
        <translation>KX72-P service tool %1</translation>
    </message>
    <message>
        <source>KX72-P 调试软件</source>
        <translation>KX72-P service tool</translation>
    </message>
    <message>
        <source>配置文件</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>…… 另有 %1 项未列出, 详见记录文件</source>
        <translation>… %1 more not listed, see the record file</translation>
    </message>
    <message>
        <source>PDF 未保存: %1</source>
        <translation>PDF not saved: %1</translation>
    </message>
    <message>
        <source>无法生成页面</source>
        <translation>Cannot make the page</translation>
    </message>
    <message>
        <source>无法创建 %1: %2</source>
        <translation>Cannot create %1: %2</translation>
    </message>
    <message>
        <source>无法写入 %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>无效</source>
        <translation>Invalid</translation>
    </message>
    <message>
        <source>无法读取记录文件 %1: %2</source>
        <translation>Cannot read record file %1: %2</translation>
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
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>文件过大 (超过 %1 字节)</source>
        <translation>file too large (over %1 bytes)</translation>
    </message>
    <message>
        <source>%1 不是 JSON 文件: %2 (第 %3 字节)</source>
        <translation>%1 is no JSON file: %2 (at byte %3)</translation>
    </message>
    <message>
        <source>%1 不是调试记录: %2</source>
        <translation>%1 is no record: %2</translation>
    </message>
    <message>
        <source>不是一个 JSON 对象</source>
        <translation>not a JSON object</translation>
    </message>
    <message>
        <source>没有记录的键 (如 time、as_found、result)</source>
        <translation>none of a record&apos;s keys (such as time, as_found, result)</translation>
    </message>
    <message>
        <source>%1 是记录文件本身</source>
        <translation>%1 is the record file itself</translation>
    </message>
    <message>
        <source>量程误差: 偏移无法修正, 模块或传感器需检修</source>
        <translation>Span error: no offset corrects it, the module or the sensor needs service</translation>
    </message>
    <message>
        <source>保护带判定 (guarded)</source>
        <translation>Guard band (guarded)</translation>
    </message>
    <message>
        <source>简单判定 (simple)</source>
        <translation>Simple acceptance (simple)</translation>
    </message>
    <message>
        <source>写入设置</source>
        <translation>Settings written</translation>
    </message>
    <message>
        <source>多点校验</source>
        <translation>Multi-point check</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>Pass</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>待定</source>
        <translation>Conditional</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source> (各点误差相差 %1 °C, 允差 ±%2 °C)</source>
        <translation> (the points&apos; errors differ by %1 °C, tolerance ±%2 °C)</translation>
    </message>
    <message>
        <source>量程误差: —</source>
        <translation>Span error: —</translation>
    </message>
    <message>
        <source>量程误差: 无</source>
        <translation>Span error: none</translation>
    </message>
    <message>
        <source>多点校验: %1</source>
        <translation>Multi-point check: %1</translation>
    </message>
    <message>
        <source>标称值</source>
        <translation>Nominal</translation>
    </message>
    <message>
        <source>误差</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>没有校验点</source>
        <translation>No check point</translation>
    </message>
    <message>
        <source>参考仪器</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>证书编号</source>
        <translation>Certificate</translation>
    </message>
    <message>
        <source>不确定度</source>
        <translation>Uncertainty</translation>
    </message>
    <message>
        <source>U = %1 °C (k = 2)</source>
        <translation>U = %1 °C (k = 2)</translation>
    </message>
    <message>
        <source>有效期至</source>
        <translation>Valid until</translation>
    </message>
    <message>
        <source>无参考仪器</source>
        <translation>No reference instrument</translation>
    </message>
    <message>
        <source>允差</source>
        <translation>Tolerance</translation>
    </message>
    <message>
        <source>判定规则</source>
        <translation>Decision rule</translation>
    </message>
    <message>
        <source>%1 (低于 %2)</source>
        <translation>%1 (below %2)</translation>
    </message>
    <message>
        <source>稳定判据</source>
        <translation>Settling</translation>
    </message>
    <message>
        <source>带宽 ±%1 °C, 保持 %2 s</source>
        <translation>band ±%1 °C, held %2 s</translation>
    </message>
    <message>
        <source>调试前误差</source>
        <translation>As-found error</translation>
    </message>
    <message>
        <source>警告: %1</source>
        <translation>Warning: %1</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial no.</translation>
    </message>
    <message>
        <source>记录类型</source>
        <translation>Record type</translation>
    </message>
    <message>
        <source>前次校准</source>
        <translation>After trim</translation>
    </message>
    <message>
        <source>参考仪器与判定</source>
        <translation>Reference instrument and verdict</translation>
    </message>
    <message>
        <source>…… 另有 %1 条警告, 详见记录文件</source>
        <translation>… %1 more warnings, see the record file</translation>
    </message>
    <message>
        <source>校准人 / 日期</source>
        <translation>Calibrated by / date</translation>
    </message>
    <message>
        <source>审核人 / 日期</source>
        <translation>Reviewed by / date</translation>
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
    <name>SerialLine</name>
    <message>
        <source>不支持该波特率</source>
        <translation>rate not supported</translation>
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
    <message>
        <source>偏移值无需更改</source>
        <translation>Offset needs no change</translation>
    </message>
</context>
<context>
    <name>UserGuide</name>
    <message>
        <source>使用说明</source>
        <translation>User guide</translation>
    </message>
</context>
<context>
    <name>kx72::InstrumentsDialog</name>
    <message>
        <source>参考仪器</source>
        <translation>Reference instruments</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>Id</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>证书编号</source>
        <translation>Certificate</translation>
    </message>
    <message>
        <source>U (±℃, k=2)</source>
        <translation>U (±℃, k=2)</translation>
    </message>
    <message>
        <source>有效期至</source>
        <translation>Valid until</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>重新读取</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>文件: %1</source>
        <translation>File: %1</translation>
    </message>
    <message>
        <source>还没有参考仪器: 按 &quot;添加&quot; 登记一台</source>
        <translation>No reference instruments yet: press &quot;Add&quot; to register one</translation>
    </message>
    <message>
        <source>%1 台参考仪器</source>
        <translation>%1 reference instruments</translation>
    </message>
    <message>
        <source>有未保存的修改, 重新读取会丢失它们。仍要重新读取?</source>
        <translation>There are unsaved changes; reloading loses them. Reload anyway?</translation>
    </message>
    <message>
        <source>(无有效期)</source>
        <translation>(no valid-until date)</translation>
    </message>
    <message>
        <source>%1 (已过期)</source>
        <translation>%1 (expired)</translation>
    </message>
    <message>
        <source>没有有效期: 不能用于校准或核查</source>
        <translation>No valid-until date: cannot be used for a trim or a check</translation>
    </message>
    <message>
        <source>已过期: 有效期至 %1</source>
        <translation>Expired: valid until %1</translation>
    </message>
    <message>
        <source>有未保存的修改</source>
        <translation>Unsaved changes</translation>
    </message>
    <message>
        <source>第 %1 行: 请填写编号</source>
        <translation>Row %1: enter an id</translation>
    </message>
    <message>
        <source>第 %1 行: 编号 &quot;%2&quot; 无效 (只可用字母、数字、-、_ 和 .)</source>
        <translation>Row %1: invalid id &quot;%2&quot; (letters, digits, -, _ and . only)</translation>
    </message>
    <message>
        <source>编号 %1 出现了两次: 第 %2 行和第 %3 行</source>
        <translation>Id %1 appears twice: rows %2 and %3</translation>
    </message>
    <message>
        <source>第 %1 行 (%2): 不确定度 U 应为 0..1000 ℃ 的数</source>
        <translation>Row %1 (%2): the uncertainty U must be a number 0..1000 ℃</translation>
    </message>
    <message>
        <source>第 %1 行 (%2): 请填写有效期</source>
        <translation>Row %1 (%2): enter the valid-until date</translation>
    </message>
    <message>
        <source>未保存: %1</source>
        <translation>Not saved: %1</translation>
    </message>
    <message>
        <source>参考仪器文件 %1 中有 %2 处无法读取 (见列表)。保存将重写整个文件, 这些行将丢失。仍要保存?</source>
        <translation>The reference instruments file %1 has %2 unreadable lines (see the list). Saving rewrites the whole file and these lines are lost. Save anyway?</translation>
    </message>
    <message>
        <source>未保存: 无法读取的行保留在文件中</source>
        <translation>Not saved: the unreadable lines stay in the file</translation>
    </message>
    <message>
        <source>已保存 %1 台参考仪器: %2</source>
        <translation>Saved %1 reference instruments: %2</translation>
    </message>
    <message>
        <source>文件中有 %1 处无法读取, 保存时这些行将丢失:</source>
        <translation>The file has %1 unreadable lines; saving loses them:</translation>
    </message>
    <message>
        <source>有未保存的修改, 关闭会丢失它们。仍要关闭?</source>
        <translation>There are unsaved changes; closing loses them. Close anyway?</translation>
    </message>
</context>
<context>
    <name>kx72::LiveReadingsWindow</name>
    <message>
        <source>模块温度</source>
        <translation>Module temperature</translation>
    </message>
    <message>
        <source>已中断: 主窗口收回串口</source>
        <translation>Interrupted: the main window took the port back</translation>
    </message>
    <message>
        <source>间隔</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>趋势</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source> 分钟</source>
        <translation> min</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>记录到文件</source>
        <translation>Log to file</translation>
    </message>
    <message>
        <source>默认存于记录文件夹</source>
        <translation>Default: in the records folder</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>记录文件无法打开</source>
        <translation>Cannot open the log file</translation>
    </message>
    <message>
        <source>未开始: 串口不可用</source>
        <translation>Not started: port not available</translation>
    </message>
    <message>
        <source>间隔 %1 ms 过短: %2 bit/s 下最短 %3 ms, 已改为 %3 ms。</source>
        <translation>Interval %1 ms too short: shortest at %2 bit/s is %3 ms, changed to %3 ms. </translation>
    </message>
    <message>
        <source>采样中: %1 bit/s, 间隔 %2 ms</source>
        <translation>Sampling: %1 bit/s, interval %2 ms</translation>
    </message>
    <message>
        <source>, 记录到 </source>
        <translation>, logging to </translation>
    </message>
    <message>
        <source>已停止: %1 个样本</source>
        <translation>Stopped: %1 sample(s)</translation>
    </message>
    <message>
        <source>已中断: 串口已收回</source>
        <translation>Interrupted: port taken back</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No reply</translation>
    </message>
    <message>
        <source>稳定</source>
        <translation>Stable</translation>
    </message>
    <message>
        <source>未稳定</source>
        <translation>Not stable</translation>
    </message>
    <message>
        <source>最小 </source>
        <translation>Min </translation>
    </message>
    <message>
        <source>最大 </source>
        <translation>Max </translation>
    </message>
    <message>
        <source>平均 </source>
        <translation>Mean </translation>
    </message>
    <message>
        <source>记录文件无法打开: %1: %2</source>
        <translation>Cannot open the log file: %1: %2</translation>
    </message>
    <message>
        <source>实时数据</source>
        <translation>Live readings</translation>
    </message>
    <message>
        <source>异常应答</source>
        <translation>Exception reply</translation>
    </message>
    <message>
        <source>记录文件写入失败: %1: %2</source>
        <translation>Cannot write the log %1: %2</translation>
    </message>
    <message>
        <source>故障 (传感器)</source>
        <translation>Sensor fault</translation>
    </message>
</context>
<context>
    <name>kx72::QtHost</name>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>没有打开文件夹的程序 (xdg-open, 来自 xdg-utils)</source>
        <translation>No program opens folders (xdg-open, from xdg-utils)</translation>
    </message>
    <message>
        <source>打开文件夹的程序 xdg-open 以状态 %1 结束</source>
        <translation>The folder opener xdg-open ended with status %1</translation>
    </message>
</context>
<context>
    <name>kx72::RecordHistoryPlot</name>
    <message>
        <source>未选择记录</source>
        <translation>No record chosen</translation>
    </message>
    <message>
        <source>该模块的记录没有调试前误差</source>
        <translation>No error as found in this module&apos;s records</translation>
    </message>
    <message>
        <source>允差</source>
        <translation>Tolerance</translation>
    </message>
    <message>
        <source>模块: —</source>
        <translation>Module: —</translation>
    </message>
    <message>
        <source>模块: %1</source>
        <translation>Module: %1</translation>
    </message>
</context>
<context>
    <name>kx72::RecordsDialog</name>
    <message>
        <source>调试记录</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>标签</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial no.</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>漂移</source>
        <translation>Drift</translation>
    </message>
    <message>
        <source>记录文件</source>
        <translation>Record file</translation>
    </message>
    <message>
        <source>通过</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>未通过</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>调试前误差比该模块上一条记录的大了其允差的一半以上</source>
        <translation>The error as found grew by more than half the tolerance since the module&apos;s record before</translation>
    </message>
    <message>
        <source>筛选:</source>
        <translation>Filter:</translation>
    </message>
    <message>
        <source>标签或序列号</source>
        <translation>Tag or serial no.</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>打开 PDF</source>
        <translation>Open PDF</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>记录文件夹: %1</source>
        <translation>Records folder: %1</translation>
    </message>
    <message>
        <source>(%1 之前的记录)</source>
        <translation>(the record before %1)</translation>
    </message>
    <message>
        <source>记录无法读取: %1</source>
        <translation>The records cannot be read: %1</translation>
    </message>
    <message>
        <source>记录文件夹中还没有记录</source>
        <translation>No records in the records folder yet</translation>
    </message>
    <message>
        <source>共 %1 条记录</source>
        <translation>%1 records</translation>
    </message>
    <message>
        <source>, 显示 %1 条</source>
        <translation>, %1 shown</translation>
    </message>
    <message>
        <source>; %1 条记录被更改、删除或事后放入 (红色)</source>
        <translation>; %1 records changed, removed or put in afterwards (red)</translation>
    </message>
    <message>
        <source>记录 %1 已不在记录文件夹中</source>
        <translation>The record %1 is no longer in the records folder</translation>
    </message>
    <message>
        <source>无法生成 PDF %1: %2</source>
        <translation>Cannot make the PDF %1: %2</translation>
    </message>
    <message>
        <source>无法打开 %1: %2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
</context>
<context>
    <name>kx72::SeriesDialog</name>
    <message>
        <source>批量调试</source>
        <translation>Series</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>%1 (不变)</source>
        <translation>%1 (unchanged)</translation>
    </message>
    <message>
        <source>不变</source>
        <translation>Unchanged</translation>
    </message>
    <message>
        <source>已写入</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>已校验</source>
        <translation>Verified</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>通过</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>未通过: %1</source>
        <translation>Failed: %1</translation>
    </message>
    <message>
        <source>, 误差 %1</source>
        <translation>, error %1</translation>
    </message>
    <message>
        <source>打开配置</source>
        <translation>Open profile</translation>
    </message>
    <message>
        <source>配置文件 (*.ini);;所有文件 (*)</source>
        <translation>Profiles (*.ini);;All files (*)</translation>
    </message>
    <message>
        <source>另存配置</source>
        <translation>Save profile as</translation>
    </message>
    <message>
        <source>配置</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>未保存的配置</source>
        <translation>Profile not saved</translation>
    </message>
    <message>
        <source>打开…</source>
        <translation>Open…</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>Save as…</translation>
    </message>
    <message>
        <source>本批</source>
        <translation>This series</translation>
    </message>
    <message>
        <source>{n}: 序号, {address}: 地址</source>
        <translation>{n}: number, {address}: address</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>标签模板</source>
        <translation>Tag template</translation>
    </message>
    <message>
        <source>当前模块</source>
        <translation>Module in work</translation>
    </message>
    <message>
        <source>请接上模块, 按 &quot;下一台&quot;</source>
        <translation>Connect a module, press &quot;Next&quot;</translation>
    </message>
    <message>
        <source>项目</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>原值 → 目标</source>
        <translation>Found → wanted</translation>
    </message>
    <message>
        <source>现值</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>下一台</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>End</translation>
    </message>
    <message>
        <source>标签</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>已完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>记录</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>无法保存配置 %1: %2</source>
        <translation>Cannot save profile %1: %2</translation>
    </message>
    <message>
        <source>配置有 %1 处错误, 不能应用</source>
        <translation>Profile has %1 error(s), cannot apply</translation>
    </message>
    <message>
        <source>请打开或输入配置</source>
        <translation>Open or type in a profile</translation>
    </message>
    <message>
        <source>配置未保存, 保存后才能应用</source>
        <translation>Profile not saved: save it to apply</translation>
    </message>
    <message>
        <source>配置无误 (本批进行中, 结束后可修改)</source>
        <translation>Profile OK (series in progress, editable after End)</translation>
    </message>
    <message>
        <source>配置无误</source>
        <translation>Profile OK</translation>
    </message>
    <message>
        <source>正在读取…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>已中止, 未应用</source>
        <translation>Stopped, not applied</translation>
    </message>
    <message>
        <source>模块无应答 (COM%1, %2 bit/s): 请检查接线和波特率</source>
        <translation>No reply from the module (COM%1, %2 bit/s): check the wiring and the baud rate</translation>
    </message>
    <message>
        <source>是同一台模块吗?</source>
        <translation>Is this the same module?</translation>
    </message>
    <message>
        <source>按同一台模块再次调试, 地址不变</source>
        <translation>Same module again, address kept</translation>
    </message>
    <message>
        <source>按新模块调试</source>
        <translation>Treated as a new module</translation>
    </message>
    <message>
        <source>第 %1 台, 地址 %2</source>
        <translation>Module %1, address %2</translation>
    </message>
    <message>
        <source>第 %1 台</source>
        <translation>Module %1</translation>
    </message>
    <message>
        <source> (再次)</source>
        <translation> (again)</translation>
    </message>
    <message>
        <source>请核对后按 &quot;应用&quot;</source>
        <translation>Check, then press &quot;Apply&quot;</translation>
    </message>
    <message>
        <source>%1; 请核对后按 &quot;应用&quot;</source>
        <translation>%1; check, then press &quot;Apply&quot;</translation>
    </message>
    <message>
        <source>正在应用…</source>
        <translation>Applying…</translation>
    </message>
    <message>
        <source>正在应用并校准, 请稍候…</source>
        <translation>Applying and trimming, please wait…</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source> (已中断)</source>
        <translation> (interrupted)</translation>
    </message>
    <message>
        <source>, 模块现为 %1 bit/s</source>
        <translation>, module now at %1 bit/s</translation>
    </message>
    <message>
        <source>, 记录: %1</source>
        <translation>, record: %1</translation>
    </message>
    <message>
        <source>, 记录未写入: %1</source>
        <translation>, record not written: %1</translation>
    </message>
    <message>
        <source>记录未写入: %1</source>
        <translation>Record not written: %1</translation>
    </message>
    <message>
        <source>已结束, 未应用</source>
        <translation>Ended, not applied</translation>
    </message>
    <message>
        <source>主窗口收回了串口, 未应用</source>
        <translation>The main window took the port back, not applied</translation>
    </message>
    <message>
        <source>窗口已关闭, 未应用</source>
        <translation>Window closed, not applied</translation>
    </message>
    <message>
        <source>通道2 校准</source>
        <translation>CH2 trim</translation>
    </message>
    <message>
        <source>通道1 校准</source>
        <translation>CH1 trim</translation>
    </message>
    <message>
        <source>偏移 %1</source>
        <translation>Offset %1</translation>
    </message>
    <message>
        <source>参考 %1</source>
        <translation>Reference %1</translation>
    </message>
    <message>
        <source> (中断)</source>
        <translation> (interrupted)</translation>
    </message>
    <message>
        <source>未写入: %1</source>
        <translation>Not written: %1</translation>
    </message>
    <message>
        <source>本批 %1 台: 合格 %2, 不合格 %3</source>
        <translation>Series of %1: %2 passed, %3 failed</translation>
    </message>
    <message>
        <source>本批已结束</source>
        <translation>Series ended</translation>
    </message>
    <message>
        <source> (已结束)</source>
        <translation> (ended)</translation>
    </message>
    <message>
        <source>无效</source>
        <translation>Invalid</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no reply</translation>
    </message>
    <message>
        <source>异常应答</source>
        <translation>Exception reply</translation>
    </message>
    <message>
        <source>值无效</source>
        <translation>Invalid value</translation>
    </message>
    <message>
        <source>未能读出</source>
        <translation>Not read</translation>
    </message>
    <message>
        <source>记录无法保存, 未对模块做任何操作: %1</source>
        <translation>Record cannot be saved, nothing done to the module: %1</translation>
    </message>
    <message>
        <source>保存 PDF…</source>
        <translation>Save PDF…</translation>
    </message>
    <message>
        <source>在&quot;已完成&quot;中所选模块的记录, 未选时为最后一台的</source>
        <translation>The record of the module chosen under &quot;Done&quot;, else of the last one</translation>
    </message>
    <message>
        <source>, PDF: %1</source>
        <translation>, PDF: %1</translation>
    </message>
    <message>
        <source>第 %1 台的记录未写入, 没有可存的 PDF</source>
        <translation>The record of module %1 was not written: there is no PDF to save</translation>
    </message>
    <message>
        <source>第 %1 台的 PDF 已保存: %2</source>
        <translation>PDF of module %1 saved: %2</translation>
    </message>
    <message>
        <source>故障 (传感器)</source>
        <translation>Sensor fault</translation>
    </message>
    <message>
        <source>模块铭牌上的序列号</source>
        <translation>The serial number on the module&apos;s label</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>配置的参考仪器不能使用, 未对模块做任何操作: %1</source>
        <translation>The profile&apos;s reference instrument cannot be used, nothing done to the module: %1</translation>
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
        <source>丢弃 %1 字节(接收缓冲区已满)</source>
        <translation>Dropped %1 bytes (receive buffer full)</translation>
    </message>
    <message>
        <source>通讯记录写入失败: %1: %2</source>
        <translation>Cannot write the traffic log %1: %2</translation>
    </message>
    <message>
        <source>%1 已交还串口, 请重新读取</source>
        <translation>%1 has handed back the port, please read again</translation>
    </message>
</context>
<context>
    <name>kx72::TrendWidget</name>
    <message>
        <source>无数据</source>
        <translation>No data</translation>
    </message>
</context>
<context>
    <name>kx72::TrimWizard</name>
    <message>
        <source>偏移校准</source>
        <translation>Offset trim</translation>
    </message>
    <message>
        <source>通道2</source>
        <translation>Channel 2</translation>
    </message>
    <message>
        <source>通道1</source>
        <translation>Channel 1</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>读数未稳定</source>
        <translation>Reading not stable</translation>
    </message>
    <message>
        <source>偏移超出范围</source>
        <translation>Offset out of range</translation>
    </message>
    <message>
        <source>模块无应答</source>
        <translation>No reply from module</translation>
    </message>
    <message>
        <source>写入失败</source>
        <translation>Write failed</translation>
    </message>
    <message>
        <source>已中断</source>
        <translation>Interrupted</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>两个通道</source>
        <translation>Both channels</translation>
    </message>
    <message>
        <source>通道:</source>
        <translation>Channel:</translation>
    </message>
    <message>
        <source>通道1参考温度 (℃):</source>
        <translation>Channel 1 reference (℃):</translation>
    </message>
    <message>
        <source>通道2参考温度 (℃):</source>
        <translation>Channel 2 reference (℃):</translation>
    </message>
    <message>
        <source>允差 (±℃):</source>
        <translation>Tolerance (±℃):</translation>
    </message>
    <message>
        <source>操作员:</source>
        <translation>Operator:</translation>
    </message>
    <message>
        <source>标签:</source>
        <translation>Tag:</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>稳定带宽 (±℃):</source>
        <translation>Settle band (±℃):</translation>
    </message>
    <message>
        <source>保持时间 (s):</source>
        <translation>Hold time (s):</translation>
    </message>
    <message>
        <source>时限 (s):</source>
        <translation>Time limit (s):</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>重新校准</source>
        <translation>Trim again</translation>
    </message>
    <message>
        <source>打开记录文件夹</source>
        <translation>Open records folder</translation>
    </message>
    <message>
        <source>%1参考温度应为 -200..850 ℃ 的数</source>
        <translation>%1 reference must be a number in -200..850 ℃</translation>
    </message>
    <message>
        <source>允差、稳定带宽、保持时间和时限应为大于 0 的数</source>
        <translation>Tolerance, settle band, hold time and time limit must be numbers above 0</translation>
    </message>
    <message>
        <source>读取模块…</source>
        <translation>Reading the module…</translation>
    </message>
    <message>
        <source>正在取消…</source>
        <translation>Cancelling…</translation>
    </message>
    <message>
        <source>%1: 写入偏移 %2 ℃, 等待读数稳定 (校准后)</source>
        <translation>%1: writing offset %2 ℃, waiting to settle (after trim)</translation>
    </message>
    <message>
        <source>%1: 等待读数稳定 (校准前)</source>
        <translation>%1: waiting to settle (before trim)</translation>
    </message>
    <message>
        <source>剩余时间: %1 s</source>
        <translation>Time left: %1 s</translation>
    </message>
    <message>
        <source>最新读数: %1 ℃</source>
        <translation>Last reading: %1 ℃</translation>
    </message>
    <message>
        <source>样本: %1 (窗口内 %2)</source>
        <translation>Samples: %1 (%2 in window)</translation>
    </message>
    <message>
        <source>波动: %1 ℃ (带宽 ±%2 ℃)</source>
        <translation>Spread: %1 ℃ (band ±%2 ℃)</translation>
    </message>
    <message>
        <source>, 不写入</source>
        <translation>, will not be written</translation>
    </message>
    <message>
        <source>%1: 读数 %2 ℃, 参考 %3 ℃, 误差 %4 ℃</source>
        <translation>%1: reading %2 ℃, reference %3 ℃, error %4 ℃</translation>
    </message>
    <message>
        <source>      偏移 %1 → %2 ℃</source>
        <translation>      offset %1 → %2 ℃</translation>
    </message>
    <message>
        <source>写入新偏移值?</source>
        <translation>Write the new offset?</translation>
    </message>
    <message>
        <source>正在结束…</source>
        <translation>Finishing…</translation>
    </message>
    <message>
        <source>, 未写入</source>
        <translation>, not written</translation>
    </message>
    <message>
        <source>已取消, 新偏移值可能已写入。恢复原偏移值 (%1)?</source>
        <translation>Cancelled; the new offset may have been written. Restore the old offset (%1)?</translation>
    </message>
    <message>
        <source>已取消; 新偏移值保留</source>
        <translation>Cancelled; new offset kept</translation>
    </message>
    <message>
        <source>已取消; 未能恢复原偏移值 (已中断)</source>
        <translation>Cancelled; old offset not restored (interrupted)</translation>
    </message>
    <message>
        <source>已取消; 已恢复原偏移值</source>
        <translation>Cancelled; old offset restored</translation>
    </message>
    <message>
        <source>已取消; 恢复原偏移值失败 (%1)</source>
        <translation>Cancelled; restoring the old offset failed (%1)</translation>
    </message>
    <message>
        <source>, 误差 %1</source>
        <translation>, error %1</translation>
    </message>
    <message>
        <source> ℃ (允差 ±%1 ℃)</source>
        <translation> ℃ (tolerance ±%1 ℃)</translation>
    </message>
    <message>
        <source>, 偏移 %1 → %2 ℃</source>
        <translation>, offset %1 → %2 ℃</translation>
    </message>
    <message>
        <source>记录未写入: %1</source>
        <translation>Record not written: %1</translation>
    </message>
    <message>
        <source>记录: %1</source>
        <translation>Record: %1</translation>
    </message>
    <message>
        <source>记录无法保存, 未对模块做任何操作: %1</source>
        <translation>Record cannot be saved, nothing done to the module: %1</translation>
    </message>
    <message>
        <source>保存 PDF…</source>
        <translation>Save PDF…</translation>
    </message>
    <message>
        <source>PDF: %1</source>
        <translation>PDF: %1</translation>
    </message>
    <message>
        <source>故障 (传感器)</source>
        <translation>Sensor fault</translation>
    </message>
    <message>
        <source>      偏移 %1 ℃, 偏移值无需更改</source>
        <translation>      offset %1 ℃, needs no change</translation>
    </message>
    <message>
        <source>有条件</source>
        <translation>Conditional</translation>
    </message>
    <message>
        <source>保护带判定</source>
        <translation>Guarded</translation>
    </message>
    <message>
        <source>简单判定</source>
        <translation>Simple</translation>
    </message>
    <message>
        <source>多点核查</source>
        <translation>Multi-point check</translation>
    </message>
    <message>
        <source>方式:</source>
        <translation>Mode:</translation>
    </message>
    <message>
        <source>核查点 (℃):</source>
        <translation>Check points (℃):</translation>
    </message>
    <message>
        <source>参考仪器:</source>
        <translation>Reference:</translation>
    </message>
    <message>
        <source>简单判定: |误差| ≤ 允差</source>
        <translation>Simple: |error| ≤ tolerance</translation>
    </message>
    <message>
        <source>保护带判定: |误差| + U ≤ 允差</source>
        <translation>Guarded: |error| + U ≤ tolerance</translation>
    </message>
    <message>
        <source>判定规则:</source>
        <translation>Decision rule:</translation>
    </message>
    <message>
        <source>模块铭牌上的序列号</source>
        <translation>The serial number on the module&apos;s label</translation>
    </message>
    <message>
        <source>序列号:</source>
        <translation>Serial:</translation>
    </message>
    <message>
        <source>参考仪器读数 (℃):</source>
        <translation>Reference reading (℃):</translation>
    </message>
    <message>
        <source>点</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>参考 (℃)</source>
        <translation>Reference (℃)</translation>
    </message>
    <message>
        <source>读数 (℃)</source>
        <translation>Reading (℃)</translation>
    </message>
    <message>
        <source>误差 (℃)</source>
        <translation>Error (℃)</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Remark</translation>
    </message>
    <message>
        <source>测量</source>
        <translation>Measure</translation>
    </message>
    <message>
        <source>再核查其他点</source>
        <translation>Check at further points</translation>
    </message>
    <message>
        <source>接续校准记录: %1</source>
        <translation>After the trim: %1</translation>
    </message>
    <message>
        <source>无参考仪器</source>
        <translation>No reference instrument</translation>
    </message>
    <message>
        <source>%1 (U ±%2 ℃, 无有效期)</source>
        <translation>%1 (U ±%2 ℃, no valid-until date)</translation>
    </message>
    <message>
        <source>%1 (U ±%2 ℃, 已过期: %3)</source>
        <translation>%1 (U ±%2 ℃, expired: %3)</translation>
    </message>
    <message>
        <source>%1 (U ±%2 ℃, 有效期至 %3)</source>
        <translation>%1 (U ±%2 ℃, valid until %3)</translation>
    </message>
    <message>
        <source>重新核查</source>
        <translation>Check again</translation>
    </message>
    <message>
        <source>核查点应为 -200..850 ℃ 的数, 以逗号分隔, 如 0, 50, 100</source>
        <translation>Check points must be numbers in -200..850 ℃, separated by commas, e.g. 0, 50, 100</translation>
    </message>
    <message>
        <source>多点核查一次核查一个通道</source>
        <translation>A multi-point check is of one channel at a time</translation>
    </message>
    <message>
        <source>%1, 第 %2/%3 点: 请将参考源调到 %4 ℃, 然后输入参考仪器的读数</source>
        <translation>%1, point %2/%3: bring the reference to %4 ℃, then enter the reference instrument&apos;s reading</translation>
    </message>
    <message>
        <source>空: 取标称值 %1</source>
        <translation>Empty: the nominal %1</translation>
    </message>
    <message>
        <source>参考仪器读数应为 -200..850 ℃ 的数 (空则取标称值)</source>
        <translation>The reference reading must be a number in -200..850 ℃ (empty takes the nominal)</translation>
    </message>
    <message>
        <source>%1, 第 %2/%3 点 (%4 ℃): 等待读数稳定</source>
        <translation>%1, point %2/%3 (%4 ℃): waiting to settle</translation>
    </message>
    <message>
        <source>%1: 已核查 %2/%3 点, 合格 %4, 不合格 %5</source>
        <translation>%1: %2/%3 points checked, %4 passed, %5 failed</translation>
    </message>
    <message>
        <source>, 有条件 %1</source>
        <translation>, %1 conditional</translation>
    </message>
    <message>
        <source>参考仪器 %1 (U ±%2 ℃)</source>
        <translation>Reference %1 (U ±%2 ℃)</translation>
    </message>
    <message>
        <source>允差 ±%1 ℃</source>
        <translation>Tolerance ±%1 ℃</translation>
    </message>
    <message>
        <source>模块拒绝了请求</source>
        <translation>Module refused the request</translation>
    </message>
    <message>
        <source>模块拒绝了请求: %1</source>
        <translation>The module refused the request: %1</translation>
    </message>
</context>
<context>
    <name>kx72::frmMain</name>
    <message>
        <source>KX72 调试软件 %1</source>
        <translation>KX72 Service Tool %1</translation>
    </message>
    <message>
        <source>工具(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>实时数据…</source>
        <translation>Live readings…</translation>
    </message>
    <message>
        <source>偏移校准…</source>
        <translation>Offset trim…</translation>
    </message>
    <message>
        <source>批量调试…</source>
        <translation>Series commissioning…</translation>
    </message>
    <message>
        <source>打开记录文件夹</source>
        <translation>Open the records folder</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>关于…</source>
        <translation>About…</translation>
    </message>
    <message>
        <source>关于 %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;%1&lt;/b&gt; 版本 %2&lt;/p&gt;&lt;p&gt;%3&lt;/p&gt;&lt;p&gt;本软件使用以下部件:&lt;/p&gt;&lt;ul&gt;&lt;li&gt;Qt %4 (Core, Gui, Widgets, Serial Port): GNU LGPL-3.0&lt;/li&gt;&lt;li&gt;Noto Serif CJK 字体 (由系统提供): SIL Open Font License 1.1&lt;/li&gt;&lt;/ul&gt;&lt;p&gt;Qt 的源代码可从 https://download.qt.io 获取; 本软件动态链接 Qt, 可换用其它版本的 Qt 库。&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;%1&lt;/b&gt; version %2&lt;/p&gt;&lt;p&gt;%3&lt;/p&gt;&lt;p&gt;This program uses:&lt;/p&gt;&lt;ul&gt;&lt;li&gt;Qt %4 (Core, Gui, Widgets, Serial Port): GNU LGPL-3.0&lt;/li&gt;&lt;li&gt;The Noto Serif CJK font (from the system): SIL Open Font License 1.1&lt;/li&gt;&lt;/ul&gt;&lt;p&gt;The source code of Qt is available from https://download.qt.io; this program links Qt dynamically, so another version of the Qt libraries can be used.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>未发现串口!</source>
        <translation>No serial port found!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>不支持该波特率</source>
        <translation>baud rate not supported</translation>
    </message>
    <message>
        <source>无法打开</source>
        <translation>cannot open</translation>
    </message>
    <message>
        <source>串口打开失败: COM%1 (%2): %3</source>
        <translation>Port open failed: COM%1 (%2): %3</translation>
    </message>
    <message>
        <source>无设备</source>
        <translation>no device</translation>
    </message>
    <message>
        <source>
延迟计时器为 %1 ms, 大于 1 ms: 每个应答都会晚到这么久</source>
        <translation>
Latency timer at %1 ms, above 1 ms: every reply arrives that much later</translation>
    </message>
    <message>
        <source>串口已断开: COM%1</source>
        <translation>Port disconnected: COM%1</translation>
    </message>
    <message>
        <source>命令格式错误: %1</source>
        <translation>Malformed command: %1</translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation>Port not open!</translation>
    </message>
    <message>
        <source>发送: </source>
        <translation>Sent: </translation>
    </message>
    <message>
        <source>丢弃 %1 字节(接收缓冲区已满)</source>
        <translation>Dropped %1 bytes (receive buffer full)</translation>
    </message>
    <message>
        <source>回波: </source>
        <translation>Echo: </translation>
    </message>
    <message>
        <source>接收: </source>
        <translation>Received: </translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No reply</translation>
    </message>
    <message>
        <source>只收到回波, 模块无应答</source>
        <translation>Only the echo came back; the module did not reply</translation>
    </message>
    <message>
        <source>应答被%1</source>
        <translation>Reply: %1</translation>
    </message>
    <message>
        <source>写入失败: %1<byte value="xd"/>
%2</source>
        <translation>Write failed: %1<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>开始检测: COM-%1, 波特率 = %2</source>
        <translation>Trying: COM-%1, baud rate = %2</translation>
    </message>
    <message>
        <source>完成检测: COM-%1, 波特率 = %2, 通讯正常</source>
        <translation>Tried: COM-%1, baud rate = %2, the module answered</translation>
    </message>
    <message>
        <source>完成检测: COM-%1, 波特率 = %2, 通讯超时</source>
        <translation>Tried: COM-%1, baud rate = %2, no reply in time</translation>
    </message>
    <message>
        <source>收到: <byte value="xd"/>
    %1</source>
        <translation>Received: <byte value="xd"/>
    %1</translation>
    </message>
    <message>
        <source>回波: <byte value="xd"/>
    %1</source>
        <translation>Echo: <byte value="xd"/>
    %1</translation>
    </message>
    <message>
        <source>检测完成!</source>
        <translation>Search finished!</translation>
    </message>
    <message>
        <source>显示时间</source>
        <translation>Show time</translation>
    </message>
    <message>
        <source>保存…</source>
        <translation>Save…</translation>
    </message>
    <message>
        <source>复制全部</source>
        <translation>Copy all</translation>
    </message>
    <message>
        <source>保存监视窗口</source>
        <translation>Save the monitor</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;所有文件 (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>保存失败: %1<byte value="xd"/>
%2</source>
        <translation>Save failed: %1<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>上次使用的串口 %1 不可用: %2</source>
        <translation>Last used port %1 unavailable: %2</translation>
    </message>
    <message>
        <source>使用说明…</source>
        <translation>User guide…</translation>
    </message>
    <message>
        <source>参考仪器…</source>
        <translation>Reference instruments…</translation>
    </message>
    <message>
        <source>调试记录…</source>
        <translation>Records…</translation>
    </message>
</context>
<context>
    <name>kx72::frmSplash</name>
    <message>
        <source>KX72-P温度变送模块调试软件 Corvane</source>
        <translation>KX72-P Temperature Transmitter Service Tool Corvane</translation>
    </message>
    <message>
        <source>版权信息</source>
        <translation>Copyright</translation>
    </message>
</context>
<context>
    <name>kx72ctl</name>
    <message>
        <source>通讯记录文件无法打开: %1: %2</source>
        <translation>Cannot open the traffic log: %1: %2</translation>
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
    <message>
        <source>缺少子命令 (%1)</source>
        <translation>Subcommand missing (%1)</translation>
    </message>
    <message>
        <source>丢弃 %1 字节(接收缓冲区已满)</source>
        <translation>Dropped %1 bytes (receive buffer full)</translation>
    </message>
    <message>
        <source>--timeout 应为 1..60000 的毫秒数</source>
        <translation>--timeout must be 1..60000 ms</translation>
    </message>
    <message>
        <source>串口已断开: %1</source>
        <translation>Port lost: %1</translation>
    </message>
    <message>
        <source>未能读出: %1</source>
        <translation>Not read: %1</translation>
    </message>
    <message>
        <source>%1 (无效值 %2)</source>
        <translation>%1 (invalid value %2)</translation>
    </message>
    <message>
        <source>%1 (异常应答)</source>
        <translation>%1 (exception reply)</translation>
    </message>
    <message>
        <source>%1 (无应答)</source>
        <translation>%1 (no reply)</translation>
    </message>
    <message>
        <source>调试前未能读出: %1</source>
        <translation>Not read as found: %1</translation>
    </message>
    <message>
        <source>调试后未能读出: %1</source>
        <translation>Not read as left: %1</translation>
    </message>
    <message>
        <source>%1 次无应答</source>
        <translation>%1 without a reply</translation>
    </message>
    <message>
        <source>%1 次异常应答</source>
        <translation>%1 with an exception reply</translation>
    </message>
    <message>
        <source>%1 次采样失败: %2</source>
        <translation>%1 sample(s) failed: %2</translation>
    </message>
    <message>
        <source>通讯记录文件写入失败: %1: %2</source>
        <translation>Cannot write the traffic log %1: %2</translation>
    </message>
    <message>
        <source>记录无法保存, 未对模块做任何操作: %1</source>
        <translation>Record cannot be saved, nothing done to the module: %1</translation>
    </message>
    <message>
        <source>CSV 文件写入失败: %1: %2</source>
        <translation>Cannot write the CSV file %1: %2</translation>
    </message>
    <message>
        <source>用法: kx72ctl report RECORD.json [--pdf FILE] [--json]
把 apply、trim 或窗口存下的一个记录 (其 JSON 文件) 做成一页 A4 的 PDF, 与窗口的 &quot;保存 PDF…&quot; 相同。
不用串口, 不需要 --port。输出 PDF 的路径; --json 时输出 {&quot;pdf&quot;: 路径}。
  --pdf FILE   PDF 文件 (默认: 记录文件旁, 扩展名 .json 换成 .pdf); 已有的文件被替换
退出码: 0 已写入, 2 不是记录 (无法读取、不是 JSON 或没有记录的键), 5 PDF 未保存。
</source>
        <translation>Usage: kx72ctl report RECORD.json [--pdf FILE] [--json]
Puts a record that apply, trim or the window filed (its JSON file) on one A4 page as a PDF, as
the window&apos;s &quot;Save PDF…&quot; does. It uses no port and needs no --port. Prints the PDF&apos;s path;
with --json {&quot;pdf&quot;: path}.
  --pdf FILE   the PDF file (default: beside the record, its .json suffix made .pdf); a file
               there is replaced
Exit codes: 0 written, 2 no record (unreadable, no JSON or none of a record&apos;s keys),
            5 PDF not saved.
</translation>
    </message>
    <message>
        <source>report 需要且只需要一个记录文件</source>
        <translation>report needs exactly one record file</translation>
    </message>
    <message>
        <source>--pdf 需要一个文件名</source>
        <translation>--pdf needs a file name</translation>
    </message>
    <message>
        <source>找不到做 PDF 的程序 %1</source>
        <translation>The PDF program is missing: %1</translation>
    </message>
    <message>
        <source>用法: kx72ctl instruments [--json]
列出参考仪器文件中的参考仪器: 编号、有效期、不确定度 U (k = 2)、证书和说明;
已过期的标为已过期。文件为设置 Config/ReferencesFile, 默认在数据文件夹中
(~/.local/share/kx72/references.ini)。文件中无法读取的行写到标准错误, 退出码为 2。
</source>
        <translation>Usage: kx72ctl instruments [--json]
List the reference instruments of the register: id, valid until, uncertainty U (k = 2),
certificate and description; an expired one is marked expired. The file is the setting
Config/ReferencesFile, by default in the data folder (~/.local/share/kx72/references.ini).
Lines of the file that cannot be read go to standard error, and the exit code is 2.
</translation>
    </message>
    <message>
        <source>instruments 不带参数</source>
        <translation>instruments takes no arguments</translation>
    </message>
    <message>
        <source>已过期 %1</source>
        <translation>expired %1</translation>
    </message>
    <message>
        <source>有效至 %1</source>
        <translation>valid until %1</translation>
    </message>
    <message>
        <source>U %1 ℃</source>
        <translation>U %1 °C</translation>
    </message>
    <message>
        <source>证书 %1</source>
        <translation>certificate %1</translation>
    </message>
    <message>
        <source>参考仪器文件 %1 中没有参考仪器</source>
        <translation>The reference instruments file %1 holds no instrument</translation>
    </message>
    <message>
        <source>CSV 文件	%1
</source>
        <translation>CSV file	%1
</translation>
    </message>
    <message>
        <source>未变</source>
        <translation>unchanged</translation>
    </message>
    <message>
        <source>已写入</source>
        <translation>written</translation>
    </message>
    <message>
        <source>已核实</source>
        <translation>verified</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>skipped</translation>
    </message>
    <message>
        <source>异常应答</source>
        <translation>exception reply</translation>
    </message>
    <message>
        <source>不符</source>
        <translation>mismatch</translation>
    </message>
    <message>
        <source>超出范围</source>
        <translation>out of range</translation>
    </message>
    <message>
        <source>读数未稳定</source>
        <translation>unsettled</translation>
    </message>
    <message>
        <source>故障 (传感器)</source>
        <translation>sensor fault</translation>
    </message>
    <message>
        <source>偏移超出范围</source>
        <translation>offset out of range</translation>
    </message>
    <message>
        <source>写入失败</source>
        <translation>write failed</translation>
    </message>
    <message>
        <source>已中断</source>
        <translation>interrupted</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>pass</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>fail</translation>
    </message>
    <message>
        <source>%1 %2: 读数 %3 ℃, %4 个采样, 波动 %5 ℃ (带宽 ±%6), 剩余 %7 s</source>
        <translation>%1 %2: reading %3 °C, %4 samples, spread %5 °C (band ±%6), %7 s left</translation>
    </message>
    <message>
        <source>校准后</source>
        <translation>after trim</translation>
    </message>
    <message>
        <source>校准前</source>
        <translation>before trim</translation>
    </message>
    <message>
        <source>用法: kx72ctl --port PORT read NAME... | read all
NAME: ch1 ch2 ntc (读数, ℃), offset1 offset2 (偏移值, ℃), type1 type2 (PT100/PT1000),
address (站地址), baud (模块波特率, bit/s)。传感器故障 (-2048) 不作温度读出。
传感器类型不是 0 或 1、波特率代码不在 12 个代码之内时, 其值无效: 文本写作 invalid。
无应答或异常应答的值文本写作 —。
--json 时输出一个对象: 各名称的值 (无值为 null), &quot;faults&quot; (传感器故障的通道),
&quot;unread&quot; (其余值为 null 的名称及原因: invalid 无效, no_answer 无应答, exception 异常应答; 全部读出时为 {})。
退出码: 0 读出, 1 模块拒绝了请求 (异常应答), 3 无应答 (或串口已断开), 4 串口错误。
</source>
        <translation>Usage: kx72ctl --port PORT read NAME... | read all
NAME: ch1 ch2 ntc (readings, °C), offset1 offset2 (offsets, °C), type1 type2 (PT100/PT1000),
address (station address), baud (module&apos;s rate, bit/s). A sensor fault (-2048) is never read
as a temperature. A sensor type other than 0 or 1, or a rate code outside the twelve codes, is
invalid: written invalid in text. A value without a reply or refused is written — in text.
With --json one object: the value of each name (null when there is none), &quot;faults&quot; (the
channels with a sensor fault), &quot;unread&quot; (each other name whose value is null, with its reason:
invalid, no_answer or exception; {} when everything was read).
Exit codes: 0 read, 1 the module refused a request (exception reply), 3 no reply (or the port
was lost), 4 port error.
</translation>
    </message>
    <message>
        <source>用法: kx72ctl --port PORT watch NAME... [--interval MS] [--count N] [--csv FILE]
                               [--until-settled] [--time epoch|iso]
按间隔读取各名称, 每次采样一行 (CSV 形式): 时间, 然后每个名称一列;
传感器故障写作 fault, 无效值写作 invalid, 无应答或异常应答留空。
--json 时每次采样一个对象, 含 &quot;time&quot; (自 1970 年起的毫秒时间)、各名称、&quot;faults&quot; 和
&quot;unread&quot; (同 read)。
  --interval MS    采样间隔, 默认 500
  --count N        采样 N 次后结束
  --csv FILE       写入 CSV 文件而不是标准输出 (已有的文件追加)
  --until-settled  所有读数稳定后结束 (最近 10 s 的每个采样都在其均值 ±0.1 ℃ 内),
                   并在标准错误上说明用了多少时间
  --time FORM      时间列的形式: epoch 自 1970 年起的毫秒时间 (默认), iso 本地时间
                   (ISO 8601, 含毫秒和时区, 如 2026-12-31T18:20:37.123+08:00)
结束时在标准错误上说明失败的采样数及原因。退出码: 0 每次采样都有应答,
1 有采样得到异常应答, 3 失败的采样都是无应答, 4 串口错误或串口已断开 (立即结束),
130 被中断。
</source>
        <translation>Usage: kx72ctl --port PORT watch NAME... [--interval MS] [--count N] [--csv FILE]
                               [--until-settled] [--time epoch|iso]
Reads the names at an interval, one line a sample (CSV form): the time, then a column a name;
a sensor fault is written fault, an invalid value invalid, no reply or an exception reply is
left empty. With --json one object a sample, with &quot;time&quot; (ms since 1970), the names, &quot;faults&quot;
and &quot;unread&quot; (as for read).
  --interval MS    sample interval, default 500
  --count N        end after N samples
  --csv FILE       write to a CSV file instead of standard output (a file that exists is
                   appended to)
  --until-settled  end when every reading has settled (every sample of the last 10 s within
                   ±0.1 °C of their mean), and say on standard error after what time
  --time FORM      the form of the time column: epoch, ms since 1970 (the default), or iso,
                   the local time (ISO 8601 with ms and the UTC offset, such as
                   2026-12-31T18:20:37.123+08:00)
At the end, standard error tells how many samples failed and why. Exit codes: 0 every sample
answered, 1 a sample got an exception reply, 3 the samples that failed got no reply, 4 port
error or the port was lost (ends at once), 130 interrupted.
</translation>
    </message>
    <message>
        <source>--time 应为 epoch 或 iso: %1</source>
        <translation>--time must be epoch or iso: %1</translation>
    </message>
    <message>
        <source>所有读数已稳定 (%1 s)
</source>
        <translation>All readings settled (%1 s)
</translation>
    </message>
    <message>
        <source>采样 %1 次, 读数未稳定 (%2 s)
</source>
        <translation>%1 sample(s), readings not settled (%2 s)
</translation>
    </message>
    <message>
        <source>原始读数</source>
        <translation>as found</translation>
    </message>
    <message>
        <source>用法: kx72ctl history [--serial S] [--tag T] [--since DATE] [--json]
记录文件夹中的记录, 按时间排序, 每份一行: 时间、记录文件、结果、各通道的
原始误差 → 完成后误差、偏移值 原始 → 完成后、参考仪器; 标记 &quot;漂移&quot;: 原始误差
(绝对值) 比同一模块的上一份记录大出上一份的允差的一半以上。同一模块: 序列号相同,
无序列号时位号相同。
  --serial S       只列出序列号为 S 的记录
  --tag T          只列出位号为 T 的记录
  --since DATE     只列出此时起的记录: YYYY-MM-DD (当天零点) 或 ISO 时间
                   (如 2026-04-01T08:00, 2026-04-01T08:00:00+08:00)
  --json           每份记录一行 JSON (JSON Lines)
没有匹配的记录不是错误: 退出码 0, 标准错误上有一句说明。
索引在 ~/.cache/kx72/ 中, 每次查询前与记录文件核对, 损坏时自动重建。
</source>
        <translation>Usage: kx72ctl history [--serial S] [--tag T] [--since DATE] [--json]
The records of the records folder in time order, one line each: time, record file, result, each
channel&apos;s error as found → as left, the offsets as found → as left, the reference instrument;
marked &quot;drift&quot; where the |error as found| exceeds that of the same module&apos;s record before it by
more than half that record&apos;s tolerance. One module: the same serial, or without one the same tag.
  --serial S       only the records of serial S
  --tag T          only the records of tag T
  --since DATE     only the records from then on: YYYY-MM-DD (from midnight) or an ISO time
                   (such as 2026-04-01T08:00, 2026-04-01T08:00:00+08:00)
  --json           one line of JSON a record (JSON Lines)
Nothing matching is no error: exit code 0, and a line on standard error.
The index is kept in ~/.cache/kx72/, checked against the record files before every query and
made anew when damaged.
</translation>
    </message>
    <message>
        <source>history 不带参数: %1</source>
        <translation>history takes no arguments: %1</translation>
    </message>
    <message>
        <source>--since 应为 YYYY-MM-DD 或 ISO 时间 (如 2026-04-01T08:00): %1</source>
        <translation>--since must be YYYY-MM-DD or an ISO time (such as 2026-04-01T08:00): %1</translation>
    </message>
    <message>
        <source>没有匹配的记录 (%1)</source>
        <translation>No matching records (%1)</translation>
    </message>
    <message>
        <source>ch%1 误差 %2 → %3</source>
        <translation>ch%1 error %2 → %3</translation>
    </message>
    <message>
        <source>offset%1 %2 → %3</source>
        <translation>offset%1 %2 → %3</translation>
    </message>
    <message>
        <source>漂移</source>
        <translation>drift</translation>
    </message>
    <message>
        <source>用法: kx72ctl records verify [FOLDER] [--json]
校验记录文件夹 (默认为记录文件夹) 的记录链: 每份 JSON 记录的哈希值与它的内容,
以及它与前一份记录的链接。每个发现一行: 文件名和一个词: 已更改、已删除、
事后插入、由未保存记录恢复、未校验 (旧记录)。完好的记录不列出。
退出码: 0 链完好 (旧记录和恢复的记录不算问题), 1 有记录被更改、删除或事后插入,
2 用法错误或文件夹无法读取。
--json: 每个发现一行 JSON: {&quot;file&quot;, &quot;state&quot;}, state 为 changed、removed、
inserted、recovered 或 old; 无法确定文件名的已删除记录另有 &quot;after&quot;: 其后的记录。
</source>
        <translation>Usage: kx72ctl records verify [FOLDER] [--json]
Verifies the record chain of a folder (the records folder by default): each JSON record&apos;s hash
against its content, and its link to the record before it. A line per finding: the file name
and a word: changed, removed, inserted, recovered unsaved, unchecked (old record). Intact
records are not listed.
Exit codes: 0 chain intact (old and recovered records are no failure), 1 a record changed,
removed or inserted, 2 usage error or a folder that cannot be read.
--json: a line of JSON a finding: {&quot;file&quot;, &quot;state&quot;}, state changed, removed, inserted, recovered
or old; a removed record whose name is not known has &quot;file&quot;: null and &quot;after&quot;: the record after it.
</translation>
    </message>
    <message>
        <source>records 的子命令: verify</source>
        <translation>records subcommands: verify</translation>
    </message>
    <message>
        <source>records verify 最多带一个文件夹</source>
        <translation>records verify takes at most one folder</translation>
    </message>
    <message>
        <source>%1 之前的记录</source>
        <translation>the record before %1</translation>
    </message>
    <message>
        <source>记录链有误: %1 份记录中 %2 处被更改、删除或事后插入 (%3)</source>
        <translation>Record chain broken: %2 of %1 record(s) changed, removed or inserted (%3)</translation>
    </message>
    <message>
        <source>记录链完好: %1 份记录 (%2)</source>
        <translation>Record chain intact: %1 record(s) (%2)</translation>
    </message>
    <message>
        <source>用法: kx72ctl --port PORT apply PROFILE [--record FILE] [--operator TEXT] [--tag TEXT]
                               [--serial TEXT] [--instrument ID] [--decision-rule R]
                               [--series N [--wait S]]
读取模块原状, 按配置文件写入不同之项并回读核对 (有 reference1/reference2 时再校准该通道),
读取最终状态, 并记入记录文件: CSV 文件追加一行, 同一文件夹内另存一个 JSON 文件,
最后给出这两个文件的路径。校准时标准错误上有一行进度, 同 trim。
  --record FILE    记录 CSV 文件 (默认: 记录文件夹中的 records.csv)
  --operator TEXT  操作员
  --tag TEXT       模块标签; 可含 {n} (在系列中的序号) 和 {address} (站地址)
  --serial TEXT    模块标签上的序列号, 记入记录; 不能与 --series 同用
  --instrument ID  参考仪器的编号, 代替配置文件的 instrument
  --decision-rule R  判定规则 simple 或 guarded, 代替配置文件的 decision_rule
  --series N       依次调试 N 台模块: 每台取下 (两次探测无应答) 并换上下一台
                   (连续三次应答) 后开始
  --wait S         每次等待模块的最长秒数, 默认 600
</source>
        <translation>Usage: kx72ctl --port PORT apply PROFILE [--record FILE] [--operator TEXT] [--tag TEXT]
                               [--serial TEXT] [--instrument ID] [--decision-rule R]
                               [--series N [--wait S]]
Reads the module as found, writes what differs from the profile and reads it back (with
reference1/reference2 it also trims that channel), reads it as left, and records it: one row
appended to the CSV file, and a JSON file in the same folder; at the end it gives the paths of
both files. While a trim settles, a progress line is on standard error, as for trim.
  --record FILE    record CSV file (default: records.csv in the records folder)
  --operator TEXT  operator
  --tag TEXT       module tag; may hold {n} (place in the series) and {address} (station address)
  --serial TEXT    the serial number on the module&apos;s label, into the record; not with --series
  --instrument ID  the reference instrument&apos;s id, instead of the profile&apos;s instrument
  --decision-rule R  decision rule simple or guarded, instead of the profile&apos;s decision_rule
  --series N       commission N modules in a row: each starts once the last is taken off (two
                   probes without reply) and the next one put on (three replies in a row)
  --wait S         longest wait for a module in seconds, default 600
</translation>
    </message>
    <message>
        <source>--serial 不能与 --series 同用: 每台模块的序列号不同</source>
        <translation>--serial cannot go with --series: each module has its own serial</translation>
    </message>
    <message>
        <source>用法: kx72ctl --port PORT check CHANNEL --at 0,50,100 [--references 0.02,49.97,100.05]
                               [--instrument ID] [--tolerance X] [--decision-rule R]
                               [--band X] [--hold S] [--limit S] [--record FILE]
                               [--operator TEXT] [--tag TEXT] [--serial TEXT]
在几个标称点上检查一个通道 (ch1 或 ch2), 不改动模块的任何设置: 每点等读数稳定,
其误差 (稳定读数 - 参考读数) 按判定规则对照容差判定; 各点误差之差超过容差为量程误差。
结果记入记录文件 (每点一行), 同一文件夹内另存一个 JSON 文件; 有 --serial 时, 记录
文件夹的 records.csv 中同一序列号该通道的最后一次校准记为其前次校准 (after_trim)。
不给 --references 时逐点询问 (须在终端上): 将参考调到该点后按 Enter, 再输入参考仪器
的读数 (直接按 Enter 取标称值)。给出 --references 时不询问: 读数稳定在本点标称值
附近 (相邻标称点间距的四分之一以内) 才取该点, 以免取到仍在升降的读数。
文本输出每点一行 (标称值、参考读数、稳定读数、误差、判定), 然后是结果、量程误差的警告
和记录文件的路径。--json 时最后输出一个对象: kind, channel, points (每点的 nominal,
reference, reading, error, tolerance, uncertainty, tur, decision_rule, verdict),
span_error, result, interrupted, serial, instrument, tolerance, decision_rule,
warnings, record, csv。
退出码: 0 各点合格, 1 有点不合格, 2 用法错误、参考仪器不可用或输入已结束, 3 无应答,
4 串口错误, 5 记录未保存, 130 被中断。
  --at LIST          标称点 ℃, 用逗号分隔, -200..850, 不得重复
  --references LIST  各点参考仪器的读数 ℃, 个数同 --at
  --instrument ID    参考仪器的编号 (见 kx72ctl instruments); 未知或已过期的不能用
  --tolerance X      容差 ℃, 默认 0.2
  --decision-rule R  判定规则: simple (默认) 或 guarded
  --band X           稳定带宽 ±X ℃, 默认 0.1
  --hold S           须保持稳定的秒数, 默认 10
  --limit S          每点等待稳定的最长秒数, 默认 1800
  --record FILE      记录 CSV 文件 (默认: 记录文件夹中的 checks.csv)
  --operator TEXT    操作员
  --tag TEXT         模块标签
  --serial TEXT      模块标签上的序列号
</source>
        <translation>Usage: kx72ctl --port PORT check CHANNEL --at 0,50,100 [--references 0.02,49.97,100.05]
                               [--instrument ID] [--tolerance X] [--decision-rule R]
                               [--band X] [--hold S] [--limit S] [--record FILE]
                               [--operator TEXT] [--tag TEXT] [--serial TEXT]
Checks one channel (ch1 or ch2) at several nominal points, changing no setting of the module:
at each point it waits for a settled reading and judges its error (settled reading - reference
reading) against the tolerance by the decision rule; errors that differ by more than the
tolerance are a span error. The result goes into the record file (a row a point), with a JSON
file in the same folder; with --serial, the last trim of the channel of that serial in
records.csv of the records folder is named as the trim the check follows (after_trim).
Without --references it asks at each point (at a terminal only): bring the reference to the
point and press Enter, then type the reference&apos;s reading (Enter alone takes the nominal). With
--references it asks nothing: a point is taken once the reading has settled near its own
nominal (within a quarter of the step between nominal points), never while it still moves.
Text output is a line a point (nominal, reference, settled reading, error, verdict), then the
result, the warning of a span error and the record&apos;s paths. With --json one object at the end:
kind, channel, points (each with nominal, reference, reading, error, tolerance, uncertainty,
tur, decision_rule, verdict), span_error, result, interrupted, serial, instrument, tolerance,
decision_rule, warnings, record, csv.
Exit codes: 0 every point passed, 1 a point failed, 2 usage error, an instrument that cannot
be used or the end of the input, 3 no reply, 4 port error, 5 record not saved, 130 interrupted.
  --at LIST          nominal points in °C separated by commas, -200..850, each once
  --references LIST  the reference&apos;s reading at each point in °C, as many as --at
  --instrument ID    the reference instrument&apos;s id (see kx72ctl instruments); an unknown or
                     expired one cannot be used
  --tolerance X      tolerance in °C, default 0.2
  --decision-rule R  decision rule: simple (the default) or guarded
  --band X           settle band ±X °C, default 0.1
  --hold S           seconds the reading must stay settled, default 10
  --limit S          longest wait to settle at each point in seconds, default 1800
  --record FILE      record CSV file (default: checks.csv in the records folder)
  --operator TEXT    operator
  --tag TEXT         module tag
  --serial TEXT      the serial number on the module&apos;s label
</translation>
    </message>
    <message>
        <source>check 需要一个通道: ch1 或 ch2</source>
        <translation>check needs one channel: ch1 or ch2</translation>
    </message>
    <message>
        <source>check 需要 --at, 如 --at 0,50,100</source>
        <translation>check needs --at, such as --at 0,50,100</translation>
    </message>
    <message>
        <source>--at 应为用逗号分隔的温度, 每个在 -200..850 ℃ 内: %1</source>
        <translation>--at must be temperatures separated by commas, each within -200..850 °C: %1</translation>
    </message>
    <message>
        <source>--at 的标称点不得重复: %1</source>
        <translation>The points of --at must differ: %1</translation>
    </message>
    <message>
        <source>--references 应为 %1 个用逗号分隔的温度 (与 --at 一一对应), 每个在 -200..850 ℃ 内: %2</source>
        <translation>--references must be %1 temperatures separated by commas (one for each of --at), each within -200..850 °C: %2</translation>
    </message>
    <message>
        <source>标准输入不是终端, 无法逐点询问参考读数: 请用 --references 给出各点的参考读数</source>
        <translation>Standard input is no terminal, so the reference readings cannot be asked for: give them with --references</translation>
    </message>
    <message>
        <source>输入已结束: 检查在第 %1 点 (共 %2 点) 处停止</source>
        <translation>Input ended: the check stopped at point %1 of %2</translation>
    </message>
    <message>
        <source>点 %1/%2: 将参考调到 %3 ℃, 好了按 Enter </source>
        <translation>Point %1/%2: bring the reference to %3 °C, then press Enter </translation>
    </message>
    <message>
        <source>参考仪器的读数 ℃ (直接按 Enter 取 %1): </source>
        <translation>Reference reading in °C (Enter alone takes %1): </translation>
    </message>
    <message>
        <source>不是 -200..850 内的温度: %1, 请重新输入
</source>
        <translation>Not a temperature within -200..850: %1, enter it again
</translation>
    </message>
    <message>
        <source>check	%1	点 %2/%3	标称 %4	参考 %5	读数 %6	误差 %7	%8</source>
        <translation>check	%1	point %2/%3	nominal %4	reference %5	reading %6	error %7	%8</translation>
    </message>
    <message>
        <source>警告	%1
</source>
        <translation>warning	%1
</translation>
    </message>
    <message>
        <source>原始误差 %1 %2
</source>
        <translation>error as found %1 %2
</translation>
    </message>
    <message>
        <source>待定</source>
        <translation>conditional</translation>
    </message>
    <message>
        <source>--decision-rule 应为 simple 或 guarded: %1</source>
        <translation>--decision-rule must be simple or guarded: %1</translation>
    </message>
    <message>
        <source>参考仪器	%1	U %2 ℃	有效至 %3
</source>
        <translation>reference instrument	%1	U %2 °C	valid until %3
</translation>
    </message>
    <message>
        <source>参考仪器	%1
</source>
        <translation>reference instrument	%1
</translation>
    </message>
    <message>
        <source>点 %1/%2 (%3 ℃)</source>
        <translation>point %1/%2 (%3 °C)</translation>
    </message>
    <message>
        <source>用法: kx72ctl --port PORT trim CHANNEL=REFERENCE [--band X] [--hold S] [--limit S]
                               [--tolerance X] [--instrument ID] [--decision-rule R]
                               [--record FILE] [--operator TEXT] [--tag TEXT] [--serial TEXT]
CHANNEL 为 ch1 或 ch2, REFERENCE 为参考温度 (℃), 如 trim ch1=-20.5。等读数稳定后,
新偏移值 = 现偏移值 + 参考温度 - 稳定读数 (按 0.1 ℃ 取整, 须在 -12.8..12.7 内),
写入并回读, 再等读数稳定, 按判定规则其误差在容差内即为通过。结果记入记录文件, 最后给出记录文件的路径。
等待稳定时标准错误上有一行进度 (--json 时也有): 通道、最新读数、窗口内的采样数、
波动与带宽、剩余时间; 在终端上每秒原地刷新, 否则每秒至多一行。
  --band X       稳定带宽 ±X ℃, 默认 0.1
  --hold S       须保持稳定的秒数, 默认 10
  --limit S      等待稳定的最长秒数, 默认 120
  --tolerance X  容差 ℃, 默认 0.2
  --instrument ID     参考仪器的编号 (见 kx72ctl instruments); 未知或已过期的不能用
  --decision-rule R   判定规则: simple (|误差| &lt;= 容差, 默认) 或 guarded
                      (|误差| + U &lt;= 容差为合格, |误差| - U &gt; 容差为不合格, 其间为待定)
  --serial TEXT  模块标签上的序列号, 记入记录
</source>
        <translation>Usage: kx72ctl --port PORT trim CHANNEL=REFERENCE [--band X] [--hold S] [--limit S]
                               [--tolerance X] [--instrument ID] [--decision-rule R]
                               [--record FILE] [--operator TEXT] [--tag TEXT] [--serial TEXT]
CHANNEL is ch1 or ch2, REFERENCE the reference temperature (°C), such as trim ch1=-20.5. Once
the reading has settled, new offset = present offset + reference - settled reading (to 0.1 °C,
within -12.8..12.7), written and read back; then it waits for a second settled reading, and
passes when its error is within the tolerance by the decision rule. The result goes into the
record file, whose paths it gives at the end.
While it waits for a settled reading, a progress line is on standard error (with --json too):
the channel, the latest reading, the samples in the window, the spread against the band and
the time left; redrawn in place once a second on a terminal, otherwise a line a second at most.
  --band X       settle band ±X °C, default 0.1
  --hold S       seconds the reading must stay settled, default 10
  --limit S      longest wait to settle in seconds, default 120
  --tolerance X  tolerance in °C, default 0.2
  --instrument ID     the reference instrument&apos;s id (see kx72ctl instruments); an unknown or
                      expired one cannot be used
  --decision-rule R   decision rule: simple (|error| &lt;= tolerance, the default) or guarded
                      (pass when |error| + U &lt;= tolerance, fail when |error| - U &gt; tolerance,
                      conditional between)
  --serial TEXT  the serial number on the module&apos;s label, into the record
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
        [--serial TEXT] [--instrument ID] [--decision-rule R]
                               按配置文件调试一台模块, 或依次调试 N 台
  watch NAME... [--interval MS] [--count N] [--csv FILE] [--until-settled]
        [--time epoch|iso]     按间隔采样, 每次一行: 时间, 然后每个名称一列
  trim CHANNEL=REFERENCE [--band X] [--hold S] [--limit S] [--tolerance X] [--record FILE]
       [--operator TEXT] [--tag TEXT] [--serial TEXT] [--instrument ID] [--decision-rule R]
                               对照参考温度校准一个通道的偏移值 (ch1 或 ch2)
  check CHANNEL --at 0,50,100 [--references LIST] [--instrument ID] [--tolerance X]
        [--decision-rule R] [--band X] [--hold S] [--limit S] [--record FILE]
        [--operator TEXT] [--tag TEXT] [--serial TEXT]
                               在几个点上对照参考检查一个通道, 不改动模块, 并记录
  report RECORD.json [--pdf FILE]   把一个记录的 JSON 文件做成 PDF (默认在它旁边)
  instruments                  列出参考仪器及其有效期
  records verify [FOLDER]      校验记录链: 哪些记录被更改、删除或事后插入
  history [--serial S] [--tag T] [--since DATE]   一台模块的全部记录, 按时间排序

全局选项 (也可写在子命令之后; -- 结束选项):
  --port PORT      COMn 或设备路径 (如 /dev/ttyUSB0); 除 ports、search、report、instruments、
                   records 与 history 外必需
  --baud RATE      电脑端波特率, 默认 9600
  --json           标准输出为 JSON Lines, 诊断信息和进度写到标准错误
  --log FILE       把每一帧连同毫秒时间写入通讯记录文件
  --retries N      无应答时重发的次数, 默认 1
  --timeout MS     模块开始应答的时限, 默认 250; 请求的应答时间为此时限加上请求和应答
                   在线路上的时间及帧间静默 (3.5 个字符, 至少 20 ms)
  -h, --help       显示帮助; 子命令后加 --help 显示该子命令的帮助

退出码: 0 通过, 1 检查未通过, 2 用法或配置文件错误、参考仪器不可用 (未做任何操作)
        或 check 的输入已结束, 3 无应答, 4 串口错误, 5 记录未保存, 130 被中断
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
        [--serial TEXT] [--instrument ID] [--decision-rule R]
                               commission one module after the profile, or N in a row
  watch NAME... [--interval MS] [--count N] [--csv FILE] [--until-settled]
        [--time epoch|iso]     sample at an interval, one line each: the time, then a column a name
  trim CHANNEL=REFERENCE [--band X] [--hold S] [--limit S] [--tolerance X] [--record FILE]
       [--operator TEXT] [--tag TEXT] [--serial TEXT] [--instrument ID] [--decision-rule R]
                               trim a channel&apos;s offset against a reference (ch1 or ch2)
  check CHANNEL --at 0,50,100 [--references LIST] [--instrument ID] [--tolerance X]
        [--decision-rule R] [--band X] [--hold S] [--limit S] [--record FILE]
        [--operator TEXT] [--tag TEXT] [--serial TEXT]
                               check a channel against a reference at several points, changing
                               nothing, and record it
  report RECORD.json [--pdf FILE]   make a record&apos;s JSON file a PDF (beside it by default)
  instruments                  list the reference instruments and their validity
  records verify [FOLDER]      verify the record chain: which records were changed, removed or inserted
  history [--serial S] [--tag T] [--since DATE]   every record of a module, in time order

Global options (may also follow the subcommand; -- ends the options):
  --port PORT      COMn or a device path (such as /dev/ttyUSB0); needed by all but ports, search,
                   report, instruments, records and history
  --baud RATE      the computer&apos;s rate, default 9600
  --json           JSON Lines on standard output, diagnostics and progress on standard error
  --log FILE       write every frame with its time in ms to a traffic log
  --retries N      how often a request without reply is sent again, default 1
  --timeout MS     time the module is given to begin its answer, default 250; a request&apos;s answer
                   time is this plus the line time of the request and its reply and the silence
                   that ends a reply (3.5 characters, at least 20 ms)
  -h, --help       show the help; --help after a subcommand shows that subcommand&apos;s help

Exit codes: 0 passed, 1 check failed, 2 usage or profile error or an instrument that cannot be
            used (nothing done) or the end of a check&apos;s input, 3 no reply, 4 port error,
            5 record not saved, 130 interrupted
</translation>
    </message>
    <message>
        <source>模块拒绝了请求: %1</source>
        <translation>The module refused the request: %1</translation>
    </message>
</context>
</TS>
