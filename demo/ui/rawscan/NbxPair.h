// The two documents of a raw scan as the raw-scan commands see them, and what those commands
// share: the dialogs the visible document owns, the refresh of both, the message parent.
#pragma once

#include <QString>
#include <filesystem>

class CDemoDoc;
class DlgNBXDefaults;
class DlgNBXScratchDust;
class KitImage;
class QWidget;

struct NbxPair {
    CDemoDoc* visible = nullptr;   // the visible half (null only while a pair is half open)
    CDemoDoc* infrared = nullptr;  // null for a scan without an infrared half
    KitImage* visibleImage() const;
    KitImage* infraredImage() const;
};

// The pair of a raw-scan document: the document itself in its role, the partner in the other.
NbxPair nbxPairOf(CDemoDoc& doc);

// The dialogs of the visible document, made (from the built-in set, then the settings files
// of the start-up folder) the first time they are asked for. User-interface thread only.
DlgNBXDefaults& nbxDefaultsDialog(CDemoDoc& visible);
DlgNBXScratchDust& nbxScratchDustDialog(CDemoDoc& visible);
// The folder the settings files live in: the folder current when the program started.
std::filesystem::path nbxSettingsFolder();
// Whether "Defaults" has aligned the halves since the pair opened (its pipeline ended without
// an error): detection on halves not aligned marks beside the dust. User-interface thread.
bool nbxAligned(const NbxPair& pair);
void nbxMarkAligned(const NbxPair& pair);

// The raw-scan commands work on the windows of a scan opened from its descriptor: true for any
// other document, and for a picture the status bar says why the command does not run.
bool nbxRefuseOutsideARawScan(CDemoDoc& doc);

// Raw-scan steps replace the 16-bit samples no undo copy holds: both undo stacks go.
void nbxForgetUndo(const NbxPair& pair);
// New pictures in both documents: status bar and views.
void nbxRefreshPair(const NbxPair& pair);

QWidget* nbxMessageParent();
// An error of a raw-scan step, shown in a message box.
void nbxShowError(const QString& text);
// A word of a raw-scan command about `doc` (null: about a scan closed since) in the main
// frame's status bar (pane 0); it goes with the scan (CMainFrame::setDocumentStatus).
void nbxShowStatus(const QString& text, CDemoDoc* doc);
