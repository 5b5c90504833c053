// Lists the kernel's SCSI generic devices from sysfs (class scsi_generic).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace scsi {

// One sg device: its node, kernel address H:C:T:L and identification.
struct SysfsScsiDevice {
    std::string name;        // "sg0"
    std::string devicePath;  // "/dev/sg0"
    int host = 0;
    int channel = 0;
    int target = 0;
    int lun = 0;
    int type = -1;         // peripheral device type from "type", -1 when unreadable
    std::string vendor;    // trailing blanks removed
    std::string model;     // trailing blanks removed
    std::string revision;  // trailing blanks removed
};

// Reads <sysRoot>/class/scsi_generic/*/device (a link to a directory named H:C:T:L) and
// returns the devices ordered by host, channel, target, LUN. Unreadable entries are skipped.
std::vector<SysfsScsiDevice> listSysfsScsiDevices(const std::filesystem::path& sysRoot = "/sys",
                                                  const std::filesystem::path& devRoot = "/dev");

// Name of the kernel's host adapter driver (<sysRoot>/class/scsi_host/hostN/proc_name), or "".
std::string sysfsHostName(const std::filesystem::path& sysRoot, int host);

}  // namespace scsi
