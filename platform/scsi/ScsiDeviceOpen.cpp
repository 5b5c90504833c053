#include "platform/scsi/ScsiDeviceOpen.h"

#include <algorithm>
#include <cerrno>

#include "platform/scsi/emulator/EmulatedScanner.h"
#include "platform/scsi/ScsiTargetRegistry.h"
#include "platform/scsi/SgTransport.h"

namespace scsi {

std::shared_ptr<ScsiTarget> openScsiDevice(const std::string& name, int* error) {
    int err = 0;
    std::shared_ptr<ScsiTarget> target;
    const std::string prefix = kEmulatedPrefix;
    if (name.compare(0, prefix.size(), prefix) == 0) {
        // The built-in scanner is always reachable by its name, unless a test put its own
        // device there.
        auto names = emulatedFactoryNames();
        if (!std::binary_search(names.begin(), names.end(), "fs4000"))
            registerFs4000Emulator();
        target = makeEmulatedTarget(name.substr(prefix.size()));
        err = target ? 0 : ENODEV;
    } else if (name.empty()) {
        err = ENOENT;
    } else {
        target = openSgTransport(name, &err);
    }
    if (error)
        *error = err;
    return target;
}

}  // namespace scsi
