// Save Config, Open Config and Default Config of the Filmdeck dialog.
#include "platform/ui/DialogSeam.h"
#include "scanner/ui/ConfigChanges.h"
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
    // Opening a file that changes the fields deciding which device is opened, which file the
    // start-up writes or which program View Log starts asks first; the question lists every
    // field that Yes changes, since Yes takes the whole file. No keeps every field as it was
    // (a file picked by mistake changes nothing).
    if (startupFieldsDiffer(settings_, opened)) {
        MessageRequest ask;
        ask.text =
            QString::fromStdString(openConfigQuestion(path, configFieldChanges(settings_, opened)));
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
