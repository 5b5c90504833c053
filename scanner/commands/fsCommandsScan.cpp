// SCAN, SET WINDOW, READ, GET DATA STATUS, DEFINE SCAN MODE and EXECUTE AF/AE.
#include <cstring>

#include "scanner/commands/fsCommands.h"
#include "scanner/commands/fsExecute.h"
#include "scanner/fsLog.h"
#include "scanner/commands/fsTrace.h"
#include "scanner/commands/fsWire.h"

namespace {

// 72 is the 8-byte header plus the 64-byte descriptor, which is 0x48 in the CDB.
constexpr int kWindowBlockLength = 72;
constexpr int kDataStatusLength = 28;

// SET WINDOW data: an 8-byte header and one 64-byte window descriptor.
void buildWindowBlock(uint8_t* block, const int (&v)[8]) {
    // Every field not set below goes to the scanner as zero.
    std::memset(block, 0, kWindowBlockLength);
    // Header bytes 6-7 hold the descriptor length.
    fsPut16(block + 6, 64);
    uint8_t* d = block + 8;
    // v follows fsSetWindow's argument order. The resolutions go in 16-bit fields at d+2 and d+4.
    // Upper-left X, upper-left Y, width and length go in 32-bit fields at d+6, d+10, d+14 and
    // d+18.
    fsPut16(d + 2, static_cast<uint32_t>(v[0]));
    fsPut16(d + 4, static_cast<uint32_t>(v[1]));
    for (int i = 0; i < 4; ++i)
        fsPut32(d + 6 + 4 * i, static_cast<uint32_t>(v[2 + i]));
    d[25] = static_cast<uint8_t>(v[7]);  // image composition
    d[26] = static_cast<uint8_t>(v[6]);  // bits per pixel
    d[29] = 0x03;                        // no RIF, padding type 3
    d[46] = 0x02;                        // vendor byte
}

// The READ CDB described field by field.
void traceRead(FsTrace& trace, const uint8_t* cdb) {
    // Prints only the fields that are nonzero, except the data length. That is read as 16 bits
    // from bytes 7-8, so the top byte of fsRead's 24-bit length shows up apart. For example, 70000
    // (0x011170) gives "data_length_msb: 01 data_length: 4464".
    trace.add("READ ");
    if (cdb[0] != 0x28)
        trace.add("SOMETHING IS WRONG: MISMATCHED OPCODE: %02x ", cdb[0]);
    if (cdb[1] != 0)
        trace.add("flags: %02x ", cdb[1]);
    if (cdb[2] != 0)
        trace.add("data_type_code: %d ", cdb[2]);
    if (cdb[3] != 0)
        trace.add("reserved: %02x ", cdb[3]);
    if (fsGet16(cdb + 4) != 0)
        trace.add("data_type_qualifier: %02x ", fsGet16(cdb + 4));
    if (cdb[6] != 0)
        trace.add("data_length_msb: %02x ", cdb[6]);
    trace.add("data_length: %d ", static_cast<int>(fsGet16(cdb + 7)));
    if (cdb[9] != 0)
        trace.add("control: %02x ", cdb[9]);
    trace.add("\n");
}

}  // namespace

int fsScan() {
    static const uint8_t kCdb[6] = {0x1B, 0, 0, 0, 0x01, 0};
    // A transfer length of 1 means one window identifier follows in the data.
    uint8_t cdb[6] = {0x1B, 0, 0, 0, 1, 0};
    uint8_t windowId = 0;
    FsTrace trace;
    trace.command("SCAN ", cdb, kCdb, 6, "- UNEXPECTED VALUES: ").add("\n");
    if (windowId != 0)
        trace.add("\tUNEXPECTED window_id: %d\n", windowId);
    trace.flush();
    // The window list of one byte (window 0) goes out as the data phase.
    int r = fsExecute(cdb, 6, kFsDirOut, &windowId, 1);
    fsLogResult("Scan", r);
    return r;
}

int fsSetWindow(int xResolution, int yResolution, int upperLeftX, int upperLeftY, int width,
                int length, int bitsPerPixel, int composition) {
    static const uint8_t kCdb[10] = {0x24, 0, 0, 0, 0, 0, 0, 0, 0x48, 0};
    uint8_t cdb[10] = {0x24};
    // The 72-byte block length goes into CDB bytes 6-8.
    fsPut24(cdb + 6, kWindowBlockLength);
    // Left uninitialised here because buildWindowBlock clears all 72 bytes first.
    uint8_t block[kWindowBlockLength];
    buildWindowBlock(block, {xResolution, yResolution, upperLeftX, upperLeftY, width, length,
                             bitsPerPixel, composition});
    FsTrace trace;
    trace.command("SET WINDOW ", cdb, kCdb, 10, "- UNEXPECTED VALUES: ").add("\n");
    // The trace describes the block exactly as it will be sent.
    fsTraceWindowBlock(trace, block);
    trace.flush();
    int r = fsExecute(cdb, 10, kFsDirOut, block, sizeof block);
    fsLogResult("Set Window", r);
    return r;
}

int fsRead(int length, uint8_t* buffer) {
    uint8_t cdb[10] = {0x28, 0x10};  // data type code 0: image data
    // The length goes into CDB bytes 6-8.
    fsPut24(cdb + 6, static_cast<uint32_t>(length));
    FsTrace trace;
    traceRead(trace, cdb);
    trace.flush();
    // `buffer` must hold `length` bytes. On the direct route, a reply with fewer bytes counts as a
    // failure.
    int r = fsExecute(cdb, 10, kFsDirIn, buffer, length);
    fsLogResult("Read", r);
    return r;
}

int fsGetDataStatus(int* lines, int* bytesPerLine) {
    static const uint8_t kCdb[10] = {0x34, 0, 0, 0, 0, 0, 0, 0, 0x1C, 0};
    uint8_t cdb[10] = {0x34};
    fsPut24(cdb + 6, kDataStatusLength);
    uint8_t reply[kDataStatusLength] = {};
    FsTrace trace;
    trace.command("GET DATA STATUS ", cdb, kCdb, 10, "- UNEXPECTED VALUES: ").add("\n").flush();
    int r = fsExecute(cdb, 10, kFsDirIn, reply, sizeof reply);
    if (r == 0) {
        fsTraceDataStatus(trace, reply);
        trace.flush();
        // The line count is the 32-bit field at byte 16 and the bytes per line are the one at 12,
        // both in wire order.
        if (lines)
            *lines = static_cast<int>(fsGet32(reply + 16));
        if (bytesPerLine)
            *bytesPerLine = static_cast<int>(fsGet32(reply + 12));
    }
    fsLogResult("Get Data Status", r);
    return r;
}

int fsDefineScanMode(const uint8_t* block) {
    static const uint8_t kCdb[6] = {0xD6, 0x10, 0, 0, 0x26, 0};
    // 38 is 0x26 in kCdb.
    uint8_t cdb[6] = {0xD6, 0x10, 0, 0, kFsScanModeLength, 0};
    // The caller's block stays as it is: the shutter times are turned big-endian in a copy.
    if (!block) {
        // A null block is refused without sending anything, and the refusal is logged like a
        // failure.
        fsLogResult("Define Scan Mode", -1);
        return -1;
    }
    uint8_t data[kFsScanModeLength];
    std::memcpy(data, block, sizeof data);
    FsTrace trace;
    trace.command("DEFINE SCAN MODE ", cdb, kCdb, 6, "- UNEXPECTED: ").add("\n");
    // Traced before the conversion below, so the trace reads the shutter times in host order.
    fsTraceScanMode(trace, data);
    trace.flush();
    // The shutter times sit at bytes 31, 33 and 35. Each is read in host order and written back in
    // wire order in the copy only. On a little-endian host, 500 stored as F4 01 goes out as 01 F4.
    for (int i = 0; i < 3; ++i) {
        uint8_t* shutter = data + kFsScanModeShutter + 2 * i;
        fsPut16(shutter, fsGetHost16(shutter));
    }
    int r = fsExecute(cdb, 6, kFsDirOut, data, sizeof data);
    fsLogResult("Define Scan Mode", r);
    return r;
}

int fsExecuteAfAe(int byte0, int byte1, int byte2, int focus, int value1, int value2) {
    static const uint8_t kCdb[10] = {0xE0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0};
    uint8_t cdb[10] = {0xE0};
    fsPut24(cdb + 6, 8);
    // Data bytes 0-3 each take one argument cut to a byte. Bytes 4-5 and 6-7 take value1 and
    // value2 as 16-bit values in wire order.
    uint8_t data[8] = {static_cast<uint8_t>(byte0), static_cast<uint8_t>(byte1),
                       static_cast<uint8_t>(byte2), static_cast<uint8_t>(focus)};
    fsPut16(data + 4, static_cast<uint32_t>(value1));
    fsPut16(data + 6, static_cast<uint32_t>(value2));
    FsTrace trace;
    trace.command("EXECUTE AF/AE ", cdb, kCdb, 10, "cdb: ");
    trace.add("data: ").add("unknown1: %d %d %d ", data[0], data[1], data[2]);
    trace.add("focus_pos: %d ", data[3]);
    trace.add("unknown2 %d unknown3 %d ", static_cast<int>(fsGet16(data + 4)),
              static_cast<int>(fsGet16(data + 6)));
    trace.add("\n").flush();
    int r = fsExecute(cdb, 10, kFsDirOut, data, sizeof data);
    fsLogResult("Execute AF/AE", r);
    return r;
}
