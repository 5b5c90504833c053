/*
 * Turns raw bytes into the text lines the interpreter logs. Data becomes 16-byte hex lines with a
 * character column, a CDB becomes one line grouped by field, and fixed-format sense becomes a
 * short key and code summary. Both dumps end each line with quoted, which shows every byte through
 * sclPrintable, so they share the same character column.
 */
#include "scanner/scsicmd/ScsicmdDump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

std::string format(const char* f, unsigned long value) {
    char text[32];
    std::snprintf(text, sizeof text, f, value);
    return text;
}

std::string quoted(const uint8_t* data, size_t length) {
    std::string text = " \"";
    for (size_t i = 0; i < length; ++i)
        text += sclPrintable(data[i]);
    return text + "\"\n";
}

std::string dumpLine(const uint8_t* data, size_t offset, size_t count) {
    std::string line = format("x %08lX", offset);
    // A short line is padded with " .." for each missing byte. A 3-byte line shows three bytes and
    // then 13 placeholders.
    for (size_t i = 0; i < 16; ++i) {
        if (i < count)
            line += format(i % 4 == 0 ? " %02X" : ":%02X", data[offset + i]);
        else
            line += " ..";
    }
    return line + quoted(data + offset, count);
}

// Separators of each CDB byte: ' ' starts a field, ':' continues one.
const char* cdbGroups(size_t length) {
    // A ':' joins a byte to the field before it. For 10 bytes, bytes 2 to 5 and bytes 7 to 8 print
    // as joined fields.
    switch (length) {
        case 6:
            return "  ::  ";
        case 10:
            return "   :::  : ";
        case 12:
            return "   ::: :::  ";
        default:
            return nullptr;
    }
}

}  // namespace

char sclPrintable(uint8_t byte) {
    // For example, 0Ah shows as 'J', 7Fh as '?' and C1h as 'A'.
    uint8_t c = byte & 0x7F;
    if (c < 0x20 || c == 0x7F)
        c ^= 0x40;
    return static_cast<char>(c);
}

std::string sclDumpData(const uint8_t* data, size_t length) {
    std::string text;
    size_t lines = (length + 15) / 16;
    for (size_t line = 0; line < lines; ++line) {
        size_t offset = line * 16;
        size_t count = std::min<size_t>(16, length - offset);
        bool last = line + 1 == lines;
        // Only a full line that is neither the first nor the last can be elided, so the last line
        // is always written out.
        bool same = line > 0 && count == 16 && !last &&
                    std::memcmp(data + offset, data + offset - 16, 16) == 0;
        if (!same) {
            text += dumpLine(data, offset, count);
            continue;
        }
        // The run keeps comparing against the line before it started, and it stops before the last
        // line.
        size_t run = line;  // lines equal to the one before, the last line excepted
        while (run + 1 < lines - 1 &&
               std::memcmp(data + (run + 1) * 16, data + offset - 16, 16) == 0)
            ++run;
        size_t runLines = run - line + 1;
        if (runLines * 16 >= 32) {
            text += "...\n";
        } else {
            for (size_t l = line; l <= run; ++l)
                text += dumpLine(data, l * 16, 16);
        }
        // The for loop's increment then moves past the run.
        line = run;
    }
    return text;
}

std::string sclDumpCdb(const uint8_t* cdb, size_t length) {
    const char* groups = cdbGroups(length);
    if (!groups)
        return sclDumpData(cdb, length);
    std::string line = "x 00000000";
    for (size_t i = 0; i < length; ++i)
        line += format(groups[i] == ':' ? ":%02X" : " %02X", cdb[i]);
    for (size_t i = length; i < 16; ++i)
        line += " ..";
    return line + quoted(cdb, length);
}

std::string sclSenseSummary(const uint8_t* sense, size_t length) {
    if (length < 14)
        return "";
    // Bit 7 of byte 0 is the valid bit, so it is masked off before the response code is tested.
    uint8_t code = sense[0] & 0x7F;
    if (code != 0x70 && code != 0x71)
        return "";
    std::string text = code == 0x71 ? "deferred " : "";
    // The sense key is the low nibble of byte 2.
    text += format("x %lX", sense[2] & 0x0Fu);
    uint8_t asc = sense[12], ascq = sense[13];
    // The ASC is shown when either code is non-zero, and the ASCQ only when it is non-zero itself:
    // 05 24 00 gives "x 5 24".
    if (asc != 0 || ascq != 0) {
        text += format(" %02lX", asc);
        if (ascq != 0)
            text += format(" %02lX", ascq);
    }
    bool information = (sense[0] & 0x80) != 0;
    if (information)
        text += format(" %08lX", (static_cast<unsigned long>(sense[3]) << 24) |
                                     (static_cast<unsigned long>(sense[4]) << 16) |
                                     (static_cast<unsigned long>(sense[5]) << 8) | sense[6]);
    // Bit 7 of byte 15 marks the sense-key-specific bytes 15 to 17. When there is no information
    // field, dots hold its column.
    if (length >= 18 && (sense[15] & 0x80)) {
        if (!information)
            text += " ........";
        text += format(" %06lX", (static_cast<unsigned long>(sense[15] & 0x7F) << 16) |
                                     (static_cast<unsigned long>(sense[16]) << 8) | sense[17]);
    }
    return text;
}
