// Shared between the ASPI manager's files; not for callers.
#pragma once

#include "platform/scsi/Aspi.h"

namespace scsi {

// Copy of the configuration in force.
AspiConfig aspiConfigSnapshot();

}  // namespace scsi

namespace scsi {

// Runs an execute-SCSI-command request on target (null: nobody at the address), fills the
// status, host and target status, residue and sense, sets a notify event; returns the status.
uint32_t aspiExecute(SRB_ExecSCSICmd* srb, ScsiTarget* target, unsigned timeoutMs);

}  // namespace scsi
