/*
 * Collects the text of one log entry and writes it in one piece. Whether an FsTrace records
 * anything is fixed when it is built: when logging is not wanted, add, bytes and command do
 * nothing, so flush has nothing to write. Callers chain the appenders and call flush at the points
 * where a line must reach the log, and then reuse the same object. command prints a command's name
 * and dumps its CDB only when the CDB differs from the expected one. The two name tables turn
 * image-composition and padding codes from a window descriptor into text.
 */
#include "scanner/commands/fsTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "scanner/fsLog.h"

// Decided once, when the object is built. A later change to logWanted does not affect this object.
FsTrace::FsTrace() : active_(logWanted()) {}

FsTrace& FsTrace::add(const char* format, ...) {
    if (!active_)
        return *this;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first vsnprintf only measures the text. It uses a copy because it consumes its va_list.
    // An empty result or an encoding error (n <= 0) appends nothing.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        std::vector<char> buffer(static_cast<size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text_.append(buffer.data(), static_cast<size_t>(n));
    }
    va_end(args);
    return *this;
}

FsTrace& FsTrace::bytes(const uint8_t* data, int count) {
    if (!active_)
        return *this;
    // Each byte is written as two hex digits and a space.
    for (int i = 0; i < count; ++i)
        add("%02x ", data[i]);
    return *this;
}

FsTrace& FsTrace::command(const char* name, const uint8_t* cdb, const uint8_t* expected, int length,
                          const char* marker) {
    if (!active_)
        return *this;
    text_ += name;
    // Exactly `length` bytes of the CDB are compared with `expected`.
    if (std::memcmp(cdb, expected, static_cast<size_t>(length)) != 0) {
        text_ += marker;
        bytes(cdb, length);
    }
    return *this;
}

void FsTrace::flush() {
    // Empty text writes nothing. Clearing lets the same object collect the next part.
    if (!text_.empty())
        logWrite(text_);
    text_.clear();
}

const char* fsCompositionName(int code) {
    static const char* const kNames[] = {
        "Bi-level black & white",
        "Dithered/halftone black & white",
        "Multi-level black & white (gray scale)",
        "Bi-level RGB colour",
        "Dithered/halftone RGB colour",
        "Multi-level RGB colour",
    };
    // Any code outside 0-5 gives "unknown".
    return code >= 0 && code < 6 ? kNames[code] : "unknown";
}

const char* fsPaddingName(int type) {
    // The apostrophes are byte 92h, the Windows-1252 right single quotation mark.
    static const char* const kNames[] = {
        "No padding",
        "Pad with 0\x92s to byte boundary",
        "Pad with 1\x92s to byte boundary",
        "Truncate to byte boundary",
    };
    // Any type outside 0-3 gives "unknown".
    return type >= 0 && type < 4 ? kNames[type] : "unknown";
}
