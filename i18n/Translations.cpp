/*
 * Loads translation files into translators that belong to the application, and gives the layers
 * without Qt a function that looks texts up in the same place. The starting language comes from
 * the saved setting and the system locale together.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "Settings.h"
#include "Texts.h"

namespace kx72 {
namespace {

std::string TranslateForLayersWithoutQt(const char* context, const char* source) {
    return QCoreApplication::translate(context, source).toStdString();
}

// Parented to the application, so it lives as long as the texts it gives.
bool InstallTranslator(QCoreApplication& app, const QString& file, const QString& folder = {}) {
    auto* translator = new QTranslator(&app);
    // A translator that loads nothing is deleted here; otherwise it would stay a child of the
    // application until exit.
    if (!translator->load(file, folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace

bool InstallQtTranslation(QCoreApplication& app, Language language) {
    return language != Language::Chinese ||
           InstallTranslator(app, QStringLiteral("qtbase_zh_CN"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool InstallTranslations(QCoreApplication& app, Language language) {
    SetProgramLanguage(language);
    SetTextTranslator(&TranslateForLayersWithoutQt);
    const bool qt = InstallQtTranslation(app, language);
    // A translation the language does not need counts as loaded. English with its file missing
    // gives qt true, ours false, so false.
    const bool ours = language != Language::English ||
                      InstallTranslator(app, QStringLiteral(":/i18n/kx72_en.qm"));
    return qt && ours;
}

Language ConfiguredLanguage() {
    return ChooseLanguage(OpenSettingsStore()->value(QStringLiteral("Config/Language")).toString(),
                          SystemLocaleName());
}

}  // namespace kx72
