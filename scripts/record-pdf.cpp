// Writes the PDF page of a record JSON file that kx72ctl or the window filed, the way the
// tool writes it. Run by scripts/screenshots-tools.sh for the README's picture of a record.
//
//   kx72_record_pdf RECORD.json [OUTPUT.pdf]     (default: RECORD.pdf beside it)

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "Record.h"
#include "RecordReport.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() > 2 || args[0].startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: kx72_record_pdf RECORD.json [OUTPUT.pdf]\n");
        return 2;
    }
    const QString jsonPath = args[0];
    QFile file(jsonPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "kx72_record_pdf: %s: %s\n", qPrintable(jsonPath),
                     qPrintable(file.errorString()));
        return 1;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        std::fprintf(stderr, "kx72_record_pdf: %s is no record: %s\n", qPrintable(jsonPath),
                     qPrintable(parse.errorString()));
        return 1;
    }
    const QFileInfo info(jsonPath);
    const QString out = args.size() > 1
                            ? args[1]
                            : info.path() + QLatin1Char('/') + info.completeBaseName() + ".pdf";
    QString error;
    if (!kx72::WriteRecordPdf(kx72::commission::RecordFromJson(doc.object()), out, &error,
                              info.fileName())) {
        std::fprintf(stderr, "kx72_record_pdf: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(out));
    return 0;
}
