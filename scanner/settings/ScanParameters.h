// Everything a scan job needs, handed over as one structure before the job starts; the job
// works on its own copy, so later edits in the dialog never reach a running job.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct ScanSettings;
class ScanHistogram;

// Image composition codes of the scan options.
constexpr int kCompositionBlackWhite = 0;
constexpr int kCompositionGrey = 2;
constexpr int kCompositionColour = 5;
constexpr int kCompositionCalibration = 99;

// Values of the visible DEFINE SCAN MODE block, per colour red, green, blue.
struct ScanModeValues {
    std::array<int, 3> gain{};
    std::array<int, 3> offset{};   // signed
    std::array<int, 3> shutter{};  // 16 bits used
    int mode = 0;
    int speed = 0;
};

struct ScanParameters {
    std::array<int, 6> frames{};  // holder frames 1 to 6, non-zero = scan it
    int resolution = 500;         // dpi
    int composition = kCompositionColour;
    int bits = 14;     // bits per sample
    int visible = 1;   // visible pass on
    int infrared = 1;  // infrared pass on
    int medium = 0;    // 0 positive, 1 negative, 2 monochrome
    ScanModeValues scanMode;
    std::string directory;  // output folder D as typed; made absolute when the job starts
    std::string prefix;     // file-name prefix P
    std::string copyright;
    std::string author;
    std::string description;  // "Image Desc."
    float gamma = 2.2f;
    ScanHistogram* histogram = nullptr;  // counts of the visible frames; may be null
};

void fsSetScanOptions(ScanParameters& parameters, const std::array<int, 6>& ticks, int resolution,
                      int composition, int bits, int visible, int infrared, int medium);
void fsSetScanModeValues(ScanParameters& parameters, int redGain, int redOffset, int redShutter,
                         int greenGain, int greenOffset, int greenShutter, int blueGain,
                         int blueOffset, int blueShutter, int mode, int speed);

// A field's text as a decimal number with a '.' before the fraction, read the same in every
// locale; 0 when it is no number.
double decimalOf(const std::string& text);

// What Start Scan hands over from the dialog's fields: the ticks, resolution, medium and
// infrared pass, 42-bit colour with the visible pass on, the scan-mode texts as decimal
// integers (a text that is no number gives 0), the gamma text as a decimal number (decimalOf),
// the folder, prefix and the three texts.
ScanParameters scanParametersFromSettings(const ScanSettings& settings);

// Empty when a job can run with these parameters; otherwise the message for the user: the
// Prefix must be one file-name component (no '/', not "." or "..", no NUL, not empty), the
// Directory must not be empty or look like a Windows path, the gamma must be finite and
// above 0.
std::string scanParametersProblem(const ScanParameters& parameters);

// The 38-byte DEFINE SCAN MODE blocks (shutter times in host byte order).
using ScanModeBlock = std::array<uint8_t, 38>;
ScanModeBlock visibleScanModeBlock(const ScanModeValues& values);
ScanModeBlock infraredScanModeBlock();
