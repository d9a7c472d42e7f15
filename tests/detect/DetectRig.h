#pragma once
// Small helpers shared by the search tests: the probe and replies as bytes, and a recorder of
// the monitor's lines with the time each one was written.

#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FrameCodec.h"

namespace kx72::test {

// The probe as it must go out on the line: read 0000..0004 of slave 0, CRC low byte first.
inline ByteArray ProbeBytes() {
    return {0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x84, 0x18};
}

inline ByteArray WithCrc(ByteArray frame) {
    AppendCRC(frame);
    return frame;
}

// A module's answer to the probe: station address 1, baud-rate code 5, the rest 0.
inline ByteArray ProbeReply() {
    return WithCrc({0x00, 0x03, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00});
}

// Reading channel 1 (Command8) and an answer of 25.3 degrees.
inline ByteArray ReadCh1Request() {
    return WithCrc({0x00, 0x03, 0x00, 0x28, 0x00, 0x01});
}
inline ByteArray ReadCh1Reply() {
    return WithCrc({0x00, 0x03, 0x02, 0x00, 0xFD});
}

inline QString Hex(const ByteArray& bytes) {
    return QString::fromStdString(GetHEXString(bytes));
}

struct MonitorLine {
    std::uint64_t at;
    QString text;
};

// Records every whole line added to the monitor from now on, with clock() at that moment.
// One appended text with a line break inside gives two lines at the same time.
class MonitorRecorder {
public:
    MonitorRecorder(QPlainTextEdit* box, std::function<std::uint64_t()> clock)
        : box_(box), clock_(std::move(clock)) {
        seen_ = wholeLines().size();
        QObject::connect(box_, &QPlainTextEdit::textChanged, box_, [this] { take(); });
    }

    std::vector<MonitorLine> lines;

    QStringList texts() const {
        QStringList out;
        for (const auto& l : lines) out << l.text;
        return out;
    }
    // The last n lines (all when fewer).
    QStringList last(int n) const {
        const QStringList all = texts();
        return all.mid(std::max(0, static_cast<int>(all.size()) - n));
    }
    int indexOf(const QString& text) const { return static_cast<int>(texts().indexOf(text)); }
    bool contains(const QString& text) const { return indexOf(text) >= 0; }
    std::uint64_t timeOf(const QString& text) const {
        for (const auto& l : lines)
            if (l.text == text)
                return l.at;
        return ~0ull;
    }

private:
    QStringList wholeLines() const {
        QStringList all = box_->toPlainText().split(QChar('\n'));
        all.removeLast();  // what follows the last break is not a whole line yet
        return all;
    }
    void take() {
        const QStringList all = wholeLines();
        for (auto i = seen_; i < static_cast<std::size_t>(all.size()); ++i)
            lines.push_back({clock_(), all[static_cast<int>(i)]});
        seen_ = static_cast<std::size_t>(all.size());
    }

    QPlainTextEdit* box_;
    std::function<std::uint64_t()> clock_;
    std::size_t seen_ = 0;
};

inline QString StartLine(int port, int rate) {
    return QString::fromUtf8("开始检测: COM-%1, 波特率 = %2").arg(port).arg(rate);
}
inline QString EndLine(int port, int rate, bool ok) {
    return QString::fromUtf8("完成检测: COM-%1, 波特率 = %2, %3")
        .arg(port)
        .arg(rate)
        .arg(QString::fromUtf8(ok ? "通讯正常" : "通讯超时"));
}
inline QString ReceivedHead() {
    return QString::fromUtf8("收到: ");
}
inline QString ReceivedBytes(const ByteArray& bytes) {
    return QStringLiteral("    ") + Hex(bytes);
}
inline QString DoneLine() {
    return QString::fromUtf8("检测完成!");
}

}  // namespace kx72::test
