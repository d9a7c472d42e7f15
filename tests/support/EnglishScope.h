#pragma once
#include <QCoreApplication>
#include <QTranslator>

#include "Texts.h"
#include "Translations.h"

namespace kx72::test {

// The program's English for one test: our translation and the layers without Qt's texts
// through it. The translators go again at the end, so the next test sees the source texts.
class EnglishScope {
public:
    EnglishScope() {
        loaded_ = InstallTranslations(*QCoreApplication::instance(), Language::English);
    }
    ~EnglishScope() {
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        SetTextTranslator(nullptr);
        SetProgramLanguage(Language::Chinese);
    }
    EnglishScope(const EnglishScope&) = delete;
    EnglishScope& operator=(const EnglishScope&) = delete;
    bool loaded() const { return loaded_; }

private:
    bool loaded_ = false;
};

}  // namespace kx72::test
