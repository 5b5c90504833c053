// The shape of one scanned pass as GET DATA STATUS announces it and its description repeats:
// what the scan job and the frame processing accept before they size buffers from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Largest pass accepted: a 4000-dpi colour frame is about 142 MB; anything far beyond that is
// a broken reply, not a scan.
constexpr uint64_t kMaxScanPassBytes = uint64_t{1} << 30;
// One READ moves at most this many bytes (its length field has 24 bits).
constexpr int64_t kMaxScanReadBytes = 0xFFFFFF;
// A READ normally moves whole lines of at most this many bytes.
constexpr int kScanBlockBytes = 65536;

// Empty when `lines` lines of `bytesPerLine` bytes make a pass that can be read: both above 0,
// the line a whole number of pixels (6 bytes visible, 2 infrared), a line no longer than one
// READ can move and the whole pass under kMaxScanPassBytes. Otherwise what is wrong.
std::string scanPassGeometryProblem(int64_t lines, int64_t bytesPerLine, bool infrared);

// Whole lines per block of at most 64 KB, and never fewer than one.
int scanLinesPerBlock(int bytesPerLine);

// The four numbers of a pass description ("vs.txt", "ir.txt"), as written: lines, bytes per
// line, dpi and significant bits per sample.
struct ScanPassDescription {
    int64_t lines = 0, bytesPerLine = 0, dpi = 0, bits = 0;
};
// Reads them from the regular file `path`; false with `error` set when it cannot be opened or
// does not start with four numbers.
bool readScanPassDescription(const std::filesystem::path& path, ScanPassDescription& out,
                             std::string& error);
