// The emulated film scanner under the device name "emu:fs4000".
#include <memory>

#include "platform/scsi/emulator/EmulatedScanner.h"
#include "platform/scsi/ScsiTargetRegistry.h"

namespace scsi {
namespace {

// A fresh scanner per open, as one just switched on: its first command other than INQUIRY
// meets the power-on UNIT ATTENTION, as a real scanner's does.
std::shared_ptr<ScsiTarget> makeFs4000() {
    EmulatorConfig config;
    config.unitAttentionAtPowerOn = true;
    return std::make_shared<EmulatedScanner>(config);
}

// Also registered at start-up whenever this object is linked in.
const ScsiTargetRegistration fs4000Registration("fs4000", makeFs4000);

}  // namespace

void registerFs4000Emulator() {
    registerEmulatedFactory("fs4000", makeFs4000);
}

}  // namespace scsi
