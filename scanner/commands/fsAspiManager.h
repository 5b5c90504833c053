// The ASPI manager as the direct route loads it.
#pragma once

#include "platform/scsi/Aspi.h"

// SendASPI32Command once fsLoadAspi succeeded, else null.
scsi::SendASPI32CommandFn fsAspiSendCommand();
