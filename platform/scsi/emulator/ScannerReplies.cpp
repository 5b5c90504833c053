// Reply blocks of the emulated scanner, in wire order (multi-byte fields big-endian).
#include <algorithm>
#include <cstdlib>

#include "platform/scsi/emulator/ScannerCommands.h"

namespace scsi {
namespace {

// Only the low 16 bits are written, high byte first: 4000 becomes 0x0F, 0xA0.
void putBe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

void putBe32(uint8_t* p, uint32_t v) {
    putBe16(p, v >> 16);
    putBe16(p + 2, v);
}

void putText(uint8_t* p, size_t width, const std::string& text) {
    // Text is space-padded to `width` and truncated beyond it, so "CANON" in 8 bytes becomes
    // "CANON" followed by three spaces.
    std::fill(p, p + width, uint8_t{' '});
    std::copy_n(text.begin(), std::min(width, text.size()), p);
}

// Bytes 38-129 of page F0h as the scanner sends them.
constexpr std::array<uint8_t, 92> kVendorBlock = {
    0x40, 0x01, 0x01, 0x68, 0x08, 0x08, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x0E, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x04,
    0x00, 0x00, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0xA0, 0x00, 0x01, 0x00, 0x50, 0x0F, 0xA0, 0x00, 0xA0,
    0x00, 0x50, 0x00, 0x50, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0x00, 0x05, 0xC8, 0x02, 0x26, 0x26, 0x26,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xD6, 0x01, 0x9B, 0x00, 0xDF, 0x02, 0x3F, 0x3F, 0x3F,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xE8, 0x03, 0xE8, 0x03, 0xE8};

// MOVE POSITION positions at which each holder frame is scanned.
constexpr std::array<int, 6> kScanPositions = {606, 1084, 1564, 2042, 2520, 3000};
// A frame's window spans this far on either side of its scan position.
constexpr int kWindowReach = 200;

}  // namespace

int frameAtPosition(int position) {
    // Scan positions are at least 478 apart, more than twice the reach, so at most one frame
    // matches. For example, 900 is 184 from 1084 and gives frame 2, while 845 is 239 from both 606
    // and 1084 and gives 0.
    for (size_t k = 0; k < kScanPositions.size(); ++k)
        if (std::abs(position - kScanPositions[k]) <= kWindowReach)
            return static_cast<int>(k) + 1;
    return 0;
}

std::array<uint8_t, 130> normalPageF0() {
    // Bytes not set below stay zero. Byte 3 is 130 − 4, and the vendor block fills bytes 38 to 129
    // exactly (38 + 92 = 130).
    std::array<uint8_t, 130> page{};
    page[0] = 0x06;
    page[1] = 0xF0;
    page[3] = 126;  // page length after the header
    putBe16(&page[5], 4000);
    putBe16(&page[7], 4000);
    page[9] = 0x11;
    putBe16(&page[10], 4000);
    putBe16(&page[12], 4000);
    putBe16(&page[14], 60);
    putBe16(&page[16], 60);
    putBe32(&page[20], 4000);
    putBe32(&page[24], 5904);
    std::copy(kVendorBlock.begin(), kVendorBlock.end(), page.begin() + 38);
    return page;
}

std::array<uint8_t, 36> inquiryReply(const EmulatorIdentity& identity) {
    std::array<uint8_t, 36> reply{};
    reply[0] = identity.peripheralType;
    reply[2] = 0x02;  // SCSI-2
    reply[3] = 0x02;  // response data format
    // The additional length is 36 − 5, the bytes after byte 4.
    reply[4] = 31;    // additional length
    putText(&reply[8], 8, identity.vendor);
    putText(&reply[16], 16, identity.product);
    putText(&reply[32], 4, identity.revision);
    return reply;
}

std::array<uint8_t, 28> dataStatusReply(const DataStatusReply& status) {
    std::array<uint8_t, 28> reply{};
    std::copy(status.unknown1.begin(), status.unknown1.end(), reply.begin());
    // The same total is written at bytes 8 and 20; bytes 0-7 and 24-27 are copied unchanged from
    // the status.
    putBe32(&reply[8], status.totalBytes);
    putBe32(&reply[12], status.bytesPerLine);
    putBe32(&reply[16], status.lines);
    putBe32(&reply[20], status.totalBytes2);
    std::copy(status.unknown2.begin(), status.unknown2.end(), reply.begin() + 24);
    return reply;
}

std::array<uint8_t, 28> filmStatusReply(const ScannerState& state) {
    std::array<uint8_t, 28> reply{};
    reply[0] = static_cast<uint8_t>(state.holder);
    reply[1] = static_cast<uint8_t>(state.frameCount);
    // Casts keep only the low bits: the position goes out modulo 65536 and the frame count modulo
    // 256.
    putBe16(&reply[2], static_cast<uint32_t>(state.position));
    reply[7] = static_cast<uint8_t>(state.focus);
    return reply;
}

std::array<uint8_t, 10> lampReply(const ScannerState& state, int64_t now) {
    auto seconds = [now](const LampState& lamp) {
        // An off lamp reports 0 seconds, and a clock that went backwards is clamped to 0 rather
        // than wrapping to a huge count.
        return lamp.on ? static_cast<uint32_t>(std::max<int64_t>(0, now - lamp.onSince)) : 0u;
    };
    std::array<uint8_t, 10> reply{};
    reply[0] = state.visibleLamp.on ? 1 : 0;
    putBe32(&reply[1], seconds(state.visibleLamp));
    reply[5] = state.infraredLamp.on ? 1 : 0;
    putBe32(&reply[6], seconds(state.infraredLamp));
    return reply;
}

}  // namespace scsi
