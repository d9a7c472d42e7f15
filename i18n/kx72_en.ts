<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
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
    <name>kx72::QtHost</name>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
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
</TS>
