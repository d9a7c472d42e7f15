#include "Profile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <map>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "FrameCodec.h"
#include "Instruments.h"

namespace kx72::commission {
namespace {

// Far beyond any profile written by hand; keeps a wrong path (a device, a log) from being
// read whole.
constexpr qint64 kMaxProfileBytes = 1 << 20;

// Degrees. A tolerance wider than the offsets' span would pass any trim; a reference lies in
// the RTD's range.
constexpr double kMaxTolerance = 12.8;
constexpr double kMinReference = -200.0;
constexpr double kMaxReference = 850.0;

// The step from one module's station address to the next one's.
const QLatin1String kAddressStepKey("address_step");

// The settings of the item table, the address's step beside the address, then the keys of
// the trims.
const QStringList& KnownKeys() {
    static const QStringList keys = [] {
        QStringList out;
        for (const ItemRow& row : kItemTable) {
            if (!IsSettingRow(row))
                continue;
            out << QLatin1String(row.name);
            if (row.kind == ItemKind::Address)
                out << kAddressStepKey;
        }
        out << QStringLiteral("tolerance") << QStringLiteral("reference1")
            << QStringLiteral("reference2") << QStringLiteral("instrument")
            << QStringLiteral("decision_rule") << QStringLiteral("as_found_check");
        return out;
    }();
    return keys;
}

std::optional<Item> SettingOfKey(const QString& key) {
    const auto item = ItemFromName(key);
    return item && !IsReading(*item) ? item : std::nullopt;
}

QString BaudList() {
    QStringList parts;
    for (std::int32_t rate : UsableRates()) parts << QString::number(rate);
    return parts.join(QStringLiteral(", "));
}

// A line as a person can recognise it in a message, not a whole screen of it.
QString Shown(const QString& text) {
    constexpr int kMax = 40;
    return text.size() <= kMax ? text : text.left(kMax) + QStringLiteral("…");
}

bool IsMinus(QChar c) {
    return c == QLatin1Char('-') || c == QChar(0x2212);
}

// A whole number: an optional sign and ASCII digits, nothing else ("5.0" and "5e0" are not).
// nullopt when the text is not one; the value saturates so that a long run of digits is
// out of range rather than not a number.
std::optional<long long> WholeNumber(const QString& text) {
    int i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || IsMinus(text[0]))) {
        negative = IsMinus(text[0]);
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    long long n = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        if (n < 1000000000000LL)
            n = n * 10 + (c.unicode() - '0');
    }
    return negative ? -n : n;
}

QString OffsetText(long long tenths) {
    return QString::fromStdString(ReadingText(static_cast<float>(tenths)));
}

// A whole number within lo..hi, stored in n; returns the message for a bad value, "" when good.
QString TakeWholeNumber(const QString& key, const QString& value, int lo, int hi, int& n) {
    const auto whole = WholeNumber(value);
    if (!whole)
        return QCoreApplication::translate("Profile", "%1 须为整数 (%2 到 %3), 不能为 %4")
            .arg(key, QString::number(lo), QString::number(hi),
                 QStringLiteral("\"%1\"").arg(Shown(value)));
    if (*whole < lo || *whole > hi)
        return QCoreApplication::translate("Profile", "%1 须在 %2 到 %3 之间, 不能为 %4")
            .arg(key, QString::number(lo), QString::number(hi), Shown(value));
    n = static_cast<int>(*whole);
    return {};
}

// Checks the value of a setting's key and stores it; returns the message for a bad value,
// "" when good.
QString TakeSetting(Profile& p, const ItemRow& row, const QString& value) {
    const QString key = QLatin1String(row.name);
    const QString asWritten = QStringLiteral("\"%1\"").arg(Shown(value));
    switch (row.kind) {
        case ItemKind::Address: {
            int n = 0;
            const QString bad =
                TakeWholeNumber(key, value, row.domain.lowest, row.domain.highest, n);
            if (bad.isEmpty())
                p.settings[row.item] = Value::of(n);
            return bad;
        }
        case ItemKind::Rate: {
            const auto n = WholeNumber(value);
            if (!n)
                return QCoreApplication::translate("Profile", "baud 须为整数, 不能为 %1 (可用: %2)")
                    .arg(asWritten, BaudList());
            const auto& rates = UsableRates();
            if (std::find(rates.begin(), rates.end(), *n) != rates.end()) {
                p.settings[row.item] = Value::of(static_cast<std::int32_t>(*n));
                return {};
            }
            const QString refused =
                *n == 43000 ? QCoreApplication::translate(
                                  "Profile", "baud 不能为 %1, 模块不能以此速率工作 (可用: %2)")
                : *n == 56000
                    ? QCoreApplication::translate(
                          "Profile",
                          "baud 不能为 %1, 本工具以此速率既不能打开也不能找到模块 (可用: %2)")
                    : QCoreApplication::translate("Profile", "baud 不能为 %1 (可用: %2)");
            return refused.arg(Shown(value), BaudList());
        }
        case ItemKind::Type: {
            // The name is unambiguous in any case, and a hand-written "pt100" means PT100.
            const auto type = SensorTypeFromName(value.toUpper());
            if (!type)
                return QCoreApplication::translate("Profile", "%1 须为 PT100 或 PT1000, 不能为 %2")
                    .arg(key, asWritten);
            p.settings[row.item] = Value::of(static_cast<std::int32_t>(*type));
            return {};
        }
        case ItemKind::Offset: {
            // Tenths as the window takes them, then the range the module's boxes advertise.
            const auto tenths = RoundDecimal(value.toStdString(), 1);
            const QString lowest = OffsetText(row.domain.lowest);
            const QString highest = OffsetText(row.domain.highest);
            if (!tenths)
                return QCoreApplication::translate("Profile",
                                                   "%1 须为数字 (摄氏度, %2 到 %3), 不能为 %4")
                    .arg(key, lowest, highest, asWritten);
            if (*tenths < row.domain.lowest || *tenths > row.domain.highest) {
                // A value too far out is not worth showing rounded.
                if (*tenths <= -1000000 || *tenths >= 1000000)
                    return QCoreApplication::translate(
                               "Profile", "%1 须在 %2 到 %3 之间 (摄氏度, 取到 0.1), 不能为 %4")
                        .arg(key, lowest, highest, Shown(value));
                return QCoreApplication::translate(
                           "Profile",
                           "%1 须在 %2 到 %3 之间 (摄氏度, 取到 0.1), 不能为 %4 (取到 0.1 为 %5)")
                    .arg(key, lowest, highest, Shown(value), OffsetText(*tenths));
            }
            p.settings[row.item] = Value::of(static_cast<std::int32_t>(*tenths));
            return {};
        }
        case ItemKind::Reading:
            break;
    }
    return {};
}

// Checks one key's value and stores it; returns the message for a bad value, "" when good.
QString TakeValue(Profile& p, const QString& key, const QString& value) {
    if (const auto item = SettingOfKey(key))
        return TakeSetting(p, Row(*item), value);

    const QString asWritten = QStringLiteral("\"%1\"").arg(Shown(value));
    const std::string text = value.toStdString();
    if (key == kAddressStepKey) {
        // Steps that keep two modules in a row within the addresses.
        const Domain& addresses = Row(Item::Address).domain;
        int step = 0;
        const QString bad =
            TakeWholeNumber(key, value, 1, addresses.highest - addresses.lowest, step);
        if (bad.isEmpty())
            p.addressStep = step;
        return bad;
    }

    if (key == QLatin1String("instrument")) {
        if (!IsInstrumentId(value))
            return QCoreApplication::translate(
                       "Profile",
                       "instrument 须为参考仪器编号 (只可用字母、数字、-、_ 和 .), 不能为 %1")
                .arg(asWritten);
        p.instrument = value;
        return {};
    }
    if (key == QLatin1String("decision_rule")) {
        const auto rule = DecisionRuleFromName(value);
        if (!rule)
            return QCoreApplication::translate("Profile",
                                               "decision_rule 须为 simple 或 guarded, 不能为 %1")
                .arg(asWritten);
        p.decisionRule = *rule;
        return {};
    }
    if (key == QLatin1String("as_found_check")) {
        const QString v = value.toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes")) {
            p.asFoundCheck = true;
        } else if (v == QLatin1String("false") || v == QLatin1String("0") ||
                   v == QLatin1String("no")) {
            p.asFoundCheck = false;
        } else {
            return QCoreApplication::translate(
                       "Profile",
                       "as_found_check 须为 true 或 false (也可写 1/0、yes/no), 不能为 %1")
                .arg(asWritten);
        }
        return {};
    }

    const auto number = ParseDecimal(text);
    if (key == QLatin1String("tolerance")) {
        if (!number)
            return QCoreApplication::translate(
                       "Profile", "tolerance 须为数字 (摄氏度, 大于 0 且不超过 12.8), 不能为 %1")
                .arg(asWritten);
        if (!(*number > 0.0 && *number <= kMaxTolerance))
            return QCoreApplication::translate(
                       "Profile", "tolerance 须大于 0 且不超过 12.8 (摄氏度), 不能为 %1")
                .arg(Shown(value));
        p.tolerance = *number;
        return {};
    }

    // reference1, reference2: the RTD's range.
    if (!number)
        return QCoreApplication::translate("Profile",
                                           "%1 须为数字 (摄氏度, -200 到 850), 不能为 %2")
            .arg(key, asWritten);
    if (!(*number >= kMinReference && *number <= kMaxReference))
        return QCoreApplication::translate("Profile",
                                           "%1 须在 -200 到 850 之间 (摄氏度), 不能为 %2")
            .arg(key, Shown(value));
    (key == QLatin1String("reference1") ? p.reference1 : p.reference2) = *number;
    return {};
}

// Why a path that is no regular file is not read.
QString NotRegular(bool folder) {
    return folder ? QCoreApplication::translate("Profile", "这是一个文件夹")
                  : QCoreApplication::translate("Profile", "不是普通文件");
}

#ifdef Q_OS_UNIX
// Reads up to kMaxProfileBytes + 1 bytes of a regular file into bytes; "" when done, else why
// not. The path may be swapped for a FIFO or a device after it was looked at: opened without
// waiting (a FIFO without a writer would block the open, deaf to signals), the open file is
// what is judged, and only a regular file is read.
QString ReadRegularFile(const QString& path, QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return QCoreApplication::translate("Profile", "文件不存在");
        if (error == EACCES)
            return QCoreApplication::translate("Profile", "无读取权限");
        return qt_error_string(error);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return qt_error_string(errno);
    if (!S_ISREG(status.st_mode))
        return NotRegular(S_ISDIR(status.st_mode));
    bytes.clear();
    char chunk[16384];
    while (bytes.size() <= kMaxProfileBytes) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return qt_error_string(errno);
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<qsizetype>(got));
    }
    return {};
}
#else
QString ReadRegularFile(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QFileInfo(path).isReadable() ? file.errorString()
                                            : QCoreApplication::translate("Profile", "无读取权限");
    if (file.isSequential())
        return NotRegular(false);
    bytes = file.read(kMaxProfileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return {};
}
#endif

}  // namespace

ProfileReading ReadProfile(const QByteArray& bytes, const QString& path) {
    Profile profile;
    profile.path = path;
    ProfileReading reading;
    auto fail = [&reading](int line, const QString& message) {
        reading.errors.push_back({line, QCoreApplication::translate("Profile", "第 %1 行: %2")
                                            .arg(QString::number(line), message)});
    };

    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);

    bool inSection = false;
    int sectionLine = 0;
    std::map<QString, int> seen;  // key -> the line that gave it first
    const QList<QByteArray> lines = text.split('\n');
    for (int index = 0; index < lines.size(); ++index) {
        const int number = index + 1;
        // Each line on its own, so that a bad byte names its line and spoils no other. A BOM
        // inside the text is kept as a character and makes its line unreadable.
        QStringDecoder decoder(
            QStringConverter::Utf8,
            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QString raw = decoder.decode(lines[index]);
        if (decoder.hasError()) {
            fail(number, QCoreApplication::translate("Profile", "不是有效的 UTF-8 文本"));
            continue;
        }
        if (raw.contains(QChar(0xFEFF))) {
            // Invisible, and it would make the key or value another text than it looks.
            fail(number, QCoreApplication::translate(
                             "Profile", "含有字节顺序标记 (BOM, U+FEFF), 它只能在文件开头"));
            continue;
        }
        const QString line = raw.trimmed();  // also takes the CR of a CRLF line end
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;

        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (name != QLatin1String("profile"))
                fail(number, QCoreApplication::translate("Profile",
                                                         "未知的节 [%1] (只能有一个 [profile] 节)")
                                 .arg(Shown(name)));
            else if (inSection)
                fail(number,
                     QCoreApplication::translate(
                         "Profile", "[profile] 重复 (第 %1 行已有, 只能有一个 [profile] 节)")
                         .arg(sectionLine));
            if (!inSection) {
                inSection = true;
                sectionLine = number;
            }
            continue;
        }

        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? QString() : line.left(eq).trimmed();
        if (eq < 0 || key.isEmpty()) {
            fail(number, QCoreApplication::translate(
                             "Profile", "无法识别 \"%1\" (应为 键 = 值、[profile]、注释或空行)")
                             .arg(Shown(line)));
            continue;
        }
        const QString value = line.mid(eq + 1).trimmed();

        if (!KnownKeys().contains(key)) {
            const QString lower = key.toLower();
            fail(number,
                 KnownKeys().contains(lower)
                     ? QCoreApplication::translate("Profile", "未知的键 \"%1\" (键须为小写: %2)")
                           .arg(Shown(key), lower)
                     : QCoreApplication::translate("Profile", "未知的键 \"%1\" (可用: %2)")
                           .arg(Shown(key), KnownKeys().join(QStringLiteral(", "))));
            continue;
        }
        if (!inSection) {
            fail(number, QCoreApplication::translate(
                             "Profile", "%1 写在 [profile] 之前 (键须在 [profile] 节内)")
                             .arg(key));
            continue;
        }
        const auto [it, first] = seen.emplace(key, number);
        if (!first) {
            fail(number, QCoreApplication::translate("Profile", "%1 重复 (第 %2 行已给出)")
                             .arg(key, QString::number(it->second)));
            continue;
        }
        if (value.isEmpty()) {
            fail(number, QCoreApplication::translate("Profile", "%1 缺少值").arg(key));
            continue;
        }
        const QString bad = TakeValue(profile, key, value);
        if (!bad.isEmpty()) {
            fail(number, bad);
            continue;
        }
        profile.entries.push_back({number, key, value});
    }

    if (reading.errors.empty())
        reading.profile = std::move(profile);
    return reading;
}

ProfileReading ReadProfileFile(const QString& path, QByteArray* bytesRead) {
    if (bytesRead)
        bytesRead->clear();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    auto unreadable = [&absolute](const QString& why) {
        ProfileReading reading;
        reading.errors.push_back(
            {0,
             QCoreApplication::translate("Profile", "无法读取配置文件 %1: %2").arg(absolute, why)});
        return reading;
    };
    // What the path names now, so that a device is not even opened; what is read is judged
    // again on the open file.
    const QFileInfo info(absolute);
    if (!info.exists())
        return unreadable(QCoreApplication::translate("Profile", "文件不存在"));
    if (!info.isFile())
        return unreadable(NotRegular(info.isDir()));
    QByteArray bytes;
    if (const QString why = ReadRegularFile(absolute, bytes); !why.isEmpty())
        return unreadable(why);
    if (bytes.size() > kMaxProfileBytes)
        return unreadable(QCoreApplication::translate("Profile", "文件过大 (超过 %1 字节)")
                              .arg(kMaxProfileBytes));
    if (bytesRead)
        *bytesRead = bytes;
    return ReadProfile(bytes, absolute);
}

Value Wanted(const Profile& p, Item item) {
    const auto found = p.settings.find(item);
    return found == p.settings.end() ? Value::none() : found->second;
}

QJsonObject ProfileJson(const Profile& p) {
    QJsonObject out;
    // From the values, so that a profile made in code shows as one read from a file.
    for (Item item : kSettings)
        if (const Value wanted = Wanted(p, item); wanted.known())
            out.insert(ItemName(item), JsonValue(item, wanted));
    if (p.addressStep)
        out.insert(QStringLiteral("address_step"), *p.addressStep);
    const bool toleranceWritten =
        std::any_of(p.entries.begin(), p.entries.end(),
                    [](const ProfileEntry& e) { return e.key == QLatin1String("tolerance"); });
    if (toleranceWritten || p.tolerance != Profile{}.tolerance)
        out.insert(QStringLiteral("tolerance"), p.tolerance);
    if (p.reference1)
        out.insert(QStringLiteral("reference1"), *p.reference1);
    if (p.reference2)
        out.insert(QStringLiteral("reference2"), *p.reference2);
    const auto written = [&p](const char* key) {
        return std::any_of(p.entries.begin(), p.entries.end(),
                           [key](const ProfileEntry& e) { return e.key == QLatin1String(key); });
    };
    if (!p.instrument.isEmpty())
        out.insert(QStringLiteral("instrument"), p.instrument);
    if (written("decision_rule") || p.decisionRule != Profile{}.decisionRule)
        out.insert(QStringLiteral("decision_rule"), DecisionRuleName(p.decisionRule));
    if (written("as_found_check") || p.asFoundCheck != Profile{}.asFoundCheck)
        out.insert(QStringLiteral("as_found_check"), p.asFoundCheck);
    out.insert(QStringLiteral("path"), p.path);
    QJsonArray raw;
    for (const ProfileEntry& entry : p.entries)
        raw.append(QJsonObject{{QStringLiteral("line"), entry.line},
                               {QStringLiteral("key"), entry.key},
                               {QStringLiteral("value"), entry.value}});
    out.insert(QStringLiteral("raw"), raw);
    return out;
}

}  // namespace kx72::commission
