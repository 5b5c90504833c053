// 48-bit TIFF export of a raw scan's 16-bit picture through libtiff.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/kit/RawScanState.h"

// Source of the time written into the DateTime tag (tests pass a fixed one).
using RawScanClock = std::function<std::chrono::system_clock::time_point()>;
RawScanClock systemRawScanClock();

// "MM/DD/YY - HH:MM:SS" of `when` in local time.
std::string rawScanTiffDate(std::chrono::system_clock::time_point when);

// The file a picture goes to, beside its scan folder: "<folder>.tif" for the visible picture,
// "<folder>IR.tif" for the infrared one.
std::filesystem::path rawScanTiffPath(const RawScanState& state);

// Writes the picture as one uncompressed strip of 16-bit RGB, the top of the displayed picture
// first: visible R, G, B; infrared (v, v, v) with 65535 written as (65535, 0, 0). The tags
// carry the descriptor lines, the resolution and the clock's time. The file is written under a
// temporary name and renamed over the target only when every libtiff call succeeded; throws a
// RawScanError naming the file and the failure otherwise. Returns the path written.
std::filesystem::path saveRawScanTiff(const RawScanState& state, const RawScanClock& clock);
