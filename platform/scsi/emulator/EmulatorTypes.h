// Plain types shared by the emulated film scanner, its tests and its users.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/scsi/ScsiTarget.h"

namespace scsi {

// Every data-in byte that a completed command did not transfer is set to this value, so a
// caller that uses bytes it never received sees 0xA5A5 words (above any 14-bit sample).
constexpr uint8_t kUnusedByteMarker = 0xA5;

// Sense keys used by the emulator.
constexpr uint8_t kSenseNotReady = 0x02;
constexpr uint8_t kSenseIllegalRequest = 0x05;
constexpr uint8_t kSenseUnitAttention = 0x06;
// Additional sense code of UNIT ATTENTION after power-on or reset.
constexpr uint8_t kAscPowerOnReset = 0x29;

// Film holder in the scanner, as GET FILM STATUS byte 0 reports it.
enum class HolderType : uint8_t { None = 0, Negative = 1, Positive = 2 };

// Fixed-format sense: key, additional sense code and qualifier.
struct SenseData {
    uint8_t key = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
};

// What INQUIRY answers.
struct EmulatorIdentity {
    std::string vendor = "CANON";
    std::string product = "IX-40015G";
    std::string revision = "1.07";
    uint8_t peripheralType = 0x06;  // scanner device
};

// The scan window as SET WINDOW gave it; positions and sizes in 1/divisor inch.
struct ScanWindow {
    int xResolution = 0;  // dpi
    int yResolution = 0;  // dpi
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t length = 0;
    uint8_t composition = 0;  // 0 black and white, 2 grey, 5 colour
    uint8_t bitsPerPixel = 0;
};

// Host-order fields of the GET DATA STATUS reply (used to override the real answer).
struct DataStatusReply {
    std::array<uint8_t, 8> unknown1{};
    uint32_t totalBytes = 0;
    uint32_t bytesPerLine = 0;
    uint32_t lines = 0;
    uint32_t totalBytes2 = 0;
    std::array<uint8_t, 4> unknown2{};
};

// A failure the emulator injects into the calls of one opcode.
enum class FaultKind {
    CheckCondition,       // CHECK CONDITION with `sense`, the command is not carried out
    Busy,                 // status BUSY, the command is not carried out
    ReservationConflict,  // status RESERVATION CONFLICT, the command is not carried out
    ShortTransfer,        // carried out, but only `transferBytes` data bytes move
    TransportError,       // the transport fails with errno `sysErrno`
    Delay,                // carried out after `delay` (a time-out shorter than it fails first)
    Block,                // carried out once releaseBlocked() is called (or the time-out ends)
};

struct InjectedFault {
    FaultKind kind = FaultKind::CheckCondition;
    // 0: every call; n: only the n-th call of the opcode counted from the injection.
    int onCall = 0;
    SenseData sense{};
    size_t transferBytes = 0;
    int sysErrno = 5;  // EIO
    std::chrono::milliseconds delay{0};
};

// One executed command as the emulator saw it.
struct RecordedCommand {
    std::vector<uint8_t> cdb;
    std::vector<uint8_t> dataOut;  // the bytes sent with a data-out command
    ScsiDirection direction = ScsiDirection::None;
    size_t length = 0;
    ScsiResult result;
    std::thread::id thread;
};

// Handed to the observer before a command runs.
struct CommandEvent {
    std::vector<uint8_t> cdb;
    ScsiDirection direction = ScsiDirection::None;
    size_t length = 0;
    size_t sequence = 0;     // 0-based number of the command since the emulator was made
    size_t opcodeCount = 0;  // 1-based number of this call among the calls of its opcode
};

}  // namespace scsi
