#include "Translations.h"

#include <QCoreApplication>
#include <QTranslator>

#include "Settings.h"
#include "Texts.h"

namespace kx72 {
namespace {

std::string TranslateForLayersWithoutQt(const char* context, const char* source) {
    return QCoreApplication::translate(context, source).toStdString();
}

}  // namespace

bool InstallTranslations(QCoreApplication& app, Language language) {
    SetProgramLanguage(language);
    SetTextTranslator(&TranslateForLayersWithoutQt);
    bool loaded = InstallQtTranslation(app, language);
    if (language == Language::English) {
        // Parented to the application, so it lives as long as the texts it gives.
        auto* ours = new QTranslator(&app);
        if (ours->load(QStringLiteral(":/i18n/kx72_en.qm"))) {
            QCoreApplication::installTranslator(ours);
        } else {
            delete ours;
            loaded = false;
        }
    }
    return loaded;
}

Language ConfiguredLanguage() {
    return ChooseLanguage(OpenSettingsStore()->value(QStringLiteral("Config/Language")).toString(),
                          SystemLocaleName());
}

}  // namespace kx72
