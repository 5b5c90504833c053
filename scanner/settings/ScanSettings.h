// The scanner program's whole configuration as the dialog holds it, the scan-settings files
// (".nbxss", 31 text lines beginning with "v1") it is saved to and opened from, and the
// built-in defaults. No window code: the dialog copies its fields into a ScanSettings and back.
#pragma once

#include <array>
#include <filesystem>
#include <string>

struct ScanSettings {
    std::string scannerId;
    std::string logViewer;
    std::string logFile;
    std::array<int, 6> frames{};  // holder frames 1 to 6: 1 ticked, 0 not
    std::string directory;
    std::string prefix;
    std::array<std::string, 3> gain;     // red, green, blue
    std::array<std::string, 3> offset;   // red, green, blue
    std::array<std::string, 3> shutter;  // red, green, blue
    std::string mode;
    std::string speed;
    std::string enlarge;  // "Enlarge Histogram"
    std::string gamma;
    int resolution = 500;     // dpi
    std::string description;  // "Image Desc."
    std::string author;
    std::string copyright;
    int medium = 0;    // 0 positive, 1 negative, 2 monochrome
    int infrared = 1;  // 0 off, 1 on

    bool operator==(const ScanSettings&) const = default;
};

// Longest value kept from one line of a settings file.
constexpr size_t kScanSettingsLineLimit = 999;
// The file-dialog filter of scan-settings files.
extern const char* const kScanSettingsFilter;

// The values the dialog starts with: no frame ticked, empty descriptor texts, infrared on,
// positive film; Linux paths ($HOME/nbx/, xdg-open, $HOME/filmdeck.log, /dev/sg0).
ScanSettings scanSettingsInitial();
// Default Config: as scanSettingsInitial, but all six frames ticked, 2000 dpi and "Velvia 40".
ScanSettings scanSettingsDefaults();

// The ticks of 500, 1000, 2000 and 4000 dpi for a resolution (all clear for any other).
std::array<int, 4> scanResolutionTicks(int resolution);

// The file's text: 31 lines, each ended by a line feed. Line breaks inside a value become
// blanks; the three descriptor texts are cut to 999 characters and lose their trailing blanks,
// tabs and line breaks (never their first character).
std::string scanSettingsText(const ScanSettings& settings);
// The name a save uses: the chosen path itself when it contains ".nbxss", else with ".nbxss".
std::filesystem::path scanSettingsFileName(const std::string& chosen);
// The folder the file dialogs start in: "Settings" inside Directory.
std::filesystem::path scanSettingsFolder(const std::string& directory);

// Writes the file (replacing it only once it is complete). 0 or an errno value; `error`
// names the file and the cause.
int saveScanSettings(const std::filesystem::path& path, const ScanSettings& settings,
                     std::string& error);
// Reads a file into `settings`: each line whole, without its LF or CRLF, cut to 999
// characters. Lines after the file's end leave their fields as they were, except the medium
// (0) and the infrared pass (1). False, with `settings` unchanged, when the file cannot be
// opened.
bool openScanSettings(const std::filesystem::path& path, ScanSettings& settings);
