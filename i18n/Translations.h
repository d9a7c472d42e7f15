#pragma once
#include "Language.h"

class QCoreApplication;

namespace kx72 {

// Gives the program its language: under English our translation of every text (window,
// monitor lines, message boxes, kx72ctl) from the program's own resources; under Chinese
// Qt's own translation, since our source texts are Chinese already. Either way the layers
// without Qt get their texts through QCoreApplication::translate. False when a translation
// could not be loaded; the texts then stay as they are in the source.
bool InstallTranslations(QCoreApplication& app, Language language);
// Loads Qt's own translation for the language (the standard buttons of message boxes, the
// text boxes' menus); Qt's own texts are English already. False when it could not be found.
bool InstallQtTranslation(QCoreApplication& app, Language language);

// The language the settings' Config/Language gives, or else the system locale: what both
// programs start in.
Language ConfiguredLanguage();

}  // namespace kx72
