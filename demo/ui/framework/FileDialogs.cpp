/*
 * Builds the Open and Save dialog requests from the image file-type table, hands them to the
 * dialog seam, and maps the chosen filter back to a format id. qtFilters and TypeFromFilterIndex
 * both walk the same table with the same open flag, so a filter's position in the dialog is the
 * position the lookup expects. The path, the paths and the type are written back only when the
 * dialog is accepted.
 */
#include "demo/ui/framework/FileDialogs.h"

#include <QStringList>

#include "platform/ui/DialogSeam.h"
#include "demo/ui/framework/ImageFileTypeTable.h"

namespace {

QStringList qtFilters(bool open) {
    QStringList filters;
    for (const auto& [description, patterns] : BuildFilterString(open)) {
        QString list = QString::fromStdString(patterns);
        list.replace(';', ' ');
        filters << QString::fromStdString(description) + " (" + list + ")";
    }
    return filters;
}

}  // namespace

namespace {

FileDialogResult askForFiles(QWidget* parent, const QString& path, bool open, const int* type,
                             bool mustExist, bool several) {
    // Without a type the dialog starts at BMP; a type no row has (0 included) starts at the
    // first entry with no default extension.
    int start = type == nullptr ? 1 : *type;
    // A type not listed for this direction gives -1, which selects position 0, "Supported files";
    // when saving, type 10 (WMF EMF, save flag 0) ends up there as well.
    int index = FilterIndexFromType(start, open);
    FileDialogRequest request;
    request.mode = open ? FileDialogMode::Open : FileDialogMode::Save;
    request.caption = open ? "Open image file" : "Save image file";
    request.fileName = path;
    request.filters = qtFilters(open);
    request.selectedFilter = index < 0 ? 0 : index;
    // Taken from the same start type: 3 gives "jpg", and an unlisted id gives no suffix.
    request.defaultSuffix = QString::fromStdString(DefaultExtensionForType(start));
    request.mustExist = mustExist;
    request.several = several;
    return dialogs().file(parent, request);
}

}  // namespace

bool PromptForFileName(QWidget* parent, QString& path, bool open, int* type, bool mustExist) {
    const FileDialogResult result = askForFiles(parent, path, open, type, mustExist, false);
    if (!result.accepted)
        return false;
    path = result.path;
    if (type)
        *type = TypeFromFilterIndex(result.selectedFilter, open);
    return true;
}

bool PromptForFilesToOpen(QWidget* parent, QStringList& paths, int* type) {
    const FileDialogResult result = askForFiles(parent, QString(), true, type, true, true);
    if (!result.accepted)
        return false;
    // When the seam's result holds no list, the single chosen path is used on its own.
    paths = result.paths.isEmpty() ? QStringList{result.path} : result.paths;
    if (type)
        *type = TypeFromFilterIndex(result.selectedFilter, true);
    return true;
}
