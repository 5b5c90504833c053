// Hex dumps and the sense summary that the scsicmd interpreter writes to the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Lines of 16 bytes: offset, bytes (" %02X" at multiples of 4, ":%02X" otherwise), then the
// bytes as characters in double quotes; a run of 32 or more bytes of lines equal to the line
// before is written as one "...\n" line.
std::string sclDumpData(const uint8_t* data, size_t length);
// A 6, 10 or 12-byte CDB on one line grouped by its fields; other sizes as data.
std::string sclDumpCdb(const uint8_t* cdb, size_t length);
// Fixed-format sense (70h or 71h, at least 14 bytes) summarised; "" for any other sense.
std::string sclSenseSummary(const uint8_t* sense, size_t length);
// The character a dump shows for a byte: top bit cleared, control characters toggled by 40h.
char sclPrintable(uint8_t byte);
