// The two routes of a scanner command.
#include "scanner/commands/fsExecute.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/scsi/Aspi.h"
#include "scanner/scsicmd/Scsicmd.h"
#include "scanner/commands/fsAspiManager.h"
#include "scanner/fsLog.h"

namespace {

// Atomic, so fsRouteIsScsicmd can read it without taking commandMutex.
std::atomic<int> useScsicmd{0};
std::mutex commandMutex;  // the UI thread and the scan thread both send commands
FsSense lastSense;        // guarded by commandMutex

// Keeps the sense of a failed command (fixed-format bytes, at least 14 of them).
void keepSense(const uint8_t* sense, int length) {
    // Cleared first, so a failure without usable sense replaces the sense of an earlier failure. A
    // response code of 70h or 71h is accepted, with or without the valid bit (mask 7Eh). The key
    // is the low nibble of byte 2, and the ASC and ASCQ are bytes 12 and 13.
    lastSense = FsSense{};
    if (length >= 14 && (sense[0] & 0x7E) == 0x70)
        lastSense = FsSense{true, sense[2] & 0x0F, sense[12], sense[13]};
}

constexpr int kDirectHost = 3;
constexpr int kDirectTarget = 4;
constexpr int kDirectLun = 0;

int direct(const uint8_t* cdb, int cdbLength, int direction, uint8_t* data, long length, int host,
           int target, int lun, bool allowShort) {
    // Fails with 1 when no manager is loaded, the CDB is missing or longer than 16 bytes, the
    // length does not fit 32 bits, or data is needed but absent.
    scsi::SendASPI32CommandFn send = fsAspiSendCommand();
    if (!send || !cdb || cdbLength < 1 || cdbLength > 16 || length < 0 || length > UINT32_MAX ||
        (length > 0 && !data))
        return 1;
    scsi::SRB_ExecSCSICmd srb;
    srb.SRB_HaId = static_cast<uint8_t>(host);
    // With the residual count enabled, SRB_BufLen holds the bytes not transferred once the command
    // completes.
    srb.SRB_Flags = static_cast<uint8_t>(direction) | scsi::kSrbEnableResidualCount;
    srb.SRB_Target = static_cast<uint8_t>(target);
    srb.SRB_Lun = static_cast<uint8_t>(lun);
    srb.SRB_BufLen = static_cast<uint32_t>(length);
    srb.SRB_BufPointer = length > 0 ? data : nullptr;
    // 14 sense bytes are requested, the minimum that keepSense accepts.
    srb.SRB_SenseLen = 14;
    srb.SRB_CDBLen = static_cast<uint8_t>(cdbLength);
    std::memcpy(srb.CDBByte, cdb, static_cast<size_t>(cdbLength));
    send(&srb);
    // Polls every 10 ms until the request leaves the pending state. fsExecute and fsExecuteAt wait
    // here while holding commandMutex.
    while (srb.SRB_Status == scsi::kSsPending)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A data-in command that delivered fewer bytes than asked leaves stale bytes in the
    // buffer: it failed.
    bool shortRead = direction == kFsDirIn && srb.SRB_BufLen != 0 && !allowShort;
    if (srb.SRB_Status == scsi::kSsComp && !shortRead)
        return 0;
    keepSense(srb.SenseArea, static_cast<int>(sizeof srb.SenseArea));
    // A sense line is logged for every failure on this route, also when keepSense found no valid
    // sense.
    fsReportSense(srb.SenseArea[2] & 0x0F, srb.SenseArea[12], srb.SenseArea[13]);
    return 1;
}

}  // namespace

void fsUseScsicmd(int flag) {
    useScsicmd = flag;
}

int fsRouteIsScsicmd() {
    return useScsicmd;
}

int fsExecute(const uint8_t* cdb, int cdbLength, int direction, uint8_t* data, long length) {
    // Serialises every command of every thread, and makes lastSense's update part of the same
    // command.
    std::lock_guard lock(commandMutex);
    if (useScsicmd) {
        // Here the direction is the last argument.
        const int r = scsicmdSend(cdb, cdbLength, data, length, direction);
        if (r != 0) {
            uint8_t sense[32] = {};
            const SclContext* context = scsicmdContext();
            // With no context the length is 0, so keepSense clears the kept sense. This route logs
            // no sense line of its own.
            keepSense(sense, context ? context->device.copySense(sense, sizeof sense, 0) : 0);
        }
        return r;
    }
    // Short data-in transfers always fail here.
    return direct(cdb, cdbLength, direction, data, length, kDirectHost, kDirectTarget, kDirectLun,
                  false);
}

int fsExecuteAt(const uint8_t* cdb, int cdbLength, int direction, uint8_t* data, long length,
                int hostAdapter, int target, int lun, bool allowShort) {
    std::lock_guard lock(commandMutex);
    // Goes straight to direct, whatever route fsUseScsicmd chose.
    int r = direct(cdb, cdbLength, direction, data, length, hostAdapter, target, lun, allowShort);
    if (r == 0)
        logPrintf("OK: %d %d %d\n", hostAdapter, target, lun);
    return r;
}

FsSense fsLastSense() {
    std::lock_guard lock(commandMutex);
    return lastSense;
}

std::string fsSenseWords(const FsSense& sense, int result) {
    if (!sense.present)
        return "no sense data (result " + std::to_string(result) + ")";
    // The key name, then the ASC text or, when the table has none, both codes in decimal, for
    // example "ASC 128, ASCQ 1".
    std::string words = fsSenseKeyName(sense.key);
    if (const char* text = fsAscText(sense.asc, sense.ascq))
        words += std::string(" - ") + text;
    else
        words += " - ASC " + std::to_string(sense.asc) + ", ASCQ " + std::to_string(sense.ascq);
    // What the user can do something about.
    if (sense.asc == 0x3A)
        words += " (no film holder is loaded)";
    else if (sense.key == 0x02)
        words += " (the scanner is not ready)";
    else if (sense.key == 0x04)
        words += " (the scanner reports a hardware fault)";
    return words;
}
