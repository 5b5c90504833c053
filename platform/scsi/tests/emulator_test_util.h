// Command blocks of the scanner's command set and a one-call sender for the emulator tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/scsi/emulator/EmulatedScanner.h"

namespace scsi::test {

using Bytes = std::vector<uint8_t>;

// The result of one command and the buffer as the emulator left it; for data-out commands this is
// the copy that was sent.
struct Exchange {
    ScsiResult result;
    Bytes data;  // the data buffer after the command (data-in replies)
};

// A command as the program sends it: CDB, direction and the data block or reply size.
struct Command {
    // A CDB alone makes a command with no data phase. Data-out commands carry their block, and
    // data-in ones the reply length.
    Command(Bytes c, ScsiDirection d = ScsiDirection::None, Bytes out = {}, size_t in = 0)
        : cdb(std::move(c)), direction(d), dataOut(std::move(out)), inLength(in) {}
    Bytes cdb;
    ScsiDirection direction;
    Bytes dataOut;
    size_t inLength;
};

// Data-out commands pass a copy of dataOut, and data-in ones a zeroed buffer of inLength bytes. A
// command without a data phase passes length 0, an empty buffer passes a null pointer, and
// timeoutMs goes to execute unchanged.
inline Exchange send(ScsiTarget& target, const Command& c, unsigned timeoutMs = 0) {
    Exchange x;
    if (c.direction == ScsiDirection::Out)
        x.data = c.dataOut;
    else
        x.data.assign(c.inLength, 0);
    const size_t length = c.direction == ScsiDirection::None ? 0 : x.data.size();
    x.result = target.execute(c.cdb.data(), c.cdb.size(), c.direction,
                              x.data.empty() ? nullptr : x.data.data(), length, timeoutMs);
    return x;
}

// Writes the low bytes of v, most significant first: putBe(p, 4000, 2) gives 0x0F, 0xA0. Bits
// above the count are dropped.
inline void putBe(uint8_t* p, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        p[i] = static_cast<uint8_t>(v);
}

// Reads back what putBe wrote; with 4 bytes the first byte ends up in the top 8 bits.
inline uint32_t getBe(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

inline Command testUnitReady() {
    return {{0x00, 0, 0, 0, 0, 0}};
}
inline Command inquiry() {
    return {{0x12, 0, 0, 0, 0x24, 0}, ScsiDirection::In, {}, 36};
}
inline Command pageF0() {
    return {{0x12, 1, 0xF0, 0, 0x82, 0}, ScsiDirection::In, {}, 130};
}
// The divisor goes big-endian into data bytes 8 and 9. CDB byte 4, 0x0C, is the 12-byte data
// length.
inline Command modeSelect(uint16_t divisor = 4000) {
    Bytes data = {0, 0, 0, 0, 0x03, 0x06, 0, 0, 0, 0, 0, 0};
    putBe(&data[8], divisor, 2);
    return {{0x15, 0x10, 0, 0, 0x0C, 0}, ScsiDirection::Out, data};
}
inline Command reserveUnit() {
    return {{0x16, 0, 0, 0, 0, 0}};
}
inline Command scan() {
    return {{0x1B, 0, 0, 0, 1, 0}, ScsiDirection::Out, {0}};
}
inline Command setWindow(int xres, int yres, uint32_t x, uint32_t y, uint32_t width,
                         uint32_t length, int bits, int composition) {
    // An 8-byte header comes first, then a 64-byte descriptor starting at d. data[7] holds the 64,
    // and CDB byte 8, 0x48, is the 72 bytes in all.
    Bytes data(72, 0);
    data[7] = 64;
    uint8_t* d = &data[8];
    // Resolutions for x and y, then origin and size in the same units as frameWindow's 4000 × 5904
    // frame.
    putBe(d + 2, xres, 2);
    putBe(d + 4, yres, 2);
    putBe(d + 6, x, 4);
    putBe(d + 10, y, 4);
    putBe(d + 14, width, 4);
    putBe(d + 18, length, 4);
    d[25] = static_cast<uint8_t>(composition);
    d[26] = static_cast<uint8_t>(bits);
    d[29] = 0x03;
    d[46] = 0x02;
    return {{0x24, 0, 0, 0, 0, 0, 0, 0, 0x48, 0}, ScsiDirection::Out, data};
}
inline Command frameWindow(int resolution, int composition = 5) {
    // The whole frame at 14 bits, with the same resolution both ways.
    return setWindow(resolution, resolution, 0, 0, 4000, 5904, 14, composition);
}
inline Command read(uint32_t length) {
    Command c{{0x28, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}, ScsiDirection::In, {}, length};
    // The length goes into CDB bytes 6 to 8, so one READ can ask for at most 2^24 − 1 bytes; the
    // buffer has the same size.
    putBe(&c.cdb[6], length, 3);
    return c;
}
inline Command getDataStatus() {
    return {{0x34, 0, 0, 0, 0, 0, 0, 0, 0x1C, 0}, ScsiDirection::In, {}, 28};
}
inline Command defineScanMode() {
    Bytes data(38, 0);
    data[4] = data[5] = 0x20;
    data[15] = 2;
    data[37] = 0x83;
    return {{0xD6, 0x10, 0, 0, 0x26, 0}, ScsiDirection::Out, data};
}
inline Command executeAfAe(int byte0, int focus) {
    Bytes data = {uint8_t(byte0), 0, 0, uint8_t(focus), 0x01, 0xF4, 0x0D, 0xAC};
    return {{0xE0, 0, 0, 0, 0, 0, 0, 0, 8, 0}, ScsiDirection::Out, data};
}
inline Command getFilmStatus(bool shortForm = false) {
    // The same count serves as the CDB's length byte and as the buffer size.
    const uint8_t n = shortForm ? 0x19 : 0x1C;
    return {{0xE1, 0, 0, 0, 0, 0, 0, 0, n, 0}, ScsiDirection::In, {}, n};
}
inline Command cancel() {
    return {{0xE4, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
}
inline Command movePosition(int a, int b, int position) {
    return {
        {0xE6, uint8_t(a), uint8_t(b), uint8_t(position >> 8), uint8_t(position), 0, 0, 0, 0, 0}};
}
inline Command eject() {
    return movePosition(1, 1, 123);
}
inline Command setLamp(int visible, int infrared) {
    return {{0xE7, 0, uint8_t(visible), uint8_t(infrared), 0, 0, 0, 0, 0, 0}};
}
inline Command setFrame(int n) {
    return {{0xE8, uint8_t(n), 0, 0, 0, 0, 0, 0, 0, 0}};
}
inline Command getLamp() {
    return {{0xEA, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0}, ScsiDirection::In, {}, 10};
}
inline Command controlLed(int rate) {
    return {{0xF3, 0, 0, 0, 0, 0, 0, 0, 4, 0}, ScsiDirection::Out, {uint8_t(rate), 0, 0, 0}};
}

// Brings holder frame k (1..6) under the head, as the scan job does before SCAN.
inline Command moveToFrame(int k) {
    static const int positions[] = {606, 1084, 1564, 2042, 2520, 3000};
    // k picks its position from the table, so frame 1 is 606.
    return movePosition(1, 4, positions[k - 1]);
}

// Sends every command and expects each to complete with GOOD.
inline bool allGood(ScsiTarget& target, const std::vector<Command>& commands) {
    // Stops at the first failure; the commands after it are not sent.
    for (const Command& c : commands)
        if (!send(target, c).result.good())
            return false;
    return true;
}

// Reads a whole scan stream in blocks of at most 64 KB of whole lines.
inline Bytes readAll(ScsiTarget& target, uint32_t bytesPerLine, uint32_t lines) {
    Bytes all;
    // At 3000 bytes a line, 65536 / 3000 = 21 lines (63000 bytes) a block. The max keeps at least
    // one line when a line is longer than 64 KB.
    const uint32_t perBlock = std::max<uint32_t>(1, 65536 / bytesPerLine);
    for (uint32_t done = 0; done < lines;) {
        const uint32_t n = std::min(perBlock, lines - done);
        Exchange x = send(target, read(n * bytesPerLine));
        // A failed or short READ ends the loop, so the result can be shorter than lines ×
        // bytesPerLine and callers check its size.
        if (!x.result.good() || x.result.residue != 0)
            break;
        all.insert(all.end(), x.data.begin(), x.data.end());
        done += n;
    }
    return all;
}

}  // namespace scsi::test
