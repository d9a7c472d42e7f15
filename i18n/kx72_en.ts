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
        <source>故障</source>
        <translation>Fault</translation>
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
        <source>传感器故障</source>
        <translation>Sensor fault</translation>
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
</context>
</TS>
