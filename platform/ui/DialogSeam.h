// One door for every message box and file dialog the programs show, so that tests can
// answer them without a person: the program asks dialogs(), tests install a
// ScriptedDialogs with setDialogs.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// SaveAsOverwriteCancel: "Save As..." (the default), "Overwrite" and "Cancel".
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, SaveAsOverwriteCancel };
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class DialogAnswer { Ok, Cancel, Yes, No, Retry, SaveAs, Overwrite };

struct MessageRequest {
    QString text;
    QString caption;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
};

enum class FileDialogMode { Open, Save, Folder };

struct FileDialogRequest {
    FileDialogMode mode = FileDialogMode::Open;
    QString caption;
    QString directory;     // the folder the dialog starts in (may be empty)
    QString fileName;      // the initial name (may be empty)
    QStringList filters;   // "Description (*.a *.b)" entries, in order
    int selectedFilter = 0;  // index into filters
    QString defaultSuffix;   // added to a typed name without extension (may be empty); when
                             // opening, only to a name that names no file as typed
    bool mustExist = false;  // open: the file must exist
    bool several = false;    // open of existing files: any number may be chosen at once
};

struct FileDialogResult {
    bool accepted = false;
    QString path;            // absolute path of the chosen file or folder (the first one)
    int selectedFilter = 0;  // index of the filter chosen at the end
    QStringList paths;       // every file chosen, in order, when several may be
};

class DialogSeam {
  public:
    virtual ~DialogSeam() = default;
    // Tells the message listener that a box comes up, then asks it (answerMessage).
    DialogAnswer message(QWidget* parent, const MessageRequest& request);
    virtual FileDialogResult file(QWidget* parent, const FileDialogRequest& request) = 0;

  protected:
    // Shows the box, or answers it without one, and returns the answer.
    virtual DialogAnswer answerMessage(QWidget* parent, const MessageRequest& request) = 0;
};

// The seam in force: the Qt dialogs unless a test installed another.
DialogSeam& dialogs();
// Installs seam (not owned) as the one in force; null restores the Qt dialogs.
void setDialogs(DialogSeam* seam);
// Called on the user-interface thread before every message box, whichever seam answers it
// (empty: none). A box is the program's newest word: a window may take older words away then.
void setMessageListener(std::function<void(const MessageRequest&)> listener);

// Shorthand for a plain message box with OK.
void showMessage(QWidget* parent, const QString& text, const QString& caption = QString(),
                 MessageIcon icon = MessageIcon::None);
// A message box with OK and the error icon: what failed, or what was refused.
void showError(QWidget* parent, const QString& text, const QString& caption = QString());
