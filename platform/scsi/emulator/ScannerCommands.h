// The emulated scanner's answer to one command, as a function over its model.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/scsi/emulator/EmulatorTypes.h"
#include "platform/scsi/emulator/ScanStream.h"
#include "platform/scsi/emulator/ScannerState.h"

namespace scsi {

// State plus what shapes the answers.
struct EmulatorModel {
    ScannerState state;
    EmulatorIdentity identity;
    std::optional<std::array<uint8_t, 130>> pageF0Override;  // page F0h as sent (wire order)
    std::optional<DataStatusReply> dataStatusOverride;
    std::function<int64_t()> clock;  // seconds
    std::unique_ptr<ScanStream> stream;
};

struct CommandRequest {
    const uint8_t* cdb = nullptr;
    size_t cdbLength = 0;
    const uint8_t* dataOut = nullptr;  // null unless the command sends data
    size_t outLength = 0;
    uint8_t* dataIn = nullptr;  // null unless the command reads data
    size_t inCapacity = 0;
};

struct CommandOutcome {
    uint8_t status = kStatusGood;
    SenseData sense{};
    size_t transferred = 0;  // data-in bytes written
};

CommandOutcome runScannerCommand(EmulatorModel& model, const CommandRequest& request);

// The 130-byte page F0h the scanner normally sends (wire order).
std::array<uint8_t, 130> normalPageF0();

// The replies with fields in wire order.
std::array<uint8_t, 36> inquiryReply(const EmulatorIdentity& identity);
std::array<uint8_t, 28> dataStatusReply(const DataStatusReply& reply);
std::array<uint8_t, 28> filmStatusReply(const ScannerState& state);
std::array<uint8_t, 10> lampReply(const ScannerState& state, int64_t now);

}  // namespace scsi
