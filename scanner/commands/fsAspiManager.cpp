// Loading the ASPI manager and listing the SCSI buses into the log.
#include "scanner/commands/fsAspiManager.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "scanner/commands/fsExecute.h"
#include "scanner/fsLog.h"

namespace {

// sendCommand is set last in fsLoadAspi, so it stays null after any failed load; fsListDevices
// uses it as the loaded flag.
struct Manager {
    scsi::GetASPI32SupportInfoFn supportInfo = nullptr;
    scsi::SendASPI32CommandFn sendCommand = nullptr;
    std::unique_ptr<scsi::AspiEvent> event;
};

// A function-local static created on first use. fsLoadAspi and fsUnloadAspi reset it by assigning
// a fresh Manager, which also destroys the event owned by the unique_ptr.
Manager& manager() {
    static Manager m;
    return m;
}

// Logs the message and returns -1, so each error exit in fsLoadAspi is a single return statement.
int fail(const char* message) {
    logWrite(message);
    return -1;
}

// Up to `size` bytes of a device text, stopping at a zero byte, with non-printable bytes
// shown as '.'.
std::string safeText(const void* bytes, size_t size) {
    // Reads at most size bytes and stops early at a zero byte. For example, the bytes 'A', 0x01,
    // 'B', 0 with size 16 give "A.B".
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::string text;
    for (size_t i = 0; i < size && p[i] != 0; ++i)
        text += (p[i] >= 0x20 && p[i] < 0x7F) ? static_cast<char>(p[i]) : '.';
    return text;
}

const char* deviceTypeName(int type) {
    static const char* const names[] = {"Direct access storage device",
                                        "Sequntial access storage device",
                                        "Printer device",
                                        "Processor device",
                                        "WORM device",
                                        "CD-ROM device",
                                        "Scanner device",
                                        "Optical memory device",
                                        "Medium changer device",
                                        "Communication device"};
    // Types outside 0..9, negative ones included, get the fallback text and never index the table.
    return type >= 0 && type <= 9 ? names[type] : "Unknown device type.";
}

bool inquireAdapter(int adapter, scsi::SRB_HAInquiry& srb) {
    // Zeroed so that every field except the adapter number starts at zero for this command.
    srb = scsi::SRB_HAInquiry{};
    srb.SRB_HaId = static_cast<uint8_t>(adapter);
    manager().sendCommand(&srb);
    // Only a status equal to kSsComp after sendCommand returns counts as success.
    return srb.SRB_Status == scsi::kSsComp;
}

void listDevice(int adapter, int target, int lun) {
    scsi::SRB_GDEVBlock type;
    type.SRB_HaId = static_cast<uint8_t>(adapter);
    type.SRB_Target = static_cast<uint8_t>(target);
    type.SRB_Lun = static_cast<uint8_t>(lun);
    manager().sendCommand(&type);
    // Positions with no device fail this query and are skipped without any log line.
    if (type.SRB_Status != scsi::kSsComp)
        return;
    char head[96];
    std::snprintf(head, sizeof head, "SCSI id %d lun %d - %s", target, lun,
                  deviceTypeName(type.SRB_DeviceType));
    static const uint8_t kInquiry[6] = {0x12, 0, 0, 0, 0x24, 0};
    uint8_t reply[300] = {};
    // The listing asks 300 bytes against the device's 36: its residue is expected.
    fsExecuteAt(kInquiry, 6, kFsDirIn, reply, sizeof reply, adapter, target, lun, true);
    // Bytes 8 to 35 of the reply are printed. Because the reply buffer starts zeroed, a device
    // that sends less gives a shorter text.
    logPrintf("%s: %s\n", head, safeText(reply + 8, 28).c_str());
}

}  // namespace

scsi::SendASPI32CommandFn fsAspiSendCommand() {
    return manager().sendCommand;
}

void fsUnloadAspi() {
    manager() = Manager{};
}

int fsLoadAspi() {
    Manager& m = manager();
    // Cleared first, so a failed load leaves no function pointers from an earlier load.
    m = Manager{};
    scsi::AspiModule* module = scsi::aspiLoadLibrary(scsi::kAspiModuleName);
    if (!module)
        return fail("ERROR: LoadLibrary: WNASPI32.DLL not found.\n");
    auto info = scsi::aspiGetProcAddress(module, "GetASPI32SupportInfo");
    if (!info)
        return fail("ERROR: GetProcAddress: GetASPI32SupportInfo not found.\n");
    auto send = scsi::aspiGetProcAddress(module, "SendASPI32Command");
    if (!send)
        return fail("ERROR: GetProcAddress: SendASPI32Command not found.\n");
    auto supportInfo = reinterpret_cast<scsi::GetASPI32SupportInfoFn>(info);
    // The status sits in bits 8 to 15 of the support-info value; for example, 0xAB07 yields 0xAB.
    // Only kSsComp goes on. The three known failures each get their own text, and any other status
    // gets the generic one.
    switch ((supportInfo() >> 8) & 0xFF) {
        case scsi::kSsComp:
            break;
        case scsi::kSsOldManager:
            return fail("ERROR: Old ASPI manager.\n");
        case scsi::kSsIllegalMode:
            return fail("ERROR: ASPI for Windows does not support real mode.\n");
        case scsi::kSsNoAspi:
            return fail("ERROR: Could not find the ASPI manager.\n");
        default:
            return fail("ERROR: Error initializing ASPI.\n");
    }
    m.event = scsi::aspiCreateEvent(true, false);
    if (!m.event)
        return fail("ERROR: Could not create the event object.\n");
    // The pointers are stored only after every check has passed, so on any failure sendCommand
    // stays null from the reset above.
    m.supportInfo = supportInfo;
    m.sendCommand = reinterpret_cast<scsi::SendASPI32CommandFn>(send);
    return 0;
}

void fsListDevices() {
    if (!manager().sendCommand)
        return;
    scsi::SRB_HAInquiry srb;
    // Adapter 0 is asked first only for the manager id; the loop below asks it again for its own
    // identifier.
    if (!inquireAdapter(0, srb)) {
        logWrite("ERROR: Host adapter inquiry failed.\n");
        return;
    }
    logPrintf("Installed ASPI manager: %s\n", safeText(srb.HA_ManagerId, 16).c_str());
    // Adapters 0 to 6 are tried. A failing one is logged, and the remaining adapters are still
    // listed.
    for (int adapter = 0; adapter < 7; ++adapter) {
        if (!inquireAdapter(adapter, srb)) {
            logPrintf("ERROR: FS 007: Host adapter number %d: inquiry failed.\n", adapter);
            continue;
        }
        logPrintf("Host adapter n. %d:: %s\n", adapter, safeText(srb.HA_Identifier, 16).c_str());
        // Targets 0..11 and luns 0..7 make 96 positions per adapter. Each position costs one
        // device-type command, plus one inquiry when a device answers.
        for (int target = 0; target <= 11; ++target)
            for (int lun = 0; lun <= 7; ++lun)
                listDevice(adapter, target, lun);
    }
}
