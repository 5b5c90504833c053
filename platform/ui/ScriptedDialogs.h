// A dialog seam for tests: records every message box and file dialog the program asks for
// and answers from queues the test fills; installs itself while it lives.
#pragma once

#include <deque>
#include <vector>

#include "platform/ui/DialogSeam.h"

class ScriptedDialogs : public DialogSeam {
  public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Answers for the next message boxes, in order; when none is queued a box gets its
    // first button's answer (OK, Yes or Save As).
    void queueAnswer(DialogAnswer answer) { answers_.push_back(answer); }
    // Results for the next file dialogs, in order; when none is queued a dialog is cancelled.
    void queueFile(const FileDialogResult& result) { files_.push_back(result); }
    void queueFile(const QString& path, int selectedFilter = 0) {
        files_.push_back(FileDialogResult{true, path, selectedFilter, {}});
    }

    DialogAnswer answerMessage(QWidget* parent, const MessageRequest& request) override;
    FileDialogResult file(QWidget* parent, const FileDialogRequest& request) override;

    const std::vector<MessageRequest>& messages() const { return messages_; }
    const std::vector<FileDialogRequest>& fileRequests() const { return fileRequests_; }
    // The texts of the message boxes shown so far.
    QStringList messageTexts() const;
    void clear() { messages_.clear(); fileRequests_.clear(); }

  private:
    std::deque<DialogAnswer> answers_;
    std::deque<FileDialogResult> files_;
    std::vector<MessageRequest> messages_;
    std::vector<FileDialogRequest> fileRequests_;
};
