// Faults armed for the emulated scanner's opcodes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/scsi/emulator/EmulatorTypes.h"

namespace scsi {

class FaultTable {
  public:
    void add(uint8_t opcode, const InjectedFault& fault);
    void clear();
    // Counts one call of the opcode against each fault armed for it and returns the first
    // fault that fires on this call.
    std::optional<InjectedFault> match(uint8_t opcode);

  private:
    struct Entry {
        uint8_t opcode;
        InjectedFault fault;
        int calls = 0;
    };
    std::vector<Entry> entries_;
};

}  // namespace scsi
