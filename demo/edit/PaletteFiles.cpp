/*
 * loadPaletteFile picks a reader by the first four bytes. Text after "JASC" goes to loadJasc,
 * which walks it with nextLine and nextNumber; "RIFF" bytes go to loadRiff, which reads fixed
 * header offsets. savePaletteFile writes the same RIFF layout that loadRiff reads (count at bytes
 * 22-23, entries from byte 24). Both readers write at most `count` entries; a count mismatch adds
 * a warning and loads the smaller number.
 */
#include "demo/edit/PaletteFiles.h"

#include <cctype>
#include <cstring>

namespace {

constexpr const char* kTooMany = "Too much colors!";
constexpr const char* kMismatch = "Warning: numcolors doesn't match";
constexpr const char* kUnknown = "Unknown contents!";

// The next line of `text` from `pos` (without its line break); false at the end.
bool nextLine(const std::string& text, size_t& pos, std::string& line) {
    if (pos >= text.size())
        return false;
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos)
        end = text.size();
    line = text.substr(pos, end - pos);
    pos = end;
    // CR LF, a lone CR and a lone LF each end one line.
    if (pos < text.size() && text[pos] == '\r')
        ++pos;
    if (pos < text.size() && text[pos] == '\n')
        ++pos;
    return true;
}

// The next decimal number from `pos`, skipping blanks and line breaks; false when none.
bool nextNumber(const std::string& text, size_t& pos, long& value) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    size_t start = pos;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        ++pos;
    size_t digits = pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
        ++pos;
    // With no digits, pos goes back to before any sign, so the caller sees nothing consumed.
    if (pos == digits) {
        pos = start;
        return false;
    }
    value = std::strtol(text.substr(start, pos - start).c_str(), nullptr, 10);
    return true;
}

uint8_t clampByte(long v) {
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

void loadJasc(const std::string& text, KitRGBQuad* palette, uint32_t count, PaletteLoad& r) {
    size_t pos = 0;
    std::string line;
    // Set before parsing, so a file that ends early still counts as loaded, with the entries read
    // so far kept; only a count above 256 clears it.
    r.loaded = true;
    // The rest of the first line and the version line.
    if (!nextLine(text, pos, line) || !nextLine(text, pos, line))
        return;
    if (!nextLine(text, pos, line))
        return;
    // A count line that is not a number reads as 0, and a negative count becomes 0 below.
    long n = std::strtol(line.c_str(), nullptr, 10);
    if (n > 256) {
        r.messages.push_back(kTooMany);
        r.loaded = false;
        return;
    }
    if (n < 0)
        n = 0;
    // A file of 16 entries against a count of 256 warns and loads 16, leaving the rest as they
    // were; 256 against 16 warns and loads 16.
    if (uint32_t(n) != count) {
        r.messages.push_back(kMismatch);
        if (uint32_t(n) > count)
            n = long(count);
    }
    for (long i = 0; i < n; ++i) {
        long red = 0, green = 0, blue = 0;
        if (!nextNumber(text, pos, red))
            return;
        // Values are clamped, so 300 becomes 255 and -5 becomes 0.
        palette[i].red = clampByte(red);
        if (!nextNumber(text, pos, green))
            return;
        palette[i].green = clampByte(green);
        if (!nextNumber(text, pos, blue))
            return;
        palette[i].blue = clampByte(blue);
    }
}

void loadRiff(const std::vector<uint8_t>& bytes, KitRGBQuad* palette, uint32_t count,
              PaletteLoad& r) {
    // Read only as far as the file reaches: a header cut short or fewer entries than the
    // count promises is not a palette.
    if (bytes.size() < 24) {
        r.messages.push_back(kUnknown);
        return;
    }
    // Little-endian 16-bit entry count at bytes 22-23. Each entry is 4 bytes: red, green, blue,
    // flags.
    uint32_t n = uint32_t(bytes[22]) | (uint32_t(bytes[23]) << 8);
    if (n >= 257) {
        r.messages.push_back(kTooMany);
        return;
    }
    // For example, 16 entries need at least 88 bytes.
    if (bytes.size() < 24 + size_t(n) * 4) {
        r.messages.push_back(kUnknown);
        return;
    }
    if (n != count) {
        r.messages.push_back(kMismatch);
        if (n > count)
            n = count;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = &bytes[24 + size_t(i) * 4];
        palette[i].red = e[0];
        palette[i].green = e[1];
        palette[i].blue = e[2];
        palette[i].alpha = e[3];
    }
    r.loaded = true;
}

void putLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

PaletteLoad loadPaletteFile(const std::vector<uint8_t>& bytes, KitRGBQuad* palette,
                            uint32_t count) {
    PaletteLoad r;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "JASC", 4) == 0)
        loadJasc(std::string(bytes.begin() + 4, bytes.end()), palette, count, r);
    else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0)
        loadRiff(bytes, palette, count, r);
    else
        r.messages.push_back(kUnknown);
    return r;
}

std::vector<uint8_t> savePaletteFile(const KitRGBQuad* palette, uint32_t count) {
    std::vector<uint8_t> out;
    out.reserve(28 + size_t(count) * 4);
    for (char c : std::string("RIFF"))
        out.push_back(uint8_t(c));
    // RIFF size is the file length minus 8: a 24-byte header, 4 bytes per entry and 4 trailing
    // zero bytes make 28 + 4*count.
    putLE(out, count * 4 + 20, 4);
    for (char c : std::string("PAL data"))
        out.push_back(uint8_t(c));
    // Chunk size covers the version, the entry count, the entries and the 4 trailing zero bytes.
    putLE(out, count * 4 + 8, 4);
    // Written little-endian as bytes 00 03.
    putLE(out, 0x0300, 2);
    putLE(out, count, 2);
    for (uint32_t i = 0; i < count; ++i) {
        out.push_back(palette[i].red);
        out.push_back(palette[i].green);
        out.push_back(palette[i].blue);
        out.push_back(palette[i].alpha);
    }
    putLE(out, 0, 4);
    return out;
}
