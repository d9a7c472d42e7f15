#pragma once
// Help → 使用说明: the user guide, kept as Markdown in docs/guide/ in both languages, built into
// the program and shown in its language.

#include <QString>

#include "Language.h"

class QWidget;

namespace kx72 {

// The guide's Markdown in the language ("" when the resource is missing).
QString UserGuideMarkdown(Language language);

// The guide in a window of its own beside parent (not modal), in the program's language. Made
// once: later calls bring the same window up.
QWidget* ShowUserGuide(QWidget* parent);

}  // namespace kx72
