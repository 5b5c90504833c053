#include "EmulatorFaults.h"

namespace scsi {

void FaultTable::add(uint8_t opcode, const FaultSpec& fault) {
    entries_.push_back({opcode, fault, 0});
}

void FaultTable::clear() {
    entries_.clear();
}

std::optional<FaultSpec> FaultTable::match(uint8_t opcode) {
    std::optional<FaultSpec> fired;
    for (Entry& entry : entries_) {
        if (entry.opcode != opcode)
            continue;
        ++entry.calls;
        const bool fires = entry.fault.onCall == 0 || entry.calls == entry.fault.onCall;
        if (fires && !fired)
            fired = entry.fault;
    }
    return fired;
}

}  // namespace scsi
