// Descriptions of the blocks sent with SET WINDOW and DEFINE SCAN MODE.
#include <cstring>

#include "scanner/commands/fsTrace.h"
#include "scanner/commands/fsWire.h"

namespace {

// Goes through the big-endian reader, so the window coordinates below come out as signed ints.
int field32(const uint8_t* p) {
    return static_cast<int>(fsGet32(p));
}

// Keeps the trace short: a zero field leaves no line at all.
void whenSet(FsTrace& trace, const char* format, int value) {
    if (value != 0)
        trace.add(format, value);
}

// Gains or shutter times: each value in hexadecimal and in decimal.
void triple(FsTrace& trace, const char* label, const int (&v)[3]) {
    // Each value is printed in both forms, so 300 appears as " 12ch  300".
    trace.add("\t%s: %4xh %4d\t%4xh %4d\t%4xh %4d\n", label, v[0], v[0], v[1], v[1], v[2], v[2]);
}

}  // namespace

void fsTraceWindowBlock(FsTrace& trace, const uint8_t* block) {
    static const uint8_t kHeader[8] = {0, 0, 0, 0, 0, 0, 0, 0x40};
    // The 8 bytes before the window descriptor are compared as a whole; only a mismatch is
    // written, followed by the raw bytes.
    if (std::memcmp(block, kHeader, sizeof kHeader) != 0)
        trace.add("\tUNEXPECTED VALUES: header: ").bytes(block, 8).add("\n");
    // Offsets below count from the descriptor, so d[25] is byte 33 of the 72-byte block.
    const uint8_t* d = block + 8;
    whenSet(trace, "\twindow_id = %d\n", d[0]);
    whenSet(trace, "\tflags = %d\n", d[1]);
    trace.add("\tx_res %d, y_res %d\n", static_cast<int>(fsGet16(d + 2)),
              static_cast<int>(fsGet16(d + 4)));
    trace.add("\tscan window = (%d, %d, %d, %d)\n", field32(d + 6), field32(d + 10),
              field32(d + 14), field32(d + 18));
    // The three one-byte settings share one line, which is written when any of them is nonzero.
    if (d[22] != 0 || d[23] != 0 || d[24] != 0)
        trace.add("\tbrightness = %d, threshold = %d, contrast = %d\n", d[22], d[23], d[24]);
    trace.add("\timage_composition = %s\n", fsCompositionName(d[25]));
    whenSet(trace, "\thalftone_pattern = %d\n", static_cast<int>(fsGet16(d + 27)));
    if (d[29] & 0x80)
        trace.add("\tRIF = %d\n", d[29] & 0x80);
    // Only the low three bits of byte 29 choose the padding name; bit 7 is reported separately
    // above.
    trace.add("\tbpp = %d and padding = %s\n", d[26], fsPaddingName(d[29] & 0x07));
    whenSet(trace, "\tbit_order = %d\n", static_cast<int>(fsGet16(d + 30)));
    whenSet(trace, "\tcompression_type = %d\n", d[32]);
    whenSet(trace, "\tcompression_arg = %d\n", d[33]);
}

// Unlike the window block, the 16-bit fields here are read with fsGetHost16, because this block is
// still in the caller's host order.
void fsTraceScanMode(FsTrace& trace, const uint8_t* b) {
    static const uint8_t kUnknown1[15] = {0, 0, 0, 0, 0x20, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    static const uint8_t kZero[6] = {};
    if (std::memcmp(b, kUnknown1, sizeof kUnknown1) != 0)
        trace.add("\tUNEXPECTED unknown1: ").bytes(b, 15).add("\n");
    // A speed of 2 counts as the usual value and is left out.
    if (b[15] != 2)
        trace.add("  scanning_speed: %d\n", b[15]);
    if (std::memcmp(b + 16, kZero, sizeof kZero) != 0)
        trace.add("\tUNEXPECTED unknown2: ").bytes(b + 16, 6).add("\n");
    // The braces build a temporary int[3] that binds to triple's array reference.
    triple(trace, "unknown3", {b[22], b[23], b[24]});
    triple(trace, "unknown5", {fsGetHost16(b + 31), fsGetHost16(b + 33), fsGetHost16(b + 35)});
    if (b[37] != 0)
        trace.add("\tunknown6: %4xh %4d\n", b[37], b[37]);
}
