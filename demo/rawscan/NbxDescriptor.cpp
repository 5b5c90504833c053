#include "demo/rawscan/NbxDescriptor.h"

#include <charconv>
#include <sstream>

#include "platform/kit/KitImage.h"
#include "demo/rawscan/RawScanError.h"
#include "platform/files/RegularFile.h"
#include "platform/files/TextLines.h"

namespace fs = std::filesystem;

namespace {

// One line without its LF or CRLF, cut to kNbxLineLimit characters as it is read; false at
// the end of the file.
bool readLine(std::istream& in, std::string& line, bool& ended) {
    return readCutLine(in, line, kNbxLineLimit, &ended);
}

// The start of a pass description: its four numbers take a few dozen bytes, and nothing after
// the first kPassDescriptionBytes is read.
std::string descriptionText(std::istream& in) {
    std::string text(kPassDescriptionBytes, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    return text;
}

// The leading decimal number of `text` as "%d" reads it (blanks skipped); false when none.
bool leadingInt(const std::string& text, int32_t& value) {
    size_t start = text.find_first_not_of(" \t\r\n\v\f");
    if (start == std::string::npos) {
        return false;
    }
    if (text[start] == '+') {
        ++start;
    }
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    int64_t wide = 0;
    const auto [end, ec] = std::from_chars(first, last, wide);
    if (ec != std::errc() || end == first || wide < INT32_MIN || wide > INT32_MAX) {
        return false;
    }
    value = static_cast<int32_t>(wide);
    return true;
}

// A word that is a decimal number and nothing else: "20x0", "20.0" or "20" followed by a byte
// that is no digit must not read as 20.
bool wholeInt(const std::string& word, int32_t& value) {
    const size_t digits = word.find_first_not_of("0123456789", word[0] == '+' || word[0] == '-');
    return digits == std::string::npos && leadingInt(word, value);
}

[[noreturn]] void refuse(const fs::path& path, const std::string& what) {
    throw RawScanError("Invalid NBX scan description " + path.string() + ": " + what);
}

// The descriptors are text: a NUL byte would end a number (or a text) early without a word.
// `where` names the part of the file `text` is ("line 9").
void refuseNul(const fs::path& path, const std::string& text, const std::string& where) {
    if (text.find('\0') != std::string::npos) {
        refuse(path, "a NUL byte in " + where);
    }
}

}  // namespace

NbxDescriptor readNbxDescriptor(const fs::path& path) {
    RegularFileIn in(path.string());
    if (!in) {
        throw RawScanError(kNbxOpenError);
    }
    NbxDescriptor descriptor;
    std::string line;
    bool ended = false;
    int lineNumber = 0;
    auto nextLine = [&] {
        if (!readLine(in, line, ended)) {
            return false;
        }
        refuseNul(path, line, "line " + std::to_string(++lineNumber));
        return true;
    };
    for (std::string& stored : descriptor.lines) {
        if (!nextLine()) {
            return descriptor;
        }
        stored = ended ? line + "\n" : line;
    }
    if (nextLine() && !leadingInt(line, descriptor.isNegative)) {
        descriptor.isNegative = 0;
    }
    return descriptor;
}

PassDescription readPassDescription(const fs::path& path, bool infrared) {
    RegularFileIn in(path.string());
    if (!in) {
        throw RawScanError(kNbxOpenError);
    }
    const std::string text = descriptionText(in);
    refuseNul(path, text, "the text");
    std::istringstream words(text);
    std::array<int32_t, 4> values{};
    std::string word;
    for (int32_t& value : values) {
        if (!(words >> word) || !wholeInt(word, value)) {
            refuse(path, "four whole decimal numbers expected");
        }
    }
    const PassDescription d{values[0], values[1], values[2], values[3]};
    const int32_t sampleBytes = infrared ? 2 : 6;
    if (d.lineCount <= 0 || d.lineCount > kMaxRawScanSide) {
        refuse(path, "line count " + std::to_string(d.lineCount) + " out of range");
    }
    if (d.bytesPerLine <= 0 || d.bytesPerLine % sampleBytes != 0 ||
        d.bytesPerLine / sampleBytes > kMaxRawScanSide) {
        refuse(path, "bytes per line " + std::to_string(d.bytesPerLine) +
                         " is not a positive multiple of " + std::to_string(sampleBytes) +
                         " within range");
    }
    if (int64_t{d.lineCount} * d.bytesPerLine > kMaxRawScanBytes) {
        refuse(path, "scan larger than " + std::to_string(kMaxRawScanBytes) + " bytes");
    }
    if (uint64_t(d.lineCount) * uint64_t(d.bytesPerLine / sampleBytes) > KitImage::kMaxPixels) {
        refuse(path, "scan of more than " + std::to_string(KitImage::kMaxPixels) + " pixels");
    }
    if (d.dpi < 1 || d.dpi > kMaxRawScanDpi) {
        refuse(path, "resolution " + std::to_string(d.dpi) + " dpi out of range");
    }
    if (d.bitsPerSample < 1 || d.bitsPerSample > 16) {
        refuse(path, "bit depth " + std::to_string(d.bitsPerSample) + " out of range");
    }
    return d;
}
