/*
 * Loads the guide's Markdown from the built-in resources and shows it in a separate window. The
 * window is found again by its object name among the parent's children, so no pointer to it is
 * kept.
 */
#include "UserGuide.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

// The guide's resources live in this static library: they are made known before the first use.
static void InitGuideResources() {
    // The macro has to stand outside any namespace, hence a global function.
    Q_INIT_RESOURCE(guide);
}

namespace kx72 {

QString UserGuideMarkdown(Language language) {
    // A static initialiser runs once, so later calls skip the registration.
    static const bool initialised = (InitGuideResources(), true);
    (void)initialised;
    QFile file(language == Language::English ? QStringLiteral(":/guide/guide.en.md")
                                             : QStringLiteral(":/guide/guide.zh_CN.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QWidget* ShowUserGuide(QWidget* parent) {
    // Without a parent there is nowhere to search, and each call makes a new window. An existing
    // window keeps the text it was made with.
    auto* guide = parent ? parent->findChild<QWidget*>(QStringLiteral("userGuide")) : nullptr;
    if (!guide) {
        guide = new QWidget(parent, Qt::Window);
        guide->setObjectName(QStringLiteral("userGuide"));
        guide->setWindowTitle(QCoreApplication::translate("UserGuide", "使用说明"));
        auto* layout = new QVBoxLayout(guide);
        auto* text = new QTextBrowser(guide);
        text->setObjectName(QStringLiteral("guideText"));
        text->setOpenExternalLinks(true);
        text->setMarkdown(UserGuideMarkdown(ProgramLanguage()));
        layout->addWidget(text);
        guide->resize(720, 640);
    }
    guide->show();
    guide->raise();
    guide->activateWindow();
    return guide;
}

}  // namespace kx72
