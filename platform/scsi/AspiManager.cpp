// The ASPI manager's requests over registered targets and the kernel's sg devices.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "platform/scsi/AspiAdapters.h"
#include "platform/scsi/AspiInternal.h"
#include "platform/scsi/SgTransport.h"

namespace scsi {
namespace {

constexpr char kManagerId[] = "Linux SG_IO ASPI";  // exactly 16 characters
constexpr uint8_t kAdapterScsiId = 7;
constexpr uint32_t kMaxTransfer = 0x20000;  // 128 KiB, within what sg and USB bridges take

struct Manager {
    std::mutex mutex;
    AspiConfig config;
    std::optional<AspiAdapterTable> table;  // built on first use and by GetASPI32SupportInfo
    std::map<std::string, std::shared_ptr<ScsiTarget>> openDevices;  // by device path
};

Manager& manager() {
    static Manager instance;
    return instance;
}

// Rebuilds the adapter table from sysfs and the registry; caller holds the lock. Open kernel
// devices are closed, since an sg node may now belong to another device.
const AspiAdapterTable& rescanLocked(Manager& m) {
    m.openDevices.clear();
    m.table = buildAspiAdapterTable(listSysfsScsiDevices(m.config.sysRoot, m.config.devRoot),
                                    registeredAspiAddresses(), m.config.sysRoot);
    return *m.table;
}

// True when the table shows a registered address: its adapter is there and admits its
// target id. Addresses that no request can name (numbers beyond a byte) count as shown.
bool tableShows(const AspiAdapterTable& table, const AspiAddress& a) {
    if (a.host < 0 || a.host > 254 || a.target < 0 || a.target > 255)
        return true;
    if (a.host >= static_cast<int>(table.adapters.size()))
        return false;
    return a.target <= 7 || table.adapters[a.host].maxTargets == 16;
}

// Adapter table, rescanned when a registration came that it does not show yet.
AspiAdapterTable tableSnapshot() {
    Manager& m = manager();
    std::lock_guard lock(m.mutex);
    if (!m.table)
        return rescanLocked(m);
    for (const auto& a : registeredAspiAddresses())
        if (!tableShows(*m.table, a))
            return rescanLocked(m);
    return *m.table;
}

void copyPadded(char (&out)[16], const std::string& text) {
    std::memset(out, 0, sizeof out);
    std::memcpy(out, text.data(), std::min(text.size(), sizeof out));
}

uint32_t haInquiry(SRB_HAInquiry* srb) {
    AspiAdapterTable table = tableSnapshot();
    srb->HA_Count = static_cast<uint8_t>(table.adapters.size());
    if (srb->SRB_HaId >= table.adapters.size())
        return srb->SRB_Status = kSsInvalidHa;
    const AspiAdapter& adapter = table.adapters[srb->SRB_HaId];
    srb->HA_SCSI_ID = kAdapterScsiId;
    copyPadded(srb->HA_ManagerId, kManagerId);
    copyPadded(srb->HA_Identifier, adapter.identifier);
    std::memset(srb->HA_Unique, 0, sizeof srb->HA_Unique);  // alignment mask 0: any address
    srb->HA_Unique[kHaUniqueResidualSupport] = 1;
    srb->HA_Unique[kHaUniqueMaxTargets] = static_cast<uint8_t>(adapter.maxTargets);
    for (int i = 0; i < 4; ++i)
        srb->HA_Unique[kHaUniqueMaxTransfer + i] = static_cast<uint8_t>(kMaxTransfer >> (8 * i));
    return srb->SRB_Status = kSsComp;
}

const AspiKernelDevice* findKernel(const AspiAdapterTable& table, const AspiAddress& a) {
    for (const auto& d : table.devices)
        if (d.address == a)
            return &d;
    return nullptr;
}

// The target at an address: registered first, then a kernel device (opened once, kept).
std::shared_ptr<ScsiTarget> targetAt(const AspiAdapterTable& table, const AspiAddress& a) {
    if (auto target = findAspiTarget(a))
        return target;
    const AspiKernelDevice* d = findKernel(table, a);
    if (!d)
        return nullptr;
    Manager& m = manager();
    std::lock_guard lock(m.mutex);
    auto& slot = m.openDevices[d->path];
    if (!slot) {
        int err = 0;
        slot = m.config.openDevice ? m.config.openDevice(d->path) : openSgTransport(d->path, &err);
    }
    return slot;
}

// Peripheral type of a registered target without a given type: asked by INQUIRY.
int inquireType(ScsiTarget& target) {
    const uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t reply[36] = {};
    ScsiResult r = target.execute(cdb, sizeof cdb, ScsiDirection::In, reply, sizeof reply, 0);
    if (!r.good() || r.residue > 35)
        return 0x1F;                                       // unknown type, but a device is there
    return (reply[0] >> 5) == 3 ? -1 : (reply[0] & 0x1F);  // qualifier 3: no unit here
}

uint32_t getDeviceType(SRB_GDEVBlock* srb) {
    AspiAdapterTable table = tableSnapshot();
    if (srb->SRB_HaId >= table.adapters.size())
        return srb->SRB_Status = kSsInvalidHa;
    AspiAddress a{srb->SRB_HaId, srb->SRB_Target, srb->SRB_Lun};
    int type = -1;
    if (auto target = findAspiTarget(a)) {
        type = registeredAspiDeviceType(a);
        if (type < 0)
            type = inquireType(*target);
    } else if (const AspiKernelDevice* d = findKernel(table, a)) {
        type = d->type < 0 ? 0x1F : d->type;
    }
    if (type < 0)
        return srb->SRB_Status = kSsNoDevice;
    srb->SRB_DeviceType = static_cast<uint8_t>(type);
    return srb->SRB_Status = kSsComp;
}

}  // namespace

AspiConfig aspiConfigSnapshot() {
    Manager& m = manager();
    std::lock_guard lock(m.mutex);
    return m.config;
}

void aspiConfigure(const AspiConfig& config) {
    Manager& m = manager();
    std::lock_guard lock(m.mutex);
    m.config = config;
    m.table.reset();
    m.openDevices.clear();
}

void aspiResetConfig() {
    aspiConfigure(AspiConfig{});
}

uint32_t GetASPI32SupportInfo() {
    Manager& m = manager();
    std::lock_guard lock(m.mutex);
    const AspiAdapterTable& table = rescanLocked(m);
    int status = m.config.supportStatus >= 0 ? m.config.supportStatus & 0xFF : kSsComp;
    return (static_cast<uint32_t>(status) << 8) | static_cast<uint32_t>(table.adapters.size());
}

uint32_t SendASPI32Command(void* request) {
    if (!request)
        return kSsInvalidSrb;
    auto* header = static_cast<uint8_t*>(request);
    switch (header[0]) {
        case kScHaInquiry:
            return haInquiry(static_cast<SRB_HAInquiry*>(request));
        case kScGetDevType:
            return getDeviceType(static_cast<SRB_GDEVBlock*>(request));
        case kScExecScsiCmd: {
            auto* srb = static_cast<SRB_ExecSCSICmd*>(request);
            AspiAdapterTable table = tableSnapshot();
            if (srb->SRB_HaId >= table.adapters.size())
                return srb->SRB_Status = kSsInvalidHa;
            auto target = targetAt(table, {srb->SRB_HaId, srb->SRB_Target, srb->SRB_Lun});
            return aspiExecute(srb, target.get(), aspiConfigSnapshot().timeoutMs);
        }
        default:
            return header[1] = kSsInvalidCmd;
    }
}

}  // namespace scsi
