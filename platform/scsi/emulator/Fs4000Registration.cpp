// The emulated film scanner under the device name "emu:fs4000".
#include <memory>

#include "EmulatedScanner.h"
#include "ScsiTargetRegistry.h"

namespace scsi {

void registerFs4000Emulator() {
    registerEmulatedFactory("fs4000", [] { return std::make_shared<EmulatedScanner>(); });
}

namespace {
// Also registered at start-up whenever this object is linked in.
const ScsiTargetRegistration fs4000Registration("fs4000",
                                                [] { return std::make_shared<EmulatedScanner>(); });
}  // namespace

}  // namespace scsi
