/*
 * Installs itself as the seam when constructed and restores the Qt dialogs when destroyed. The
 * newest ScriptedDialogs therefore answers, and destroying any one of them ends scripted answers.
 */
#include "platform/ui/ScriptedDialogs.h"

ScriptedDialogs::ScriptedDialogs() { setDialogs(this); }

ScriptedDialogs::~ScriptedDialogs() { setDialogs(nullptr); }

DialogAnswer ScriptedDialogs::answerMessage(QWidget*, const MessageRequest& request) {
    // Each box is recorded, whether a queued answer exists or not.
    messages_.push_back(request);
    if (!answers_.empty()) {
        const DialogAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    switch (request.buttons) {
        case MessageButtons::YesNo:
        case MessageButtons::YesNoCancel: return DialogAnswer::Yes;
        case MessageButtons::RetryCancel: return DialogAnswer::Retry;
        case MessageButtons::SaveAsOverwriteCancel: return DialogAnswer::SaveAs;
        default: return DialogAnswer::Ok;
    }
}

FileDialogResult ScriptedDialogs::file(QWidget*, const FileDialogRequest& request) {
    fileRequests_.push_back(request);
    // An empty queue gives a default result, which is not accepted.
    if (files_.empty()) return FileDialogResult{};
    FileDialogResult result = files_.front();
    files_.pop_front();
    return result;
}

QStringList ScriptedDialogs::messageTexts() const {
    QStringList texts;
    for (const MessageRequest& request : messages_) texts << request.text;
    return texts;
}
