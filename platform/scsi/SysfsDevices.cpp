/*
 * Builds the list of kernel sg devices from sysfs. It walks the class/scsi_generic entries under
 * sysRoot and resolves each entry's device link to a directory named H:C:T:L. It then reads the
 * type, vendor, model and rev attributes there. The node path is devRoot joined with the entry
 * name, whether or not that node exists. Entries whose link or address cannot be read are skipped.
 * Filesystem errors go to error codes, so a missing directory yields an empty list.
 */
#include "platform/scsi/SysfsDevices.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <tuple>

namespace scsi {
namespace fs = std::filesystem;
namespace {

// First line of a small sysfs attribute, trailing blanks and line ends removed.
std::string readAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    // A missing or empty file gives "".
    if (!in || !std::getline(in, line))
        return {};
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r' ||
                             line.back() == '\t'))
        line.pop_back();
    return line;
}

// Parses "H:C:T:L" exactly (four non-negative decimal numbers).
bool parseAddress(const std::string& text, SysfsScsiDevice& d) {
    char tail = 0;
    // The trailing %c catches extra text. "0:0:1:0x" converts 5 fields and "0:0:1" converts 3, and
    // both are rejected.
    int n =
        std::sscanf(text.c_str(), "%d:%d:%d:%d%c", &d.host, &d.channel, &d.target, &d.lun, &tail);
    return n == 4 && d.host >= 0 && d.channel >= 0 && d.target >= 0 && d.lun >= 0;
}

int parseType(const std::string& text) {
    int type = -1;
    char tail = 0;
    // "5" gives 5. "5x" converts 2 fields and "abc" converts none, and both give -1.
    return std::sscanf(text.c_str(), "%d%c", &type, &tail) == 1 ? type : -1;
}

bool readDevice(const fs::directory_entry& entry, const fs::path& devRoot, SysfsScsiDevice& d) {
    std::error_code ec;
    // canonical follows the link, so the resolved directory's own name carries the kernel address.
    fs::path device = fs::canonical(entry.path() / "device", ec);
    if (ec || !parseAddress(device.filename().string(), d))
        return false;
    d.name = entry.path().filename().string();
    d.devicePath = (devRoot / d.name).string();
    d.type = parseType(readAttribute(device / "type"));
    d.vendor = readAttribute(device / "vendor");
    d.model = readAttribute(device / "model");
    d.revision = readAttribute(device / "rev");
    return true;
}

}  // namespace

std::vector<SysfsScsiDevice> listSysfsScsiDevices(const fs::path& sysRoot,
                                                  const fs::path& devRoot) {
    std::vector<SysfsScsiDevice> devices;
    std::error_code ec;
    // On failure the iterator is left as the end iterator, so the loop runs zero times.
    for (const auto& entry : fs::directory_iterator(sysRoot / "class" / "scsi_generic", ec)) {
        SysfsScsiDevice d;
        if (readDevice(entry, devRoot, d))
            devices.push_back(std::move(d));
    }
    // Only the kernel address is compared, so entries with equal addresses end up in no set order.
    std::sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) {
        return std::tie(a.host, a.channel, a.target, a.lun) <
               std::tie(b.host, b.channel, b.target, b.lun);
    });
    return devices;
}

// Returns "" when the host or its proc_name file is absent.
std::string sysfsHostName(const fs::path& sysRoot, int host) {
    return readAttribute(sysRoot / "class" / "scsi_host" / ("host" + std::to_string(host)) /
                         "proc_name");
}

}  // namespace scsi
