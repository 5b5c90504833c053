// GET FILM STATUS, MOVE POSITION (and eject) and SET FRAME.
#include <cstring>

#include "scanner/commands/fsCommands.h"
#include "scanner/commands/fsExecute.h"
#include "scanner/fsLog.h"
#include "scanner/commands/fsStartup.h"
#include "scanner/commands/fsTrace.h"
#include "scanner/commands/fsWire.h"

namespace {

// 28 is 0x1C and 25 is 0x19, the allocation lengths in kLong and kShort.
constexpr int kLongFilmStatus = 28;
constexpr int kShortFilmStatus = 25;

int movePosition(int a, int b, int position) {
    // a and b are cut to one byte each, and every byte not set here is zero.
    uint8_t cdb[10] = {0xE6, static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
    // The position keeps only its low 16 bits, and the trace reads the value back from the CDB.
    // For example, 70000 is sent and logged as 4464.
    fsPut16(cdb + 3, static_cast<uint32_t>(position));
    FsTrace trace;
    trace.add("MOVE POSITION ");
    trace.add("%02x %02x pos: %d\n", cdb[1], cdb[2], static_cast<int>(fsGet16(cdb + 3)));
    trace.flush();
    int r = fsExecute(cdb, 10, kFsDirNone, nullptr, 0);
    fsLogResult("Move Position", r);
    return r;
}

}  // namespace

int fsGetFilmStatus(int shortForm, int* holder, int* frames, int* position, int* focus) {
    static const uint8_t kLong[10] = {0xE1, 0, 0, 0, 0, 0, 0, 0, 0x1C, 0};
    static const uint8_t kShort[10] = {0xE1, 0, 0, 0, 0, 0, 0, 0, 0x19, 0};
    // Any nonzero shortForm asks for the 25-byte form.
    const int size = shortForm ? kShortFilmStatus : kLongFilmStatus;
    uint8_t cdb[10] = {0xE1};
    // The allocation length goes into CDB bytes 6-8.
    fsPut24(cdb + 6, static_cast<uint32_t>(size));
    // Sized for the long form, so both forms fit. Only `size` bytes are requested.
    uint8_t reply[kLongFilmStatus] = {};
    FsTrace trace;
    trace.add("GET FILM STATUS ");
    if (std::memcmp(cdb, kLong, 10) == 0)
        trace.add("(long) ");
    else if (std::memcmp(cdb, kShort, 10) == 0)
        trace.add("(short) ");
    else
        trace.bytes(cdb, 10);
    trace.add("\n").flush();
    int r = fsExecute(cdb, 10, kFsDirIn, reply, size);
    if (r == 0) {
        fsTraceFilmStatus(trace, reply, size);
        trace.flush();
        // Reply layout used here: byte 0 is the holder, byte 1 the frames, bytes 2-3 the position
        // (16-bit, wire order) and byte 7 the focus.
        if (holder)
            *holder = reply[0];
        if (frames)
            *frames = reply[1];
        if (position)
            *position = static_cast<int>(fsGet16(reply + 2));
        if (focus)
            *focus = reply[7];
    }
    fsLogResult("Get Film Status", r);
    return r;
}

int fsMovePosition(int a, int b, int position) {
    return movePosition(a, b, position);
}

int fsEject() {
    // Only a device identified as the scanner may receive the vendor's eject command.
    if (!fsScannerIdentified()) {
        // The refusal is logged under the name of the command that was not sent.
        fsLogResult("Move Position", -1);
        return -1;
    }
    // The eject is MOVE POSITION with these fixed arguments.
    return movePosition(1, 1, 123);
}

int fsSetFrame(int n) {
    // Opcode E8h, with the frame number cut to one byte in CDB byte 1.
    uint8_t cdb[10] = {0xE8, static_cast<uint8_t>(n)};
    FsTrace trace;
    trace.add("SET FRAME ").add("unknown1 = %d\n", cdb[1]).flush();
    int r = fsExecute(cdb, 10, kFsDirNone, nullptr, 0);
    fsLogResult("Set Frame", r);
    return r;
}
