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
</TS>
