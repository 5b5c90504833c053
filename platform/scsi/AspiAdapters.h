// The ASPI view of the machine: adapters numbered by the rank of the kernel's (host, channel)
// pairs that have sg devices, extended to the highest adapter of any registered target.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/scsi/ScsiTargetRegistry.h"
#include "platform/scsi/SysfsDevices.h"

namespace scsi {

// A kernel sg device at its ASPI address.
struct AspiKernelDevice {
    AspiAddress address;
    std::string path;  // "/dev/sgN"
    int type = -1;     // peripheral device type, -1 unknown
};

struct AspiAdapter {
    std::string identifier;  // kernel driver name, or "emulated" for registered-only adapters
    int maxTargets = 8;      // 16 when any device on it has a target id above 7
};

struct AspiAdapterTable {
    std::vector<AspiAdapter> adapters;  // index = ASPI host adapter number
    std::vector<AspiKernelDevice> devices;
};

// Numbers the kernel devices and adds adapters up to the highest registered host number.
// Devices whose ASPI address does not fit in bytes are left out.
AspiAdapterTable buildAspiAdapterTable(const std::vector<SysfsScsiDevice>& kernel,
                                       const std::vector<AspiAddress>& registered,
                                       const std::filesystem::path& sysRoot);

}  // namespace scsi
