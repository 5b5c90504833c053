// One SCSI device reachable by this program: a kernel sg device or an in-process target.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace scsi {

// Direction of the data phase, seen from the host.
enum class ScsiDirection { None, In, Out };

// SCSI status bytes (SAM values, not shifted).
constexpr uint8_t kStatusGood = 0x00;
constexpr uint8_t kStatusCheckCondition = 0x02;
constexpr uint8_t kStatusBusy = 0x08;
constexpr uint8_t kStatusReservationConflict = 0x18;

// Longest sense block kept per command.
constexpr size_t kMaxSense = 32;

// Outcome of one command. ioError means the command never completed at the transport
// (errno in sysErrno); otherwise the status bytes say how the device answered.
struct ScsiResult {
    bool ioError = false;                    // transport failure: the command did not complete
    int sysErrno = 0;                        // errno of the failed transport call, 0 otherwise
    uint8_t scsiStatus = kStatusGood;        // device status byte (kStatus*)
    uint16_t hostStatus = 0;                 // adapter/host status, 0 = no host error
    uint16_t driverStatus = 0;               // driver status (sense flag masked out), 0 = no error
    int32_t residue = 0;                     // bytes requested but not transferred
    std::array<uint8_t, kMaxSense> sense{};  // sense bytes as returned by the device
    uint8_t senseLength = 0;                 // valid bytes in sense

    // True when the command completed with GOOD and no transport, host or driver error.
    bool good() const {
        return !ioError && hostStatus == 0 && driverStatus == 0 && scsiStatus == kStatusGood;
    }
    // True when the device answered CHECK CONDITION (sense holds the reason).
    bool checkCondition() const {
        return !ioError && hostStatus == 0 && driverStatus == 0 &&
               scsiStatus == kStatusCheckCondition;
    }
    // Sense key (low nibble of byte 2 of fixed-format sense), 0 when no sense.
    uint8_t senseKey() const { return senseLength > 2 ? (sense[2] & 0x0F) : 0; }
    // Additional sense code and qualifier, 0 when absent.
    uint8_t asc() const { return senseLength > 12 ? sense[12] : 0; }
    uint8_t ascq() const { return senseLength > 13 ? sense[13] : 0; }
};

// A device that executes one SCSI command at a time. Implementations must be safe to
// call from one thread at a time; callers serialise their own use.
class ScsiTarget {
  public:
    virtual ~ScsiTarget() = default;

    // Runs the command block cdb[0..cdbLength) with a data phase of `length` bytes in
    // `data` (read into it for In, sent from it for Out, ignored for None).
    // timeoutMs bounds the wait; 0 means the implementation's default.
    virtual ScsiResult execute(const uint8_t* cdb, size_t cdbLength, ScsiDirection direction,
                               uint8_t* data, size_t length, unsigned timeoutMs) = 0;
};

}  // namespace scsi
