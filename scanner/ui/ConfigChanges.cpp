#include "scanner/ui/ConfigChanges.h"

#include <algorithm>
#include <functional>

namespace {

// Characters of a text value shown whole in the question; a longer value shows kShownPart of
// its characters and its length, so that a line of a file that is no settings file does not
// fill the screen.
constexpr size_t kShownCharacters = 80;
constexpr size_t kShownPart = 60;
// Characters shown before the first difference of two long values when the part shown starts
// there rather than at the beginning.
constexpr size_t kContextBefore = 20;

bool continuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Characters (UTF-8 sequences) among the first `bytes` bytes of `text`.
size_t characterCount(const std::string& text, size_t bytes = std::string::npos) {
    size_t count = 0;
    for (size_t i = 0; i < text.size() && i < bytes; ++i) {
        if (!continuationByte(text[i]))
            ++count;
    }
    return count;
}

// The byte at which character `n` of `text` starts; the size of the text when it has fewer.
size_t byteOfCharacter(const std::string& text, size_t n) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (!continuationByte(text[i]) && n-- == 0)
            return i;
    }
    return text.size();
}

// The character from which two differing values are shown when they are long: their
// beginning, unless they differ past it; then a little before the first difference.
size_t shownFrom(const std::string& a, const std::string& b) {
    size_t same = 0;
    while (same < a.size() && same < b.size() && a[same] == b[same])
        ++same;
    const size_t difference = characterCount(a, same);
    return difference + kContextBefore < kShownPart ? 0 : difference - kContextBefore;
}

// A text value as the question shows it: quoted, control characters as '?'. A long one shows
// kShownPart characters from character `from` (never cut inside a UTF-8 sequence), "..." where
// characters are left out, and its whole length.
std::string shownText(const std::string& text, size_t from) {
    const size_t total = characterCount(text);
    const bool whole = total <= kShownCharacters;
    from = whole ? 0 : std::min(from, total - kShownPart);
    const size_t shownCount = whole ? total : kShownPart;
    const size_t begin = byteOfCharacter(text, from);
    const size_t end = byteOfCharacter(text, from + shownCount);
    std::string shown;
    for (size_t i = begin; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        shown += byte < 0x20 || byte == 0x7F ? '?' : text[i];
    }
    if (whole)
        return "\"" + shown + "\"";
    return "\"" + std::string(from > 0 ? "..." : "") + shown +
           (from + shownCount < total ? "..." : "") + "\" (" + std::to_string(total) +
           " characters)";
}

std::string shownFrames(const std::array<int, 6>& frames) {
    std::string ticked;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i] != 0)
            ticked += (ticked.empty() ? "" : " ") + std::to_string(i + 1);
    }
    return ticked.empty() ? "none" : ticked;
}

// The radio button a value checks, by its caption; "none" when it checks none.
std::string shownChoice(int value, const std::vector<const char*>& captions) {
    return value >= 0 && static_cast<size_t>(value) < captions.size() ? captions[value] : "none";
}

std::string shownMedium(int medium) {
    return shownChoice(medium, {"Positive", "Negative", "Monochrome"});
}

std::string shownInfrared(int infrared) {
    return shownChoice(infrared, {"Off", "On"});
}

// A field of the dialog: its name, its value as the dialog holds it, and whether that value is
// a text (compared whole, shown quoted and shortened) or already as the dialog shows it.
struct ShownField {
    const char* name;
    std::function<std::string(const ScanSettings&)> value;
    bool text = true;
};

ShownField textField(const char* name, std::string ScanSettings::*member) {
    return {name, [member](const ScanSettings& s) { return s.*member; }};
}

ShownField colourField(const char* name, std::array<std::string, 3> ScanSettings::*member,
                       int colour) {
    return {name, [member, colour](const ScanSettings& s) { return (s.*member)[colour]; }};
}

// The fields in the order of the settings file.
const std::vector<ShownField>& shownFields() {
    static const std::vector<ShownField> fields = {
        textField("Scanner ID", &ScanSettings::scannerId),
        textField("Logviewer", &ScanSettings::logViewer),
        textField("Logfile", &ScanSettings::logFile),
        {"Frames", [](const ScanSettings& s) { return shownFrames(s.frames); }, false},
        textField("Directory", &ScanSettings::directory),
        textField("Prefix", &ScanSettings::prefix),
        colourField("Red Gain", &ScanSettings::gain, 0),
        colourField("Red Offset", &ScanSettings::offset, 0),
        colourField("Red Shutter", &ScanSettings::shutter, 0),
        colourField("Green Gain", &ScanSettings::gain, 1),
        colourField("Green Offset", &ScanSettings::offset, 1),
        colourField("Green Shutter", &ScanSettings::shutter, 1),
        colourField("Blue Gain", &ScanSettings::gain, 2),
        colourField("Blue Offset", &ScanSettings::offset, 2),
        colourField("Blue Shutter", &ScanSettings::shutter, 2),
        textField("Mode", &ScanSettings::mode),
        textField("Speed", &ScanSettings::speed),
        textField("Enlarge Histogram", &ScanSettings::enlarge),
        textField("Gamma", &ScanSettings::gamma),
        {"DPI", [](const ScanSettings& s) { return std::to_string(s.resolution); }, false},
        textField("Image Desc.", &ScanSettings::description),
        textField("Author", &ScanSettings::author),
        textField("Copyright", &ScanSettings::copyright),
        {"Medium", [](const ScanSettings& s) { return shownMedium(s.medium); }, false},
        {"IR Scan", [](const ScanSettings& s) { return shownInfrared(s.infrared); }, false},
    };
    return fields;
}

}  // namespace

std::vector<ConfigFieldChange> configFieldChanges(const ScanSettings& before,
                                                  const ScanSettings& after) {
    std::vector<ConfigFieldChange> changes;
    for (const ShownField& field : shownFields()) {
        const std::string was = field.value(before);
        const std::string becomes = field.value(after);
        if (was == becomes)
            continue;
        if (field.text) {
            const size_t from = shownFrom(was, becomes);
            changes.push_back({field.name, shownText(was, from), shownText(becomes, from)});
        } else {
            changes.push_back({field.name, was, becomes});
        }
    }
    return changes;
}

bool startupFieldsDiffer(const ScanSettings& before, const ScanSettings& after) {
    return before.scannerId != after.scannerId || before.logViewer != after.logViewer ||
           before.logFile != after.logFile;
}

std::string openConfigQuestion(const std::string& path,
                               const std::vector<ConfigFieldChange>& changes) {
    // The first line is fixed text: a message box takes a first line that looks like markup
    // as rich text, and the path is the user's.
    std::string text = "Yes replaces the whole configuration with the file\n" + path +
                       "\n\nThese fields change:\n";
    for (const ConfigFieldChange& change : changes)
        text += change.field + ": " + change.before + " -> " + change.after + "\n";
    return text + "\nTake these values?";
}
