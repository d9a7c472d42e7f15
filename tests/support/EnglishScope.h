#pragma once
#include <QCoreApplication>
#include <QTranslator>

#include "Texts.h"
#include "Translations.h"

namespace kx72::test {

// The program's language for one test, given as the program's start gives it: our
// translation, Qt's own, and the layers without Qt's texts through them. The translators go
// again at the end, so the next test sees the source texts.
class LanguageScope {
public:
    explicit LanguageScope(Language language) {
        loaded_ = InstallTranslations(*QCoreApplication::instance(), language);
    }
    ~LanguageScope() {
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        SetTextTranslator(nullptr);
        SetProgramLanguage(Language::Chinese);
    }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
    bool loaded() const { return loaded_; }

private:
    bool loaded_ = false;
};

// The program in English for one test.
class EnglishScope : public LanguageScope {
public:
    EnglishScope() : LanguageScope(Language::English) {}
};

}  // namespace kx72::test
