#include "RecordReport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Fonts.h"
#include "PdfReadBack.h"
#include "Record.h"
#include "Registers.h"

namespace kx72 {
namespace {

using namespace commission;

const QColor kInk(0x1e, 0x1e, 0x1e);
const QColor kMuted(0x5f, 0x63, 0x68);
const QColor kRule(0xa0, 0xa4, 0xa8);
const QColor kHeaderFill(0xe6, 0xea, 0xee);
const QColor kChangedFill(0xfd, 0xf3, 0xd0);
const QColor kPass(0x1b, 0x7f, 0x3b);
const QColor kFail(0xc6, 0x28, 0x28);

// A value that was not read, or not answered.
const QString kNoValue = QStringLiteral("—");

constexpr double kMarginMm = 15;
// The rule under a table's row; the next row's tint starts below it, so that it stays seen.
constexpr double kRowRuleMm = 0.2;
constexpr double kMinScale = 0.75;  // below this the table text (9 pt at full size) is too small

// A record made from raw readings may still carry a broken sensor's reading as a number; it
// is never a temperature.
bool IsFault(Item item, const Value& value) {
    return value.kind == Value::Kind::Fault ||
           (IsReading(item) && value.known() && value.number == kSensorFaultTenths);
}

QString ValueCell(Item item, const Value& value) {
    if (IsFault(item, value))
        return QCoreApplication::translate("RecordReport", "故障");
    switch (value.kind) {
        case Value::Kind::Invalid:
            return QCoreApplication::translate("RecordReport", "无效");
        case Value::Kind::NoAnswer:
            return QCoreApplication::translate("RecordReport", "无应答");
        case Value::Kind::Exception:
            return QCoreApplication::translate("RecordReport", "异常应答");
        case Value::Kind::None:
            return kNoValue;
        case Value::Kind::Fault:
        case Value::Kind::Number:
            break;
    }
    const QString text = ValueText(item, value);
    switch (Row(item).kind) {
        case ItemKind::Reading:
        case ItemKind::Offset:
            // Always the tenth, so that a column of temperatures lines up: 25.0, not 25.
            return QString::number(value.number / 10.0, 'f', 1) + QStringLiteral(" °C");
        case ItemKind::Rate:
            return text + QStringLiteral(" bit/s");
        case ItemKind::Type:
        case ItemKind::Address:
            break;
    }
    return text;
}

QString OutcomeLabel(Outcome outcome) {
    switch (outcome) {
        case Outcome::Unchanged:
            return QCoreApplication::translate("RecordReport", "无需更改");
        case Outcome::Written:
            return QCoreApplication::translate("RecordReport", "已写入");
        case Outcome::Verified:
            return QCoreApplication::translate("RecordReport", "已写入并核实");
        case Outcome::Failed:
            return QCoreApplication::translate("RecordReport", "失败");
        case Outcome::Skipped:
            break;
    }
    return QCoreApplication::translate("RecordReport", "跳过");
}

QString ReasonLabel(Reason reason) {
    switch (reason) {
        case Reason::None:
            return {};
        case Reason::NoAnswer:
            return QCoreApplication::translate("RecordReport", "无应答");
        case Reason::Exception:
            return QCoreApplication::translate("RecordReport", "异常应答");
        case Reason::Mismatch:
            return QCoreApplication::translate("RecordReport", "读回不符");
        case Reason::Skipped:
            return QCoreApplication::translate("RecordReport", "因前项失败跳过");
        case Reason::OutOfRange:
            return QCoreApplication::translate("RecordReport", "超出范围");
    }
    return {};
}

QString TrimResultLabel(const QString& name) {
    static const std::pair<const char*, const char*> labels[] = {
        {"pass", QT_TRANSLATE_NOOP("RecordReport", "通过")},
        {"fail", QT_TRANSLATE_NOOP("RecordReport", "未通过")},
        {"unsettled", QT_TRANSLATE_NOOP("RecordReport", "读数未稳定")},
        {"fault", QT_TRANSLATE_NOOP("RecordReport", "传感器故障")},
        {"out_of_range", QT_TRANSLATE_NOOP("RecordReport", "偏移超出范围")},
        {"no_answer", QT_TRANSLATE_NOOP("RecordReport", "无应答")},
        {"write_failed", QT_TRANSLATE_NOOP("RecordReport", "写入失败")},
        {"interrupted", QT_TRANSLATE_NOOP("RecordReport", "已中断")},
    };
    for (const auto& [key, label] : labels)
        if (name == QLatin1String(key))
            return QCoreApplication::translate("RecordReport", label);
    return name.isEmpty() ? kNoValue : name;
}

// A figure of a trim in degrees: at least one decimal, at most the three the record keeps.
QString Degrees(const QJsonValue& value) {
    if (!value.isDouble())
        return kNoValue;
    QString text = QString::number(value.toDouble(), 'f', 3);
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QLatin1String(".0"))) text.chop(1);
    if (text == QLatin1String("-0.0"))
        text = QStringLiteral("0.0");
    return text + QStringLiteral(" °C");
}

QString TimeCell(const QDateTime& time) {
    if (!time.isValid())
        return kNoValue;
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" (UTC%1%2:%3)")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString OrNone(const QString& text) {
    return text.trimmed().isEmpty() ? kNoValue : text;
}

// ---- What the page says, before any of it is placed ------------------------------------

struct Cell {
    QString text;
    QColor color = kInk;
    bool bold = false;
    Qt::TextElideMode elide = Qt::ElideRight;
    int lines = 1;  // at most; the row grows for them
};
using Row = std::vector<Cell>;

struct Table {
    QString heading;
    std::vector<double> widths;  // parts of the page's width
    Row header;
    std::vector<Row> rows;
    std::vector<bool> marked;  // rows drawn on a tint: as left differs from as found
    QString empty;             // the one line when there are no rows
};

struct Content {
    QString title, subtitle;
    bool passed = false, interrupted = false;
    std::vector<std::pair<QString, QString>> facts;  // label, value; two to a line
    QString profile;
    Table items, settings, trims;
    QString footerLeft, footerRight;
};

Table ItemsTable(const ModuleRecord& record) {
    Table t;
    t.heading = QCoreApplication::translate("RecordReport", "调试前后 (as found / as left)");
    t.widths = {52, 24, 42, 42, 20};
    t.header = {{QCoreApplication::translate("RecordReport", "项目")},
                {QCoreApplication::translate("RecordReport", "代码")},
                {QCoreApplication::translate("RecordReport", "调试前")},
                {QCoreApplication::translate("RecordReport", "调试后")},
                {QCoreApplication::translate("RecordReport", "变化")}};
    for (Item item : kAllItems) {
        const Value found = record.asFound[item];
        const Value left = record.asLeft[item];
        const auto cell = [&](const Value& v) {
            Cell c{ValueCell(item, v)};
            if (IsFault(item, v) || v.unread())
                c.color = kFail;
            else if (!v.known())
                c.color = kMuted;
            return c;
        };
        // An invalid value put right was changed too.
        const bool changed =
            found != left && left.known() && (found.known() || found.kind == Value::Kind::Invalid);
        const bool isSetting = !IsReading(item);
        t.rows.push_back(
            {{ItemCaption(item)},
             {ItemName(item), kMuted},
             cell(found),
             cell(left),
             {changed && isSetting ? QCoreApplication::translate("RecordReport", "已更改")
                                   : QString(),
              kInk}});
        t.marked.push_back(changed && isSetting);
    }
    return t;
}

Table SettingsTable(const ModuleRecord& record) {
    Table t;
    t.heading = QCoreApplication::translate("RecordReport", "设置结果");
    t.widths = {32, 24, 21, 22, 21, 60};
    t.header = {{QCoreApplication::translate("RecordReport", "设置")},
                {QCoreApplication::translate("RecordReport", "结果")},
                {QCoreApplication::translate("RecordReport", "调试前")},
                {QCoreApplication::translate("RecordReport", "目标值")},
                {QCoreApplication::translate("RecordReport", "调试后")},
                {QCoreApplication::translate("RecordReport", "原因")}};
    t.empty = record.profile ? QCoreApplication::translate("RecordReport", "配置文件未要求任何设置")
                             : QCoreApplication::translate("RecordReport", "未写入任何设置");
    for (const SettingResult& s : record.settings) {
        QString reason;
        if (s.reason != Reason::None)
            reason = ReasonLabel(s.reason) + QStringLiteral(" (") + ReasonName(s.reason) +
                     QLatin1Char(')');
        if (!s.detail.isEmpty())
            reason += (reason.isEmpty() ? QString() : QStringLiteral(": ")) + s.detail;
        const QColor resultColor = s.passed() ? kPass : kFail;
        t.rows.push_back({{ItemCaption(s.item) + QStringLiteral(" ") + ItemName(s.item)},
                          {OutcomeLabel(s.outcome), resultColor, !s.passed()},
                          {ValueCell(s.item, s.found)},
                          {ValueCell(s.item, s.wanted), kInk, true},
                          {ValueCell(s.item, s.left)},
                          {OrNone(reason), s.passed() ? kMuted : kFail, false, Qt::ElideRight, 2}});
        t.marked.push_back(false);
    }
    return t;
}

Table TrimsTable(const ModuleRecord& record) {
    Table t;
    t.heading = QCoreApplication::translate("RecordReport", "偏移校准");
    t.widths = {17, 21, 21, 21, 21, 22, 22, 35};
    t.header = {{QCoreApplication::translate("RecordReport", "通道")},
                {QCoreApplication::translate("RecordReport", "参考值")},
                {QCoreApplication::translate("RecordReport", "读数")},
                {QCoreApplication::translate("RecordReport", "原偏移")},
                {QCoreApplication::translate("RecordReport", "新偏移")},
                {QCoreApplication::translate("RecordReport", "校准前误差")},
                {QCoreApplication::translate("RecordReport", "校准后误差")},
                {QCoreApplication::translate("RecordReport", "结果")}};
    t.empty = QCoreApplication::translate("RecordReport", "未做偏移校准");
    for (const QJsonValue& entry : record.trims) {
        const QJsonObject o = entry.toObject();
        const QString end = o.value(QStringLiteral("result")).toString();
        const bool passed = end == QLatin1String("pass");
        QString result = TrimResultLabel(end);
        if (!passed && o.value(QStringLiteral("written")).toBool())
            result += QCoreApplication::translate("RecordReport", ", 新偏移已写入");
        t.rows.push_back({{OrNone(o.value(QStringLiteral("channel")).toString())},
                          {Degrees(o.value(QStringLiteral("reference")))},
                          {Degrees(o.value(QStringLiteral("reading")))},
                          {Degrees(o.value(QStringLiteral("offset_old")))},
                          {Degrees(o.value(QStringLiteral("offset_new"))), kInk, true},
                          {Degrees(o.value(QStringLiteral("error_before")))},
                          {Degrees(o.value(QStringLiteral("error_after"))), kInk, true},
                          {result, passed ? kPass : kFail, !passed, Qt::ElideRight, 2}});
        t.marked.push_back(false);
    }
    return t;
}

Content Describe(const ModuleRecord& record, const QString& jsonFileName) {
    Content c;
    c.title = QCoreApplication::translate("RecordReport", "KX72-P 模块调试记录");
    c.subtitle = QCoreApplication::translate("RecordReport", "双通道热电阻温度变送器 · Modbus-RTU");
    c.passed = record.passed;
    c.interrupted = record.interrupted;
    const QString port =
        record.device.isEmpty() || record.device == record.port
            ? OrNone(record.port)
            : record.port + QStringLiteral(" (") + record.device + QLatin1Char(')');
    c.facts = {
        {QCoreApplication::translate("RecordReport", "位号"), OrNone(record.tag)},
        {QCoreApplication::translate("RecordReport", "操作员"), OrNone(record.operatorName)},
        {QCoreApplication::translate("RecordReport", "端口"), port},
        {QCoreApplication::translate("RecordReport", "日期时间"), TimeCell(record.time)},
        {QCoreApplication::translate("RecordReport", "站地址"),
         ValueCell(Item::Address, record.asLeft[Item::Address])},
        {QCoreApplication::translate("RecordReport", "现波特率"),
         record.baudNow ? QString::number(*record.baudNow) + QStringLiteral(" bit/s") : kNoValue},
    };
    c.profile = record.profile ? OrNone(record.profile->path)
                               : QCoreApplication::translate("RecordReport", "无 (直接写入)");
    c.items = ItemsTable(record);
    c.settings = SettingsTable(record);
    c.trims = TrimsTable(record);
    c.footerLeft = QCoreApplication::translate("RecordReport", "记录文件: %1").arg(jsonFileName);
#ifdef KX72_VERSION
    c.footerRight = QCoreApplication::translate("RecordReport", "KX72-P 调试软件 %1")
                        .arg(QStringLiteral(KX72_VERSION));
#else
    c.footerRight = QCoreApplication::translate("RecordReport", "KX72-P 调试软件");
#endif
    return c;
}

// The Song face, unshaped: shaping puts in glyphs that no character maps to (ligatures,
// alternate figures), and the PDF's text, read back by a search or a copy, would lack them.
QFont ReportFont(double points, bool bold) {
    QFont font = SongFont(points, bold);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// ---- Placing it on the page ---------------------------------------------------------------

// How much of it goes on the page: the sizes scaled, and at the smallest scale the rows of
// the longer tables cut short.
struct Fit {
    double scale = 1.0;
    int settingRows = -1, trimRows = -1;  // -1: all
};

// Lays the page out from the top, drawing only when asked: the same code measures and
// draws, so what was measured is what is drawn.
class Sheet {
public:
    Sheet(QPainter& painter, double width, double unitsPerMm, double scale, bool draw)
        : p_(painter), width_(width), unitsPerMm_(unitsPerMm), scale_(scale), draw_(draw) {}

    double y = 0;

    double mm(double v) const { return v * unitsPerMm_; }
    double width() const { return width_; }

    QFont font(double points, bool bold = false) const { return ReportFont(points * scale_, bold); }
    QFontMetricsF metrics(const QFont& f) const { return QFontMetricsF(f, p_.device()); }

    void text(const QRectF& rect, int flags, const QString& text, const QFont& f,
              const QColor& color, Qt::TextElideMode elide = Qt::ElideRight) {
        if (!draw_)
            return;
        const QString shown = metrics(f).elidedText(text, elide, rect.width());
        for (QChar c : shown) drawn_.insert(c);
        p_.setFont(f);
        p_.setPen(color);
        p_.drawText(rect, flags, shown);
    }
    // The text broken into lines of the width, at most maxLines, the last one elided.
    QStringList wrap(const QString& text, const QFont& f, double width, int maxLines) const {
        if (maxLines <= 1)
            return {text};
        QTextLayout layout(text, f, p_.device());
        QStringList out;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (out.size() + 1 == maxLines) {
                out << text.mid(line.textStart());
                break;
            }
            out << text.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        return out.isEmpty() ? QStringList{text} : out;
    }

    void fill(const QRectF& rect, const QColor& color) {
        if (draw_)
            p_.fillRect(rect, color);
    }
    void line(double x1, double y1, double x2, double y2, const QColor& color, double widthMm) {
        if (!draw_)
            return;
        p_.setPen(QPen(color, mm(widthMm)));
        p_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void frame(const QRectF& rect, const QColor& color, double widthMm) {
        if (!draw_)
            return;
        p_.setPen(QPen(color, mm(widthMm)));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(rect);
    }

    // Every character drawn so far.
    const QSet<QChar>& drawn() const { return drawn_; }

private:
    QPainter& p_;
    double width_, unitsPerMm_, scale_;
    bool draw_;
    QSet<QChar> drawn_;
};

void Header(Sheet& s, const Content& c) {
    const QFont title = s.font(18, true);
    const QFont subtitle = s.font(9.5);
    const QFont verdict = s.font(24, true);
    const QFont note = s.font(12, true);

    // The verdict: a box at the right, green or red, with 已中断 under it when the work was
    // stopped before its end.
    const QColor colour = c.passed ? kPass : kFail;
    const QString passWord = QCoreApplication::translate("RecordReport", "通过");
    const QString failWord = QCoreApplication::translate("RecordReport", "未通过");
    const QString interruptedWord = QCoreApplication::translate("RecordReport", "已中断");
    const QString word = c.passed ? passWord : failWord;
    const double verdictHeight = s.metrics(verdict).height();
    const double noteHeight = c.interrupted ? s.metrics(note).height() : 0;
    // One width for either verdict, so that the box stays where it is; the longer word sets it
    // (in a translation it need not be the one that fails).
    const double boxWidth = std::max({s.metrics(verdict).horizontalAdvance(passWord),
                                      s.metrics(verdict).horizontalAdvance(failWord),
                                      s.metrics(note).horizontalAdvance(interruptedWord)}) +
                            s.mm(8);
    const double boxHeight = verdictHeight + noteHeight + s.mm(3);
    const QRectF box(s.width() - boxWidth, s.y, boxWidth, boxHeight);
    s.frame(box, colour, 0.6);
    s.text(QRectF(box.left(), box.top() + s.mm(1.5), box.width(), verdictHeight), Qt::AlignCenter,
           word, verdict, colour);
    if (c.interrupted)
        s.text(QRectF(box.left(), box.top() + s.mm(1.5) + verdictHeight, box.width(), noteHeight),
               Qt::AlignCenter, interruptedWord, note, kFail);

    const double textWidth = s.width() - boxWidth - s.mm(4);
    const double titleHeight = s.metrics(title).height();
    const double subtitleHeight = s.metrics(subtitle).height();
    s.text(QRectF(0, s.y + s.mm(1), textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
           c.title, title, kInk);
    s.text(QRectF(0, s.y + s.mm(1) + titleHeight, textWidth, subtitleHeight),
           Qt::AlignLeft | Qt::AlignVCenter, c.subtitle, subtitle, kMuted);
    s.y += std::max(boxHeight, s.mm(1) + titleHeight + subtitleHeight) + s.mm(2.5);
    s.line(0, s.y, s.width(), s.y, kInk, 0.5);
    s.y += s.mm(3);
}

void Facts(Sheet& s, const Content& c) {
    const QFont label = s.font(10);
    const QFont value = s.font(10, true);
    const double lineHeight = s.metrics(value).height() * 1.45;
    const double half = s.width() / 2;
    const double labelWidth = s.mm(20);
    for (std::size_t i = 0; i < c.facts.size(); i += 2) {
        for (std::size_t j = i; j < i + 2 && j < c.facts.size(); ++j) {
            const double x = (j - i) * half;
            s.text(QRectF(x, s.y, labelWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   c.facts[j].first, label, kMuted);
            s.text(QRectF(x + labelWidth, s.y, half - labelWidth - s.mm(3), lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, c.facts[j].second, value, kInk,
                   Qt::ElideMiddle);
        }
        s.y += lineHeight;
    }
    s.text(QRectF(0, s.y, labelWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
           QCoreApplication::translate("RecordReport", "配置文件"), label, kMuted);
    s.text(QRectF(labelWidth, s.y, s.width() - labelWidth, lineHeight),
           Qt::AlignLeft | Qt::AlignVCenter, c.profile, s.font(10), kInk, Qt::ElideMiddle);
    s.y += lineHeight + s.mm(2);
}

// A table with its heading; rows beyond maxRows (when not -1) are summed up in a last line.
void DrawTable(Sheet& s, const Table& t, int maxRows) {
    const QFont heading = s.font(11.5, true);
    const QFont headerFont = s.font(9, true);
    const QFont body = s.font(9);
    const QFont bodyBold = s.font(9, true);
    const double headingHeight = s.metrics(heading).height();
    const double rowHeight = s.metrics(body).height() * 1.55;
    const double pad = s.mm(1.6);

    s.y += s.mm(2);
    s.text(QRectF(0, s.y, s.width(), headingHeight), Qt::AlignLeft | Qt::AlignVCenter, t.heading,
           heading, kInk);
    s.y += headingHeight + s.mm(1.2);

    double total = 0;
    for (double w : t.widths) total += w;
    std::vector<double> left = {0};
    for (double w : t.widths) left.push_back(left.back() + w / total * s.width());

    const double top = s.y;
    const double lineHeight = s.metrics(body).height();
    const auto drawRow = [&](const Row& row, bool header, bool marked) {
        std::vector<QStringList> cells;
        int most = 1;
        for (std::size_t i = 0; i < row.size() && i + 1 < left.size(); ++i) {
            const Cell& cell = row[i];
            const QFont& f = header ? headerFont : (cell.bold ? bodyBold : body);
            cells.push_back(s.wrap(cell.text, f, left[i + 1] - left[i] - 2 * pad, cell.lines));
            most = std::max(most, static_cast<int>(cells.back().size()));
        }
        const double height = rowHeight + (most - 1) * lineHeight;
        if (header)
            s.fill(QRectF(0, s.y + s.mm(kRowRuleMm), s.width(), height - s.mm(kRowRuleMm)),
                   kHeaderFill);
        else if (marked)
            s.fill(QRectF(0, s.y + s.mm(kRowRuleMm), s.width(), height - s.mm(kRowRuleMm)),
                   kChangedFill);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Cell& cell = row[i];
            const QFont& f = header ? headerFont : (cell.bold ? bodyBold : body);
            const double n = static_cast<double>(cells[i].size());
            double y = s.y + (height - n * lineHeight) / 2;
            for (const QString& line : cells[i]) {
                s.text(QRectF(left[i] + pad, y, left[i + 1] - left[i] - 2 * pad, lineHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, line, f, header ? kInk : cell.color,
                       cell.elide);
                y += lineHeight;
            }
        }
        s.y += height;
        s.line(0, s.y, s.width(), s.y, kRule, header ? 0.3 : kRowRuleMm);
    };
    const auto drawLine = [&](const QString& text, const QColor& color) {
        s.text(QRectF(pad, s.y, s.width() - 2 * pad, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
               text, body, color);
        s.y += rowHeight;
    };

    drawRow(t.header, true, false);
    const std::size_t shown =
        maxRows < 0 ? t.rows.size() : std::min(t.rows.size(), static_cast<std::size_t>(maxRows));
    for (std::size_t r = 0; r < shown; ++r)
        drawRow(t.rows[r], false, r < t.marked.size() && t.marked[r]);
    if (t.rows.empty())
        drawLine(t.empty, kMuted);
    else if (shown < t.rows.size())
        drawLine(QCoreApplication::translate("RecordReport", "…… 另有 %1 项未列出, 详见记录文件")
                     .arg(t.rows.size() - shown),
                 kMuted);
    s.frame(QRectF(0, top, s.width(), s.y - top), kRule, 0.3);
    // The columns' rules run through the header and the rows, not through a summary line.
    const double columnsBottom = t.rows.empty() || shown < t.rows.size() ? s.y - rowHeight : s.y;
    for (std::size_t i = 1; i + 1 < left.size(); ++i)
        s.line(left[i], top, left[i], columnsBottom, kRule, 0.15);
    s.y += s.mm(1.5);
}

// Everything above the footer; returns where it ends.
double Compose(Sheet& s, const Content& c, const Fit& fit) {
    Header(s, c);
    Facts(s, c);
    DrawTable(s, c.items, -1);
    DrawTable(s, c.settings, fit.settingRows);
    DrawTable(s, c.trims, fit.trimRows);
    return s.y;
}

double FooterHeight(Sheet& s) {
    return s.metrics(s.font(8.5)).height() + s.mm(3);
}

void Footer(Sheet& s, const Content& c, double pageHeight) {
    const QFont f = s.font(8.5);
    const double h = s.metrics(f).height();
    const double top = pageHeight - h;
    s.line(0, top - s.mm(1.5), s.width(), top - s.mm(1.5), kRule, 0.3);
    const double rightWidth = s.metrics(f).horizontalAdvance(c.footerRight) + s.mm(1);
    s.text(QRectF(0, top, s.width() - rightWidth - s.mm(4), h), Qt::AlignLeft | Qt::AlignVCenter,
           c.footerLeft, f, kMuted, Qt::ElideMiddle);
    s.text(QRectF(s.width() - rightWidth, top, rightWidth, h), Qt::AlignRight | Qt::AlignVCenter,
           c.footerRight, f, kMuted);
}

// The largest scale at which everything fits; at the smallest, the settings and then the
// trims are cut short until it fits.
Fit ChooseFit(QPainter& painter, const Content& c, double width, double height, double unitsPerMm) {
    const auto fits = [&](const Fit& fit) {
        Sheet s(painter, width, unitsPerMm, fit.scale, false);
        const double footer = FooterHeight(s);
        return Compose(s, c, fit) <= height - footer;
    };
    Fit fit;
    constexpr int kSteps = 5;  // from 1 down to kMinScale
    for (int step = 0; step <= kSteps; ++step) {
        fit.scale = 1.0 - (1.0 - kMinScale) * step / kSteps;
        if (fits(fit))
            return fit;
    }
    fit.settingRows = static_cast<int>(c.settings.rows.size());
    fit.trimRows = static_cast<int>(c.trims.rows.size());
    while (!fits(fit) && (fit.settingRows > 1 || fit.trimRows > 1)) {
        if (fit.settingRows >= fit.trimRows && fit.settingRows > 1)
            --fit.settingRows;
        else
            --fit.trimRows;
    }
    return fit;
}

}  // namespace

bool WriteRecordPdf(const ModuleRecord& record, const QString& path, QString* error,
                    const QString& jsonFileName) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QCoreApplication::translate("RecordReport", "PDF 未保存: %1").arg(why);
        return false;
    };
    RegisterSongFontSubstitutions();
    const Content content =
        Describe(record, jsonFileName.isEmpty() ? RecordJsonFileName(record) : jsonFileName);
    QByteArray pdf;
    QSet<QChar> drawn;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                         QPageLayout::Millimeter));
        writer.setTitle(content.title +
                        (record.tag.isEmpty() ? QString() : QStringLiteral(" ") + record.tag));
        writer.setCreator(content.footerRight);
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QCoreApplication::translate("RecordReport", "无法生成页面"));
        painter.setRenderHint(QPainter::Antialiasing);
        const double unitsPerMm = writer.resolution() / 25.4;
        const double width = writer.width();
        const double height = writer.height();
        const Fit fit = ChooseFit(painter, content, width, height, unitsPerMm);
        Sheet sheet(painter, width, unitsPerMm, fit.scale, true);
        Compose(sheet, content, fit);
        Footer(sheet, content, height);
        drawn = sheet.drawn();
        painter.end();
    }
    FixReadBack(pdf, ReadBackFixes(drawn, {ReportFont(10, false), ReportFont(10, true)}));

    // Into a file beside the target that takes its name only when complete: a failed write
    // leaves any earlier report as it was and no half of a new one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QCoreApplication::translate("RecordReport", "无法创建 %1: %2")
                        .arg(path, file.errorString()));
    if (file.write(pdf) != pdf.size() || !file.commit())
        return fail(QCoreApplication::translate("RecordReport", "无法写入 %1: %2")
                        .arg(path, file.errorString()));
    return true;
}

}  // namespace kx72
