// Every Chinese text in the sources an operator reads is marked for translation: a literal
// stands inside tr(), QCoreApplication::translate(), TrText() or QT_TRANSLATE_NOOP(), or
// continues one that does. A text left unmarked would stay Chinese under English.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <set>
#include <string>
#include <vector>

namespace {

// Offsets found in the source hold in the blanked text too, because blanking replaces one
// character with one space and never shifts anything.
struct Literal {
    int line;
    int start;  // offset of the opening quote in the blanked text
    int end;    // offset after the closing quote
    QString text;
};

// Looks at UTF-16 units in the range 4E00 to 9FFF, so a literal holding nothing but Chinese
// punctuation such as 。 (3002) does not count as Chinese.
bool HasChinese(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

// The file with comments blanked out (line breaks kept) and its string literals.
QString Blanked(const QString& source, std::vector<Literal>& literals) {
    QString out = source;
    int line = 1;
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        const QChar next = i + 1 < source.size() ? source[i + 1] : QChar();
        if (c == '\n') {
            ++line;
        } else if (c == '/' && next == '/') {
            while (i < source.size() && source[i] != '\n') out[i++] = ' ';
            // Steps back so that the loop's own ++i lands on the line break, which is then
            // counted. Without it the line numbers in the report would fall behind after each //
            // comment.
            --i;
        } else if (c == '/' && next == '*') {
            while (i + 1 < source.size() && !(source[i] == '*' && source[i + 1] == '/')) {
                if (source[i] == '\n')
                    ++line;
                else
                    out[i] = ' ';
                ++i;
            }
            // The loop above stops on the closing star. Both closing characters are blanked here,
            // and i ends on the slash so that it cannot open another comment.
            out[i] = ' ';
            if (i + 1 < source.size())
                out[++i] = ' ';
        } else if (c == '\'') {
            // Character literals are skipped whole, otherwise '"' would open a string and turn the
            // rest of the file inside out.
            for (++i; i < source.size() && source[i] != '\''; ++i) {
                if (source[i] == '\\')
                    ++i;
            }
        } else if (c == '"') {
            Literal literal{line, i, 0, {}};
            for (++i; i < source.size() && source[i] != '"'; ++i) {
                // A backslash takes the next character with it, so \" does not end the literal.
                // The text keeps its escapes as written.
                if (source[i] == '\\')
                    literal.text += source[i++];
                literal.text += source[i];
            }
            literal.end = i + 1;
            literals.push_back(literal);
        }
    }
    return out;
}

// Texts that are names, not words: the face the window asks for.
const std::set<QString> kNotForTranslation = {QStringLiteral("宋体")};

TEST(MarkedTexts, EveryChineseTextAnOperatorReadsIsMarkedForTranslation) {
    QFile list(QStringLiteral(KX72_TRANSLATED_SOURCES_LIST));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList files =
        QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // An empty or cut-off list would let the test pass without checking anything.
    ASSERT_GT(files.size(), 20);

    // Both patterns end in $, so the call has to open directly before the literal, with nothing
    // but space between.
    const QRegularExpression opensTr(QStringLiteral(R"((\btr|\bQT_TR_NOOP)\s*\(\s*$)"));
    // Here the text is the second argument, so the quoted context and its comma must come first.
    const QRegularExpression opensTranslate(QStringLiteral(
        R"((\btranslate|\bTrText|\bQT_TRANSLATE_NOOP)\s*\(\s*"[^"\n]*"\s*,\s*$)"));
    const QRegularExpression onlySpace(QStringLiteral(R"(^\s*$)"));
    std::vector<std::string> unmarked;
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        std::vector<Literal> literals;
        const QString code = Blanked(QString::fromUtf8(file.readAll()), literals);
        bool previousMarked = false;
        for (std::size_t k = 0; k < literals.size(); ++k) {
            const Literal& l = literals[k];
            // Adjacent literals are joined by the compiler, so one mark covers them all. A comment
            // between them is already spaces and does not break the chain.
            const bool continues = k > 0 && onlySpace.match(code.mid(literals[k - 1].end,
                                                                     l.start - literals[k - 1].end))
                                                .hasMatch();
            // At most 240 characters before the literal are searched: a start of 100 gives 0 to
            // 100, a start of 1000 gives 760 to 1000. Blanked comments use up this room as well.
            const QString before = code.mid(std::max(0, l.start - 240), std::min(l.start, 240));
            const bool marked = (continues && previousMarked) || opensTr.match(before).hasMatch() ||
                                opensTranslate.match(before).hasMatch();
            // Set for each literal, Chinese or not, so that the mark passes along a chain of any
            // length.
            previousMarked = marked;
            if (!marked && HasChinese(l.text) && !kNotForTranslation.count(l.text))
                unmarked.push_back(path.toStdString() + ":" + std::to_string(l.line) + ": \"" +
                                   l.text.toStdString() + "\"");
        }
    }
    std::string all;
    for (const std::string& u : unmarked) all += u + "\n";
    EXPECT_TRUE(unmarked.empty()) << unmarked.size() << " unmarked texts:\n" << all;
}

}  // namespace
