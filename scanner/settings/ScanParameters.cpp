/*
 * Converts the dialog's ScanSettings into the ScanParameters a scan job receives, checks those
 * parameters, and packs scan-mode values into the 38-byte blocks for the scanner. Numeric texts
 * are read by local helpers: integerOf for the scan-mode fields, and readers in the C locale for
 * fractions, so a '.' parses the same whatever locale the toolkit installed.
 * scanParametersFromSettings fills the structure through the two fsSet helpers.
 * scanParametersProblem then reports the first rule the result breaks, or an empty string.
 */
#include "scanner/settings/ScanParameters.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "scanner/settings/ScanSettings.h"
#include "scanner/WindowsPath.h"
#include "scanner/commands/fsCommands.h"

namespace {

// A dialog text as a decimal integer, 0 when it is no number.
int integerOf(const std::string& text) {
    // Trailing text is ignored, so "12abc" gives 12, while "abc" leaves end at the start and gives
    // 0. A value beyond 32-bit int range also gives 0 instead of being clamped.
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || value > INT32_MAX || value < INT32_MIN) {
        return 0;
    }
    return static_cast<int>(value);
}

// The "C" locale: the fields and settings files write a '.' before the fraction whatever the
// user's locale (which the window toolkit installs) says.
locale_t cLocale() {
    // Made once, on the first call. If newlocale fails the value stays null, and the readers fall
    // back to the process locale.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

float floatOf(const std::string& text) {
    char* end = nullptr;
    const float value = cLocale() != static_cast<locale_t>(nullptr)
                            ? strtof_l(text.c_str(), &end, cLocale())
                            : std::strtof(text.c_str(), &end);
    // Only a text with no number at its start gives 0; "2.2x" still reads as 2.2f.
    return end == text.c_str() ? 0.0f : value;
}

ScanModeBlock scanModeBlock(const ScanModeValues& values) {
    // Starts all zero, with bytes 4 and 5 set. It then writes one speed byte, one gain byte per
    // colour, a sign byte and a magnitude byte per colour offset, two shutter bytes per colour,
    // and one mode byte. Each value is cut to its low byte or bytes.
    ScanModeBlock block{};
    block[4] = block[5] = 0x20;
    block[kFsScanModeSpeed] = static_cast<uint8_t>(values.speed);
    for (int c = 0; c < 3; ++c) {
        block[kFsScanModeGain + c] = static_cast<uint8_t>(values.gain[c]);
        // Example: an offset of -300 gives sign 1 and magnitude 300 & 0xFF = 44.
        block[kFsScanModeOffset + 2 * c] = values.offset[c] < 0 ? 1 : 0;
        // The magnitude taken in unsigned arithmetic, so the most negative int is no overflow.
        const unsigned offset = static_cast<unsigned>(values.offset[c]);
        block[kFsScanModeOffset + 2 * c + 1] =
            static_cast<uint8_t>(values.offset[c] < 0 ? 0u - offset : offset);
        const uint16_t shutter = static_cast<uint16_t>(values.shutter[c]);
        // memcpy keeps the host byte order, so on a little-endian host a shutter of 260 is stored
        // as 4 then 1.
        std::memcpy(&block[kFsScanModeShutter + 2 * c], &shutter, 2);
    }
    block[kFsScanModeMode] = static_cast<uint8_t>(values.mode);
    return block;
}

}  // namespace

// The same parse as floatOf, but to double: a number at the start is enough, and a text with
// nothing parsable gives 0.0.
double decimalOf(const std::string& text) {
    char* end = nullptr;
    const double value = cLocale() != static_cast<locale_t>(nullptr)
                             ? strtod_l(text.c_str(), &end, cLocale())
                             : std::strtod(text.c_str(), &end);
    return end == text.c_str() ? 0.0 : value;
}

void fsSetScanOptions(ScanParameters& p, const std::array<int, 6>& ticks, int resolution,
                      int composition, int bits, int visible, int infrared, int medium) {
    // Stores the arguments as given, with no range checks; each tick value is copied, not reduced
    // to 0 or 1.
    p.frames = ticks;
    p.resolution = resolution;
    p.composition = composition;
    p.bits = bits;
    p.visible = visible;
    p.infrared = infrared;
    p.medium = medium;
}

void fsSetScanModeValues(ScanParameters& p, int redGain, int redOffset, int redShutter,
                         int greenGain, int greenOffset, int greenShutter, int blueGain,
                         int blueOffset, int blueShutter, int mode, int speed) {
    // Regroups the per-colour arguments into per-quantity arrays ordered red, green, blue.
    p.scanMode.gain = {redGain, greenGain, blueGain};
    p.scanMode.offset = {redOffset, greenOffset, blueOffset};
    p.scanMode.shutter = {redShutter, greenShutter, blueShutter};
    p.scanMode.mode = mode;
    p.scanMode.speed = speed;
}

ScanParameters scanParametersFromSettings(const ScanSettings& s) {
    ScanParameters p;
    // Colour composition, 14 bits and the visible pass are fixed here; only the ticks, resolution,
    // infrared pass and medium come from the settings.
    fsSetScanOptions(p, s.frames, s.resolution, kCompositionColour, 14, 1, s.infrared, s.medium);
    fsSetScanModeValues(p, integerOf(s.gain[0]), integerOf(s.offset[0]), integerOf(s.shutter[0]),
                        integerOf(s.gain[1]), integerOf(s.offset[1]), integerOf(s.shutter[1]),
                        integerOf(s.gain[2]), integerOf(s.offset[2]), integerOf(s.shutter[2]),
                        integerOf(s.mode), integerOf(s.speed));
    p.directory = s.directory;
    p.prefix = s.prefix;
    p.copyright = s.copyright;
    p.author = s.author;
    p.description = s.description;
    // Gamma is read as a float in the C locale, so "2.2" gives 2.2f. A non-number gives 0, which
    // scanParametersProblem refuses.
    p.gamma = floatOf(s.gamma);
    return p;
}

std::string scanParametersProblem(const ScanParameters& p) {
    // The checks run in order and return at the first failure, so a bad prefix hides a bad
    // directory or gamma.
    if (p.prefix.empty() || p.prefix == "." || p.prefix == ".." ||
        p.prefix.find('/') != std::string::npos || p.prefix.find('\0') != std::string::npos) {
        return "ERROR: Prefix \"" + p.prefix +
               "\" must be a plain file name (no '/', not \".\" or \"..\").\n";
    }
    if (p.directory.empty() || p.directory.find('\0') != std::string::npos) {
        return "ERROR: Directory is empty.\n";
    }
    std::string problem = scanWindowsPathProblem("Directory", p.directory);
    if (!problem.empty()) {
        return problem;
    }
    // !(gamma > 0) also rejects NaN and isfinite rejects infinity, so only a positive finite gamma
    // passes.
    if (!std::isfinite(p.gamma) || !(p.gamma > 0.0f)) {
        return "ERROR: Gamma must be a number above 0.\n";
    }
    return {};
}

ScanModeBlock visibleScanModeBlock(const ScanModeValues& values) {
    return scanModeBlock(values);
}

ScanModeBlock infraredScanModeBlock() {
    // Fixed values that ignore the dialog; the offset -24 becomes sign byte 1 and magnitude 24.
    ScanModeValues values;
    values.speed = 6;
    values.gain = {62, 62, 62};
    values.offset = {-24, -21, -22};
    values.shutter = {1000, 1000, 1000};
    values.mode = 131;
    return scanModeBlock(values);
}
