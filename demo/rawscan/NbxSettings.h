// The raw-scan settings the user keeps as personal defaults: the "Defaults..." values in
// "nbxmydef.txt" and the scratch and dust values in "nbxmysddet.txt", both in the start-up
// folder, one value per line.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

inline constexpr const char* kNbxDefaultsFile = "nbxmydef.txt";
inline constexpr const char* kNbxScratchDustFile = "nbxmysddet.txt";

struct NbxDefaults {
    // Rows for 500, 1000, 2000 and 4000 dpi; columns red x, red y, green x, green y, blue x,
    // blue y, infrared x, infrared y.
    std::array<std::array<int32_t, 8>, 4> table{};
    float gamma = 1.0f;
    int32_t irScale = 1;
    int32_t irTranslate = 0;
    int32_t irHolderThreshold = 3300;
    bool ifRequired = true;
    bool force = false;

    bool operator==(const NbxDefaults&) const = default;
};

struct NbxScratchDust {
    int32_t threshold = 18;
    int32_t pixels = 6;

    bool operator==(const NbxScratchDust&) const = default;
};

// "Get Default Defaults": the values that suit the scanner's four resolutions.
NbxDefaults builtInNbxDefaults();
// "No Action": no shift, gamma 1, IR scale 1, IR translate 0; the check boxes of `current` stay.
NbxDefaults noActionNbxDefaults(const NbxDefaults& current);
NbxScratchDust builtInNbxScratchDust();

// The table row of a scan's resolution: 3 for exactly 4000 dpi, 2 for 2000, 1 for 1000, else 0.
int nbxDefaultsRow(int32_t dpi);
// Usable gamma: finite and above zero (the gamma step raises to 1 / gamma).
bool nbxGammaUsable(double gamma);

// Reads a settings file written with LF or CRLF line ends into `values`. A value that is
// missing or unreadable keeps what `values` held, except that a missing line 37 means
// ifRequired ticked and a missing line 38 force not ticked; an unusable gamma is kept out.
// False, leaving `values` alone, when the file cannot be opened.
bool readNbxDefaults(const std::filesystem::path& path, NbxDefaults& values);
bool readNbxScratchDust(const std::filesystem::path& path, NbxScratchDust& values);

// The text of the files: one value per line with LF line ends ("%d", gamma as "%f").
std::string formatNbxDefaults(const NbxDefaults& values);
std::string formatNbxScratchDust(const NbxScratchDust& values);

// Writes the file through a temporary name renamed over the target. Returns "" or the text
// saying why the file could not be written.
std::string writeNbxDefaults(const std::filesystem::path& path, const NbxDefaults& values);
std::string writeNbxScratchDust(const std::filesystem::path& path, const NbxScratchDust& values);
