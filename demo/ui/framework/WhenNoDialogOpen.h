// Runs something that opens a dialog once the user is not in another one: a dialog that
// pops up over the one being typed in would take its keys.
#pragma once

#include <functional>

class QObject;

// True while a modal dialog or a popup (an open menu) of the program is shown.
bool dialogOpen();
// Runs `action` now when no dialog is open, else as soon as none is; never when `owner` is
// destroyed first.
void runWhenNoDialogOpen(QObject* owner, std::function<void()> action);
