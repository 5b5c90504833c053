// Descriptions of the replies to INQUIRY page F0h, GET DATA STATUS and GET FILM STATUS.
#include <cstring>

#include "scanner/commands/fsTrace.h"
#include "scanner/commands/fsWire.h"

namespace {

// Bytes 38-129 of page F0h as the scanner reports them.
const uint8_t kVendorBlock[92] = {
    0x40, 0x01, 0x01, 0x68, 0x08, 0x08, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x0E, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x04,
    0x00, 0x00, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0xA0, 0x00, 0x01, 0x00, 0x50, 0x0F, 0xA0, 0x00, 0xA0,
    0x00, 0x50, 0x00, 0x50, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0x00, 0x05, 0xC8, 0x02, 0x26, 0x26, 0x26,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xD6, 0x01, 0x9B, 0x00, 0xDF, 0x02, 0x3F, 0x3F, 0x3F,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xE8, 0x03, 0xE8, 0x03, 0xE8,
};

// A 16-bit resolution field of page F0h, written only when it is not the usual value.
void unusual(FsTrace& trace, const char* format, const uint8_t* field, int usual) {
    // The field is read big-endian, so the bytes 0F A0 give 4000 and match the usual resolution;
    // only other values are written.
    int value = static_cast<int>(fsGet16(field));
    if (value != usual)
        trace.add(format, value);
}

// Any code above 1 is shown as "pos".
const char* holderName(int holder) {
    if (holder == 0)
        return "none/empty APS";
    return holder == 1 ? "neg" : "pos";
}

}  // namespace

void fsTracePageF0(FsTrace& trace, const uint8_t* page) {
    // Offsets are positions within the 130-byte page; bytes 0-3 are not described.
    trace.add("\tunknown1: %02x\n", page[4]);
    unusual(trace, "\tdefault_x_resolution = %d\n", page + 5, 4000);
    unusual(trace, "\tdefault_y_resolution = %d\n", page + 7, 4000);
    // A quantifier other than 11h is the only case that gets a line.
    if (page[9] != 0x11)
        trace.add("\tresolution_range_quantifier = %02x\n", page[9]);
    unusual(trace, "\tmax_x_resolution = %d\n", page + 10, 4000);
    unusual(trace, "\tmax_y_resolution = %d\n", page + 12, 4000);
    unusual(trace, "\tmin_x_resolution = %d\n", page + 14, 60);
    unusual(trace, "\tmin_y_resolution = %d\n", page + 16, 60);
    trace.add("\tunknown2: %d\n", static_cast<int>(fsGet16(page + 18)));
    uint32_t xRange = fsGet32(page + 20);
    uint32_t yRange = fsGet32(page + 24);
    // Both ranges are written together, each in decimal and in hex, when either one differs from
    // 4000 by 5904.
    if (xRange != 4000 || yRange != 5904)
        trace.add("\tmax_x_range = %d (0x%x), max_y_range = %d (0x%x)\n", static_cast<int>(xRange),
                  xRange, static_cast<int>(yRange), yRange);
    // Bytes 38-129 are dumped only when they differ from the stored copy; bytes 28-37 are never
    // shown.
    if (std::memcmp(page + 38, kVendorBlock, sizeof kVendorBlock) != 0)
        trace.add("\t").bytes(page + 38, sizeof kVendorBlock).add("\n");
}

// Bytes 0-7 and 24-27 are expected to be zero, so each nonzero one gets its own line; the three
// counts at offsets 8, 12 and 16 are always written.
void fsTraceDataStatus(FsTrace& trace, const uint8_t* reply) {
    for (int i = 0; i < 8; ++i)
        if (reply[i] != 0)
            trace.add("\tunknown1[%d]=%02x\n", i, reply[i]);
    int total = static_cast<int>(fsGet32(reply + 8));
    int total2 = static_cast<int>(fsGet32(reply + 20));
    trace.add("\ttotal_bytes_to_read: %d, bytes_per_scanline: %d, num_scanlines: %d\n", total,
              static_cast<int>(fsGet32(reply + 12)), static_cast<int>(fsGet32(reply + 16)));
    // Offset 20 repeats the total, and it is written only when it disagrees with the total at
    // offset 8.
    if (total != total2)
        trace.add(
            "\tUNEXPECTED mismatch between total_bytes_to_read and total_bytes_to_read2 "
            "(which=%d)\n",
            total2);
    for (int i = 0; i < 4; ++i)
        if (reply[24 + i] != 0)
            trace.add("\tunknown2[%d]=%02x\n", i, reply[24 + i]);
}

// With size 25 or 28, the closing dump covers 13 or 16 bytes from offset 12.
void fsTraceFilmStatus(FsTrace& trace, const uint8_t* reply, int size) {
    int position = static_cast<int>(fsGet16(reply + 2));
    trace.add("\tfilm_holder: %s", holderName(reply[0]));
    trace.add(" w/ %d frames\n", reply[1]);
    // Position 1564, for example, prints as "0x061c (1564)".
    trace.add("\tfilm position: 0x%04x (%d)\n\t", position, position);
    // Bytes 4-6 are dumped raw between the position line and the focus line.
    trace.bytes(reply + 4, 3);
    trace.add("\n\tfocus position: 0x%02x (%d)\n", reply[7], reply[7]);
    trace.add("\tunknown2: %d unknown3: %d\n\t", static_cast<int>(fsGet16(reply + 8)),
              static_cast<int>(fsGet16(reply + 10)));
    trace.bytes(reply + 12, size - 12);
    trace.add("\n");
}
