// Save Config, Open Config and Default Config of the Filmdeck dialog.
#include "platform/ui/DialogSeam.h"
#include "scanner/ui/FilmdeckDlg.h"
#include "scanner/ui/StartScanChecks.h"

namespace {

FileDialogRequest settingsFileRequest(FileDialogMode mode, const std::string& directory) {
    FileDialogRequest request;
    request.mode = mode;
    request.caption = mode == FileDialogMode::Save ? QStringLiteral("Save Config")
                                                   : QStringLiteral("Open Config");
    request.directory = QString::fromStdString(scanSettingsFolder(directory).string());
    // "Description|*.ext" of the settings files, as the file dialog shows it.
    const std::string filter = kScanSettingsFilter;
    request.filters = {QString::fromStdString(filter.substr(0, filter.find('|')))};
    request.mustExist = mode == FileDialogMode::Open;
    return request;
}

}  // namespace

void CFilmdeckDlg::OnSaveConfig() {
    ControlsToData();
    const FileDialogResult chosen =
        dialogs().file(this, settingsFileRequest(FileDialogMode::Save, settings_.directory));
    if (!chosen.accepted)
        return;
    std::string error;
    if (saveScanSettings(scanSettingsFileName(chosen.path.toStdString()), settings_, error) != 0)
        errorMessage("ERROR: Cannot save the configuration.\n" + error + "\n");
    resolutionTicks_ = scanResolutionTicks(settings_.resolution);
}

void CFilmdeckDlg::OnOpenConfig() {
    ControlsToData();
    const FileDialogResult chosen =
        dialogs().file(this, settingsFileRequest(FileDialogMode::Open, settings_.directory));
    if (!chosen.accepted)
        return;
    ScanSettings opened = settings_;
    const std::string path = chosen.path.toStdString();
    if (!openScanSettings(path, opened)) {
        errorMessage("ERROR: Cannot open the configuration \"" + path + "\".\n");
        return;
    }
    // The fields that decide which device is opened and which files the start-up writes or
    // which program View Log starts change only when the user agrees; No keeps every field as
    // it was (a file picked by mistake changes nothing).
    const std::string changes = startupFieldChanges(settings_, opened);
    if (!changes.empty()) {
        MessageRequest ask;
        ask.text = QString::fromStdString("The configuration changes:\n" + changes +
                                          "\nTake these values?");
        ask.caption = windowTitle();
        ask.buttons = MessageButtons::YesNo;
        ask.icon = MessageIcon::Question;
        if (dialogs().message(this, ask) != DialogAnswer::Yes)
            return;
    }
    settings_ = opened;
    resolutionTicks_ = scanResolutionTicks(settings_.resolution);
    DataToControls();
}

void CFilmdeckDlg::OnDefaultConfig() {
    settings_ = scanSettingsDefaults();
    resolutionTicks_ = scanResolutionTicks(settings_.resolution);
    DataToControls();
}
