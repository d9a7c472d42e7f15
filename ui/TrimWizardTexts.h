#pragma once
// What the offset trim's and the check's halves of TrimWizard both say: its texts, in its
// translation context, and the figures as it shows them.

#include <QString>
#include <optional>

#include "Calibration.h"
#include "ModuleValues.h"
#include "Trim.h"

class QLineEdit;

namespace kx72::trimwizard {

// A text of the wizard's context; one entry per text in the translation.
QString Tr(const char* text);
// The window's title, and the name it borrows the port under.
QString ToolName();
QString ChannelName(commission::Item channel);
// An error, and the tolerance it is judged against: at 0.01, as they are recorded and judged.
QString ErrorDegrees(double v);
// What the operator typed (a reference, a band): one decimal, more when it has more.
QString TypedDegrees(double v);
std::optional<double> Number(const QLineEdit* box);

inline const QString kPass = QStringLiteral("#208020");
inline const QString kFail = QStringLiteral("#c00000");
// A conditional verdict is no pass, and no plain fail either: a colour of its own.
inline const QString kConditional = QStringLiteral("#c06000");
QString VerdictText(commission::PointVerdict verdict);
QString VerdictColor(commission::PointVerdict verdict);
// What a trim came to, in a word: its verdict once it was judged.
QString TrimEndText(const commission::TrimResult& t, bool stopped);
QString RuleName(commission::DecisionRule rule);

}  // namespace kx72::trimwizard
