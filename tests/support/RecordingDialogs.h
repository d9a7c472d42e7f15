#pragma once
#include <QString>
#include <vector>

#include "Dialogs.h"
#include "Shell.h"

namespace kx72::test {

struct RecordedMessage {
    QString text;
    QString title;
    Dialogs::Icon icon;
};

// Records message boxes instead of showing them.
class RecordingDialogs : public Dialogs {
public:
    void MsgBox(const QString& text, const QString& title, Icon icon) override {
        messages.push_back({text, title, icon});
    }
    bool Ask(const QString& text, const QString& title) override {
        questions.push_back({text, title, Icon::None});
        yesFirst.push_back(false);
        return answer;
    }
    bool AskYesFirst(const QString& text, const QString& title) override {
        questions.push_back({text, title, Icon::None});
        yesFirst.push_back(true);
        return answer;
    }
    QString SaveFileName(const QString& title, const QString& suggested,
                         const QString& /*filter*/) override {
        saveQuestions.push_back({suggested, title, Icon::None});
        return saveAnswer;
    }
    std::vector<RecordedMessage> messages;
    std::vector<RecordedMessage> questions;
    bool answer = false;                         // what every question is answered with
    std::vector<bool> yesFirst;                  // per question: "是" was its default
    std::vector<RecordedMessage> saveQuestions;  // text: the suggested path
    QString saveAnswer;                          // the file every save dialog chooses ("" cancels)
};

struct RecordedOpen {
    QString target;
    QString workingDirectory;
    int showCommand;
};

class RecordingShell : public Shell {
public:
    void Open(const QString& target, const QString& workingDirectory, int showCommand) override {
        opens.push_back({target, workingDirectory, showCommand});
    }
    // A folder is recorded as an open of it; folderFailure is what the opener says ("": done).
    void OpenFolder(const QString& folder, std::function<void(const QString&)> done) override {
        opens.push_back({folder, QString(), 4});
        if (done)
            done(folderFailure);
    }
    std::vector<RecordedOpen> opens;
    QString folderFailure;
};

}  // namespace kx72::test
