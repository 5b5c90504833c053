/*
 * Reads and writes the two personal settings files, one decimal value per line. readLines gathers
 * a bounded number of cut lines, intOf and floatOf turn one line into a number or nothing, and
 * LineReader copies each readable number into a field the caller has already filled. So a short or
 * garbled file leaves the earlier values in place. Writing runs the other way: a format function
 * builds the whole text and writeText hands it to replaceFileContents. The built-in and "No
 * Action" values need no file.
 */
#include "demo/rawscan/NbxSettings.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/files/RegularFile.h"
#include "platform/files/TextLines.h"
#include "platform/files/WholeFile.h"

namespace {

// The longest line a value is read from; the rest of a longer line is skipped as it is read.
constexpr size_t kLineLimit = 255;

// The first `count` lines of the file without their LF or CRLF ends, each cut to kLineLimit
// characters, from no more than its first kSettingsFileLimit bytes; nothing when it cannot be
// opened. So a sparse or endless file costs neither memory nor much time.
std::optional<std::vector<std::string>> readLines(const std::filesystem::path& path,
                                                  size_t count) {
    RegularFileIn in(path.string(), kSettingsFileLimit);
    // A failed open gives nothing, which the read functions turn into false with `values`
    // untouched.
    if (!in.good())
        return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    // Stops after `count` lines or when readCutLine finds no more; a file with fewer lines gives a
    // shorter vector, whose absent lines LineReader treats as missing values.
    while (lines.size() < count && readCutLine(in, line, kLineLimit))
        lines.push_back(line);
    return lines;
}

// True when only spaces or tabs remain up to the string's terminating NUL, so trailing blanks pass
// but "12abc" is refused.
bool onlySpaceFrom(const char* end) {
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == '\0';
}

// strtol in base 10 allows leading blanks and a sign; the text is refused when no digit was taken,
// on a range error, on trailing text or outside int32. Example: " -15360 " gives -15360, while
// "3.5" fails because ".5" is left.
std::optional<int32_t> intOf(const std::string& text) {
    // strtol sets errno only on a range error, so a value left from an earlier call would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno != 0 || !onlySpaceFrom(end) || value < INT32_MIN ||
        value > INT32_MAX)
        return std::nullopt;
    return int32_t(value);
}

// from_chars takes neither leading blanks nor a '+', so both are skipped first: "+1.5" gives 1.5,
// while "2,2" fails because ",2" is left over.
std::optional<float> floatOf(const std::string& text) {
    // Not strtof: the user's locale may want a decimal comma, the file always has a point.
    const char* first = text.c_str();
    while (*first == ' ' || *first == '\t')
        ++first;
    if (*first == '+')
        ++first;
    float value = 0.0f;
    auto [end, error] = std::from_chars(first, text.c_str() + text.size(), value);
    if (error != std::errc() || !onlySpaceFrom(end))
        return std::nullopt;
    return value;
}

// Reads line `index` (0-based) into `target` when it is there and holds a number.
struct LineReader {
    const std::vector<std::string>& lines;
    // A missing line or a line that is not a number leaves `target` as it was.
    void read(size_t index, int32_t& target) const {
        if (index < lines.size())
            if (auto value = intOf(lines[index]))
                target = *value;
    }
    // Past the end of the file `target` takes `whenMissing`; a present line that is no number
    // leaves it alone; any positive number ticks it and 0 or a negative number unticks it, so "2"
    // gives true and "-1" false.
    void readCheck(size_t index, bool& target, bool whenMissing) const {
        if (index >= lines.size()) {
            target = whenMissing;
            return;
        }
        if (auto value = intOf(lines[index]))
            target = *value > 0;
    }
};

void appendInt(std::string& text, int32_t value) {
    text += std::to_string(value);
    text += '\n';
}

// A non-zero result from replaceFileContents is a failure whose text is passed back; an empty
// string means the file was written.
std::string writeText(const std::filesystem::path& path, const std::string& text) {
    std::string message;
    if (replaceFileContents(path.string(), text.data(), text.size(), &message) != 0)
        return message;
    return {};
}

}  // namespace

NbxDefaults builtInNbxDefaults() {
    NbxDefaults values;
    // Infrared shifts appear only in the 2000 and 4000 dpi rows.
    values.table = {{{-3, 0, -2, 0, -2, 0, 0, 0},
                     {-6, 0, -4, 0, -2, 0, 0, 0},
                     {-9, 0, -6, 0, -2, 0, -5, -12},
                     {-18, 0, -10, 0, -2, 0, -8, 8}}};
    values.gamma = 2.2f;
    values.irScale = 5;
    values.irTranslate = -15360;
    values.irHolderThreshold = 3300;
    values.ifRequired = true;
    values.force = false;
    return values;
}

NbxDefaults noActionNbxDefaults(const NbxDefaults& current) {
    // The table keeps NbxDefaults' all-zero start, so nothing is shifted; only the two check boxes
    // come from `current`, and the holder threshold goes back to 3300.
    NbxDefaults values;
    values.gamma = 1.0f;
    values.irScale = 1;
    values.irTranslate = 0;
    values.irHolderThreshold = 3300;
    values.ifRequired = current.ifRequired;
    values.force = current.force;
    return values;
}

NbxScratchDust builtInNbxScratchDust() {
    return NbxScratchDust{18, 6};
}

int nbxDefaultsRow(int32_t dpi) {
    // Only exact matches choose a row: 500 dpi and any other value, such as 2400, fall to row 0.
    switch (dpi) {
        case 4000:
            return 3;
        case 2000:
            return 2;
        case 1000:
            return 1;
        default:
            return 0;
    }
}

bool nbxGammaUsable(double gamma) {
    return std::isfinite(gamma) && gamma > 0.0;
}

bool readNbxDefaults(const std::filesystem::path& path, NbxDefaults& values) {
    const auto lines = readLines(path, 38);
    if (!lines)
        return false;
    const LineReader reader{*lines};
    for (size_t row = 0; row < 4; ++row)
        for (size_t column = 0; column < 8; ++column)
            reader.read(row * 8 + column, values.table[row][column]);
    // Gamma goes through floatOf rather than LineReader; a value such as 0 or "nan" fails
    // nbxGammaUsable, so the previous gamma stays.
    if (lines->size() > 32)
        if (auto gamma = floatOf((*lines)[32]); gamma && nbxGammaUsable(*gamma))
            values.gamma = *gamma;
    reader.read(33, values.irScale);
    reader.read(34, values.irTranslate);
    reader.read(35, values.irHolderThreshold);
    reader.readCheck(36, values.ifRequired, true);
    reader.readCheck(37, values.force, false);
    // True even for an empty file; then ifRequired is ticked, force unticked and every other value
    // kept.
    return true;
}

bool readNbxScratchDust(const std::filesystem::path& path, NbxScratchDust& values) {
    const auto lines = readLines(path, 2);
    if (!lines)
        return false;
    const LineReader reader{*lines};
    // Same keep-on-missing rule as the defaults, with no special value for an absent line.
    reader.read(0, values.threshold);
    reader.read(1, values.pixels);
    return true;
}

std::string formatNbxDefaults(const NbxDefaults& values) {
    // Writes the 38 lines in the order readNbxDefaults reads them, so every value reads back as
    // written except gamma, which keeps six decimals.
    std::string text;
    for (const auto& row : values.table)
        for (int32_t value : row)
            appendInt(text, value);
    // "%f" of the C locale whatever the user's locale is.
    char gamma[64];
    auto end = std::to_chars(gamma, gamma + sizeof gamma, double(values.gamma),
                             std::chars_format::fixed, 6)
                   .ptr;
    text.append(gamma, end);
    text += '\n';
    appendInt(text, values.irScale);
    appendInt(text, values.irTranslate);
    appendInt(text, values.irHolderThreshold);
    appendInt(text, values.ifRequired ? 1 : 0);
    appendInt(text, values.force ? 1 : 0);
    return text;
}

std::string formatNbxScratchDust(const NbxScratchDust& values) {
    std::string text;
    // Threshold on the first line and pixel count on the second, as readNbxScratchDust expects.
    appendInt(text, values.threshold);
    appendInt(text, values.pixels);
    return text;
}

std::string writeNbxDefaults(const std::filesystem::path& path, const NbxDefaults& values) {
    return writeText(path, formatNbxDefaults(values));
}

std::string writeNbxScratchDust(const std::filesystem::path& path, const NbxScratchDust& values) {
    return writeText(path, formatNbxScratchDust(values));
}
