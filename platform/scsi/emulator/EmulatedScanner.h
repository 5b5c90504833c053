// An in-process film scanner: a SCSI target that answers the scanner's command set the way
// the device does, deterministic and configurable, with fault injection and a record of
// every command. Registered as "emu:fs4000" by registerFs4000Emulator().
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/scsi/emulator/EmulatorFaults.h"
#include "platform/scsi/emulator/EmulatorTypes.h"
#include "platform/scsi/emulator/ScannerCommands.h"
#include "platform/scsi/emulator/ScannerState.h"
#include "platform/scsi/ScsiTarget.h"

namespace scsi {

struct EmulatorConfig {
    EmulatorIdentity identity;
    HolderType holder = HolderType::Positive;
    int frameCount = 6;              // frames with film; holder windows beyond them are empty
    std::function<int64_t()> clock;  // seconds for the lamp on-times; a steady clock when empty
    // As a scanner just switched on: the first command other than INQUIRY and REQUEST SENSE
    // is answered once with CHECK CONDITION, UNIT ATTENTION 29h/00h, and not carried out.
    bool unitAttentionAtPowerOn = false;
};

// Called before each command runs (on the calling thread, with no emulator lock held).
using CommandObserver = std::function<void(const CommandEvent&)>;

class EmulatedScanner : public ScsiTarget {
  public:
    explicit EmulatedScanner(EmulatorConfig config = {});
    ~EmulatedScanner() override;

    ScsiResult execute(const uint8_t* cdb, size_t cdbLength, ScsiDirection direction, uint8_t* data,
                       size_t length, unsigned timeoutMs) override;

    // Configuration.
    void setIdentity(const EmulatorIdentity& identity);
    void setHolder(HolderType holder, int frameCount);
    void setClock(std::function<int64_t()> secondsNow);
    void overridePageF0(const std::array<uint8_t, 130>& wireBytes);
    void overrideDataStatus(const DataStatusReply& reply);
    void clearOverrides();

    // Switches the scanner off and on: the next command other than INQUIRY and REQUEST SENSE
    // meets the power-on UNIT ATTENTION once (REQUEST SENSE clears it without it).
    void powerOn();

    // Faults: armed per opcode; Block faults hold their callers until releaseBlocked().
    void injectFault(uint8_t opcode, const InjectedFault& fault);
    void clearFaults();
    void releaseBlocked();
    // Waits until at least `count` commands are held by Block faults; false on time-out.
    bool waitForBlocked(size_t count, std::chrono::milliseconds limit);

    // Record and observer.
    std::vector<RecordedCommand> commands() const;
    void clearCommands();
    void setObserver(CommandObserver observer);

    // A copy of the scanner's state.
    ScannerState state() const;

  private:
    CommandEvent beginCommand(const uint8_t* cdb, size_t cdbLength, ScsiDirection direction,
                              size_t length);
    bool holdForFault(const InjectedFault& fault, unsigned timeoutMs);
    bool takeUnitAttention(uint8_t opcode);
    ScsiResult run(const std::optional<InjectedFault>& fault, const uint8_t* cdb, size_t cdbLength,
                   ScsiDirection direction, uint8_t* data, size_t length);
    void record(const CommandEvent& event, const uint8_t* data, const ScsiResult& result);

    mutable std::mutex mutex_;
    std::condition_variable blockedChanged_;
    EmulatorModel model_;
    FaultTable faults_;
    std::vector<RecordedCommand> records_;
    CommandObserver observer_;
    std::map<uint8_t, size_t> opcodeCalls_;
    size_t sequence_ = 0;
    bool unitAttention_ = false;
    size_t blocked_ = 0;
    uint64_t releases_ = 0;
};

// Registers the factory of "emu:fs4000" (a fresh scanner per open); safe to call repeatedly.
void registerFs4000Emulator();

}  // namespace scsi
