/*
 * Keeps armed faults in arming order. Each match counts the call against every entry for the
 * opcode, so each fault's onCall counts from its own arming.
 */
#include "platform/scsi/emulator/EmulatorFaults.h"

namespace scsi {

void FaultTable::add(uint8_t opcode, const InjectedFault& fault) {
    entries_.push_back({opcode, fault, 0});
}

void FaultTable::clear() {
    entries_.clear();
}

std::optional<InjectedFault> FaultTable::match(uint8_t opcode) {
    std::optional<InjectedFault> fired;
    for (Entry& entry : entries_) {
        if (entry.opcode != opcode)
            continue;
        ++entry.calls;
        const bool fires = entry.fault.onCall == 0 || entry.calls == entry.fault.onCall;
        // When several faults fire on one call, the earliest armed wins, but all of them still
        // count the call.
        if (fires && !fired)
            fired = entry.fault;
    }
    return fired;
}

}  // namespace scsi
