/*
 * Checks the dialog's fields and files before a scan, a calibration or a histogram refresh,
 * returning an empty string when all is well and otherwise one ERROR message for the first problem
 * found. Field text is parsed by hand so that text, fractions and overlong numbers are refused
 * instead of being read as 0 or wrapped. Directory is made absolute against the current folder in
 * the same way for the calibration check and for the folder named to the user.
 */
#include "scanner/ui/StartScanChecks.h"

#include <filesystem>
#include <system_error>

#include "scanner/job/CalibrationScan.h"
#include "scanner/job/ScanHistogram.h"

namespace fs = std::filesystem;

namespace {

const char* const kColours[3] = {"Red", "Green", "Blue"};

std::string outside(const std::string& field, const std::string& text, long low, long high) {
    return "ERROR: " + field + " \"" + text + "\" is outside " + std::to_string(low) + " to " +
           std::to_string(high) + ".\n";
}

bool within(long value, long low, long high) {
    return value >= low && value <= high;
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

// True when `text` is a whole decimal number from low to high, with nothing but blanks
// around it. Text, fractions and numbers of any length beyond the range are refused (they
// must never read as 0, nor wrap around).
bool wholeNumberWithin(const std::string& text, long low, long high) {
    size_t i = 0;
    while (i < text.size() && blank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    const size_t digits = i;
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Example: "4294967296" passes 100000 at its sixth digit, 429496, and is refused before
        // value can grow any further.
        if (value > 100000)  // far beyond every field's range; stops any overflow
            return false;
    }
    if (i == digits)
        return false;
    while (i < text.size() && blank(text[i]))
        ++i;
    // Anything left after the trailing blanks, as in "12abc" or "1.5", keeps i short of the end
    // and refuses the text.
    return i == text.size() && within(negative ? -value : value, low, high);
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// True when `text` is a plain decimal number ("2", "-3", "1.5", ".5", "2."), blanks around it
// allowed, above `above` and at most `high`. Text after the number, exponents, "inf" and "nan"
// are refused.
bool decimalWithin(const std::string& text, double above, double high) {
    size_t first = 0, last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    size_t i = first;
    if (i < last && (text[i] == '-' || text[i] == '+'))
        ++i;
    size_t digits = 0;
    for (; i < last && digit(text[i]); ++i)
        ++digits;
    if (i < last && text[i] == '.')
        for (++i; i < last && digit(text[i]); ++i)
            ++digits;
    // A bare sign or a lone "." counts no digit; an exponent, "inf", "nan" or any trailing text
    // stops the loops before last.
    if (digits == 0 || i != last)
        return false;
    // Only the trimmed span is parsed; "-0.0" passes the shape test but gives 0, which is not
    // above 0.
    const double value = decimalOf(text.substr(first, last - first));
    return value > above && value <= high;
}

}  // namespace

std::string enlargeHistogramProblem(const std::string& text) {
    if (decimalWithin(text, 0.0, ScanHistogram::kMaxEnlarge))
        return {};
    return "ERROR: Enlarge Histogram \"" + text + "\" must be a number above 0 and at most 1000.\n";
}

std::string startScanProblem(const ScanSettings& s) {
    // The gains, offsets, shutters, Mode and Speed are checked on their raw text in s, red before
    // green before blue; only resolution and the final rules use the parameters derived here.
    const ScanParameters p = scanParametersFromSettings(s);
    for (int c = 0; c < 3; ++c) {
        const std::string colour = kColours[c];
        if (!wholeNumberWithin(s.gain[c], 0, 63))
            return outside(colour + " Gain", s.gain[c], 0, 63);
        if (!wholeNumberWithin(s.offset[c], -255, 255))
            return outside(colour + " Offset", s.offset[c], -255, 255);
        if (!wholeNumberWithin(s.shutter[c], 1, 1000))
            return outside(colour + " Shutter", s.shutter[c], 1, 1000);
    }
    if (!wholeNumberWithin(s.mode, 0, 255))
        return outside("Mode", s.mode, 0, 255);
    if (!wholeNumberWithin(s.speed, 0, 255))
        return outside("Speed", s.speed, 0, 255);
    if (!within(p.resolution, 60, 4000))
        return outside("Resolution", std::to_string(s.resolution), 60, 4000);
    return scanParametersProblem(p);
}

namespace {

// Directory as the job uses it: made absolute against the current folder.
fs::path absoluteDirectory(const std::string& directory) {
    std::error_code ec;
    const fs::path folder = fs::absolute(directory, ec);
    // When the absolute path cannot be formed, the Directory text is used as typed.
    return ec ? fs::path(directory) : folder;
}

}  // namespace

std::string calibrationScanFolder(const std::string& directory) {
    return (absoluteDirectory(directory) / "Cal").lexically_normal().string();
}

std::string calibrationScanProblem(const std::string& directory, int resolution) {
    std::string damage;
    // damage is written by calibrationScanState and read only in the Damaged case, where it names
    // the file and the fault.
    switch (calibrationScanState(absoluteDirectory(directory), resolution, damage)) {
        case CalibrationScanState::Present:
            return {};
        case CalibrationScanState::Missing:
            return "ERROR: Calibration Files not found.\nPlease calibrate before scanning IR\n";
        case CalibrationScanState::Damaged:
            break;
    }
    return "ERROR: Calibration Files damaged: " + damage +
           ".\nPlease calibrate before scanning IR\n";
}

std::string logFileProblem(const std::string& logFile) {
    std::error_code ec;
    const fs::file_status status = fs::status(logFile, ec);
    // A path that does not exist passes, so the log can be created; a folder, or a status that
    // cannot be read (type none), is refused.
    if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular)
        return {};
    return "ERROR: Logfile \"" + logFile +
           "\" is not a regular file; please name a file to create or replace.\n";
}
