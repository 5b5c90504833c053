// The Open and Save dialogs of demo, built from the image file-type table.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Runs the Open (open = true) or Save dialog through the dialog seam. `path` is the initial
// name and receives the chosen path; `type`, when given, is the starting format id (absent:
// BMP; one that no row has: the first entry) and receives the format id of the filter chosen at the
// end (-1 for "Supported files"). `mustExist` asks for an existing file (open) or folder (save).
bool PromptForFileName(QWidget* parent, QString& path, bool open, int* type, bool mustExist);
// The Open dialog of File > Open, where several files may be chosen at once (names typed in
// quotes, or picked with Ctrl): `paths` receives every file chosen, in order.
bool PromptForFilesToOpen(QWidget* parent, QStringList& paths, int* type);
