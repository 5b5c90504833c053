#include "scanner/settings/ScanSettings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/files/RegularFile.h"
#include "platform/files/TextLines.h"
#include "platform/files/WholeFile.h"

namespace fs = std::filesystem;

const char* const kScanSettingsFilter = "NBX Scan Setting (*.nbxss)|*.nbxss";

namespace {

constexpr int kLineCount = 31;

std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

// A descriptor text as saved: at most 999 characters, trailing blanks, tabs and line breaks
// removed except the first character.
std::string trimmedText(const std::string& text) {
    std::string cut = text.substr(0, kScanSettingsLineLimit);
    while (cut.size() > 1 &&
           (cut.back() == ' ' || cut.back() == '\t' || cut.back() == '\n' || cut.back() == '\r')) {
        cut.pop_back();
    }
    return oneLine(cut);
}

// The leading decimal number of a line (after blanks), held within int; 0 when none.
int decimalValue(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) {
        return 0;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// The fields in file order, lines 2 to 29 (texts and numbers alike as pointers).
struct LineField {
    std::string* text = nullptr;
    int* number = nullptr;
};

std::vector<LineField> lineFields(ScanSettings& s) {
    std::vector<LineField> f = {{&s.scannerId}, {&s.logViewer}, {&s.logFile}};
    for (int& tick : s.frames) {
        f.push_back({nullptr, &tick});
    }
    f.push_back({&s.directory});
    f.push_back({&s.prefix});
    for (int c = 0; c < 3; ++c) {
        f.push_back({&s.gain[c]});
        f.push_back({&s.offset[c]});
        f.push_back({&s.shutter[c]});
    }
    for (std::string* text : {&s.mode, &s.speed, &s.enlarge, &s.gamma}) {
        f.push_back({text});
    }
    f.push_back({nullptr, &s.resolution});
    for (std::string* text : {&s.description, &s.author, &s.copyright}) {
        f.push_back({text});
    }
    return f;
}

// A line cut to the settings' line limit while it is read: a file of one endless line costs
// no more memory than a good one.
bool readLine(std::istream& in, std::string& line) {
    return readCutLine(in, line, kScanSettingsLineLimit);
}

}  // namespace

std::array<int, 4> scanResolutionTicks(int resolution) {
    return {resolution == 500, resolution == 1000, resolution == 2000, resolution == 4000};
}

std::string scanSettingsText(const ScanSettings& settings) {
    ScanSettings copy = settings;
    std::string text = "v1\n";
    const std::vector<LineField> fields = lineFields(copy);
    for (size_t i = 0; i < fields.size(); ++i) {
        const bool descriptorText = i >= fields.size() - 3;
        if (fields[i].number != nullptr) {
            text += std::to_string(*fields[i].number);
        } else {
            text += descriptorText ? trimmedText(*fields[i].text) : oneLine(*fields[i].text);
        }
        text += '\n';
    }
    text += std::to_string(settings.medium) + "\n" + std::to_string(settings.infrared) + "\n";
    return text;
}

fs::path scanSettingsFileName(const std::string& chosen) {
    return chosen.find(".nbxss") != std::string::npos ? fs::path(chosen)
                                                      : fs::path(chosen + ".nbxss");
}

fs::path scanSettingsFolder(const std::string& directory) {
    return fs::path(directory) / "Settings";
}

int saveScanSettings(const fs::path& path, const ScanSettings& settings, std::string& error) {
    const std::string text = scanSettingsText(settings);
    return replaceFileContents(path.string(), text.data(), text.size(), &error);
}

bool openScanSettings(const fs::path& path, ScanSettings& settings) {
    // Nothing past the first kSettingsFileLimit bytes is read: the fields fill a few kilobytes.
    RegularFileIn in(path.string(), kSettingsFileLimit);
    if (!in) {
        return false;
    }
    std::string line;
    readLine(in, line);  // the format version, not examined
    for (const LineField& field : lineFields(settings)) {
        if (!readLine(in, line)) {
            break;
        }
        if (field.number != nullptr) {
            *field.number = decimalValue(line);
        } else {
            *field.text = line;
        }
    }
    settings.medium = readLine(in, line) ? decimalValue(line) : 0;
    settings.infrared = readLine(in, line) ? decimalValue(line) : 1;
    return true;
}
