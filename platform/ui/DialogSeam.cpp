/*
 * Puts Qt message boxes and file dialogs behind the DialogSeam interface so callers can be handed
 * another implementation. dialogs() returns the seam stored by setDialogs, or a single Qt-backed
 * one built on first use when none is stored. DialogSeam::message first passes the request to the
 * listener set with setMessageListener, if there is one, then asks answerMessage for the answer;
 * showMessage and showError reach it through dialogs(). The Qt implementation maps the request's
 * buttons and icon to QMessageBox values and the pressed button back to a DialogAnswer. It also
 * sets up a file dialog from the request's mode, filters, suffix and file name.
 */
#include "platform/ui/DialogSeam.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <atomic>

namespace {

// SaveAsOverwriteCancel maps to Cancel only, because answerMessage adds the other two buttons
// itself. A value outside the enum falls back to Ok.
QMessageBox::StandardButtons buttonsOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok: return QMessageBox::Ok;
        case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MessageButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
        case MessageButtons::SaveAsOverwriteCancel: return QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon iconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None: return QMessageBox::NoIcon;
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Error: return QMessageBox::Critical;
        case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Any button not listed here, Ok among them, reads as Ok.
DialogAnswer answerOf(int button) {
    switch (button) {
        case QMessageBox::Yes: return DialogAnswer::Yes;
        case QMessageBox::No: return DialogAnswer::No;
        case QMessageBox::Cancel: return DialogAnswer::Cancel;
        case QMessageBox::Retry: return DialogAnswer::Retry;
        default: return DialogAnswer::Ok;
    }
}

// A file dialog whose default suffix, when opening, is added only to a typed name that names
// no file as it stands: a file without an extension is taken as typed, and a name typed
// without its extension still finds the file that has it.
class FileDialog : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;

    // The suffix is cleared first so that selectedFiles() reports the names as typed. If each
    // names an existing file they are accepted that way, with the suffix left cleared; otherwise
    // the suffix is restored before the base class accepts.
    void accept() override {
        const QString suffix = defaultSuffix();
        if (acceptMode() == AcceptOpen && !suffix.isEmpty()) {
            setDefaultSuffix(QString());
            const QStringList typed = selectedFiles();
            const bool asTyped = !typed.isEmpty() &&
                                 std::all_of(typed.begin(), typed.end(), [](const QString& name) {
                                     return QFileInfo(name).isFile();
                                 });
            if (!asTyped)
                setDefaultSuffix(suffix);
        }
        QFileDialog::accept();
    }
};

class QtDialogs : public DialogSeam {
  public:
    DialogAnswer answerMessage(QWidget* parent, const MessageRequest& request) override {
        QMessageBox box(iconOf(request.icon), request.caption, request.text,
                        buttonsOf(request.buttons), parent);
        if (request.buttons == MessageButtons::SaveAsOverwriteCancel) {
            // Save As first and the default: the answer that loses nothing.
            QPushButton* saveAs = box.addButton("Save &As...", QMessageBox::AcceptRole);
            QPushButton* overwrite = box.addButton("&Overwrite", QMessageBox::DestructiveRole);
            box.setDefaultButton(saveAs);
            box.setEscapeButton(QMessageBox::Cancel);
            box.exec();
            return box.clickedButton() == saveAs      ? DialogAnswer::SaveAs
                   : box.clickedButton() == overwrite ? DialogAnswer::Overwrite
                                                      : DialogAnswer::Cancel;
        }
        // exec returns the standard button pressed; Escape and 0 are taken as the box being closed
        // without a choice.
        const int button = box.exec();
        // Closing the box with Escape or the window button counts as its cancelling answer.
        if (button == QMessageBox::Escape || button == 0) {
            // YesNo has no Cancel, so closing it counts as No.
            return request.buttons == MessageButtons::YesNo ? DialogAnswer::No
                                                            : DialogAnswer::Cancel;
        }
        return answerOf(button);
    }

    FileDialogResult file(QWidget* parent, const FileDialogRequest& request) override {
        // Folder mode leaves the accept mode at the dialog's default.
        FileDialog dialog(parent, request.caption, request.directory);
        switch (request.mode) {
            case FileDialogMode::Open:
                dialog.setAcceptMode(QFileDialog::AcceptOpen);
                // With mustExist false any name is allowed; otherwise several decides between many
                // existing files and one.
                dialog.setFileMode(!request.mustExist ? QFileDialog::AnyFile
                                   : request.several  ? QFileDialog::ExistingFiles
                                                      : QFileDialog::ExistingFile);
                break;
            case FileDialogMode::Save:
                dialog.setAcceptMode(QFileDialog::AcceptSave);
                dialog.setFileMode(QFileDialog::AnyFile);
                break;
            case FileDialogMode::Folder:
                dialog.setFileMode(QFileDialog::Directory);
                dialog.setOption(QFileDialog::ShowDirsOnly);
                break;
        }
        if (!request.filters.isEmpty()) {
            dialog.setNameFilters(request.filters);
            // A selectedFilter out of range is ignored, and the dialog's own first filter stays
            // selected.
            if (request.selectedFilter >= 0 && request.selectedFilter < request.filters.size())
                dialog.selectNameFilter(request.filters.at(request.selectedFilter));
        }
        if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
        if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);

        FileDialogResult result;
        // A cancelled dialog, or one accepted with nothing selected, returns the result as
        // default-constructed.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return result;
        result.accepted = true;
        result.path = dialog.selectedFiles().first();
        if (request.several) result.paths = dialog.selectedFiles();
        // indexOf gives −1 when the chosen filter is not in the list, as with no filters at all;
        // max turns that into 0.
        result.selectedFilter = std::max(0, static_cast<int>(request.filters.indexOf(
                                                dialog.selectedNameFilter())));
        return result;
    }
};

// A function-local static, built on first use and kept from then on.
QtDialogs& qtDialogs() {
    static QtDialogs seam;
    return seam;
}

// Null means the Qt dialogs are used, so setDialogs(nullptr) returns to them. Installing and
// reading the pointer are each a single atomic store or load.
std::atomic<DialogSeam*> installed{nullptr};

// An empty function means there is no listener.
std::function<void(const MessageRequest&)>& messageListener() {
    static std::function<void(const MessageRequest&)> listener;
    return listener;
}

}  // namespace

// The listener sees every request before any box appears, those from showMessage and showError
// included, and it cannot change the answer.
DialogAnswer DialogSeam::message(QWidget* parent, const MessageRequest& request) {
    if (const auto& listener = messageListener())
        listener(request);
    return answerMessage(parent, request);
}

// Replaces any earlier listener; passing an empty function removes it.
void setMessageListener(std::function<void(const MessageRequest&)> listener) {
    messageListener() = std::move(listener);
}

DialogSeam& dialogs() {
    DialogSeam* seam = installed.load();
    return seam ? *seam : qtDialogs();
}

void setDialogs(DialogSeam* seam) { installed.store(seam); }

void showMessage(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) {
    // A box with Ok only; its answer is discarded.
    dialogs().message(parent, MessageRequest{text, caption, MessageButtons::Ok, icon});
}

void showError(QWidget* parent, const QString& text, const QString& caption) {
    showMessage(parent, text, caption, MessageIcon::Error);
}
