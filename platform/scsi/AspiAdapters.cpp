/*
 * Builds the ASPI adapter table. Distinct kernel (host, channel) pairs are sorted, and each pair's
 * rank becomes its adapter number, capped at 255. Kernel devices take that number as their
 * adapter. Registered host numbers add "emulated" adapters up to the highest one. Last, an
 * adapter's target count is widened to 16 when any address on it has a target above 7.
 */
#include "platform/scsi/AspiAdapters.h"

#include <algorithm>
#include <utility>

namespace scsi {
namespace {

// Adapter numbers therefore run from 0 to 254.
constexpr int kMaxAdapters = 255;  // HA_Count is one byte

bool fitsByte(int value) {
    return value >= 0 && value <= 255;
}

// Sorted distinct (host, channel) pairs that have at least one sg device.
std::vector<std::pair<int, int>> kernelBuses(const std::vector<SysfsScsiDevice>& kernel) {
    std::vector<std::pair<int, int>> buses;
    for (const auto& d : kernel)
        buses.emplace_back(d.host, d.channel);
    std::sort(buses.begin(), buses.end());
    // unique only drops neighbours, so the sort must come first. For example, (1,0),(0,0),(1,0)
    // become adapters 0 = (0,0) and 1 = (1,0).
    buses.erase(std::unique(buses.begin(), buses.end()), buses.end());
    return buses;
}

}  // namespace

AspiAdapterTable buildAspiAdapterTable(const std::vector<SysfsScsiDevice>& kernel,
                                       const std::vector<AspiAddress>& registered,
                                       const std::filesystem::path& sysRoot) {
    AspiAdapterTable table;
    auto buses = kernelBuses(kernel);
    // The highest pairs are the ones cut. Devices on those buses are not found below and are
    // skipped.
    if (buses.size() > kMaxAdapters)
        buses.resize(kMaxAdapters);
    for (const auto& bus : buses) {
        std::string name = sysfsHostName(sysRoot, bus.first);
        // The name comes from the host alone, so two channels of one host share an identifier.
        // Host 3 with no name becomes "host3".
        table.adapters.push_back({name.empty() ? "host" + std::to_string(bus.first) : name, 8});
    }
    for (const auto& d : kernel) {
        auto it = std::find(buses.begin(), buses.end(), std::make_pair(d.host, d.channel));
        int adapter = static_cast<int>(it - buses.begin());
        if (it == buses.end() || !fitsByte(d.target) || !fitsByte(d.lun))
            continue;
        table.devices.push_back({{adapter, d.target, d.lun}, d.devicePath, d.type});
    }
    for (const auto& a : registered) {
        // Host 255 fits a byte but is past the last adapter number. Negative hosts fail fitsByte.
        if (!fitsByte(a.host) || a.host >= kMaxAdapters)
            continue;
        // With two kernel adapters, a registered host 4 adds adapters 2, 3 and 4. A host below the
        // current count adds nothing.
        while (static_cast<int>(table.adapters.size()) <= a.host)
            table.adapters.push_back({"emulated", 8});
    }
    auto widen = [&](const AspiAddress& a) {
        // The bound matters only for registered addresses that were skipped above. Kernel devices
        // always have their adapter in the table.
        if (a.host < static_cast<int>(table.adapters.size()) && a.target > 7)
            table.adapters[a.host].maxTargets = 16;
    };
    for (const auto& d : table.devices)
        widen(d.address);
    for (const auto& a : registered)
        widen(a);
    return table;
}

}  // namespace scsi
