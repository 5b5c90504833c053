/*
 * Sends SCSI commands through an ASPI manager that is loaded at run time. Its entry points and
 * host adapter count live in one module-wide state that every AspiDevice shares. aspiStartup loads
 * and checks the manager once and remembers whether that worked. open parses an "h.t.l" address,
 * and aspiExamine then asks that host adapter for its limits. aspiSay checks a command, fills an
 * SRB_ExecSCSICmd and waits for it in aspiSayForMilliSeconds; evaluate then turns the SRB status
 * into the common code kept in last_. aspiReadName steps through the addresses lun by lun, then
 * target, then adapter.
 */
#include "scanner/scsicmd/AspiDevice.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "scanner/scsicmd/ScsiSystemError.h"
#include "scanner/fsLog.h"

namespace {

// NotYet lasts only until the first aspiStartup call. Failed is set before any check, so every
// early return leaves the failure remembered.
enum class Started { NotYet, Failed, Yes };

// Module state shared by every AspiDevice.
struct AspiModuleState {
    Started started = Started::NotYet;
    std::string fileName = scsi::kAspiModuleName;
    scsi::GetASPI32SupportInfoFn supportInfo = nullptr;
    scsi::SendASPI32CommandFn sendCommand = nullptr;
    int hostAdapters = 0;
};

// A function-local static, so the state is built on first use and lasts for the whole program.
// resetModule overwrites it with the defaults.
AspiModuleState& moduleState() {
    static AspiModuleState state;
    return state;
}

// The pointers are stored only after both required entry points resolve; on any failure nothing is
// stored and the caller sees false.
bool loadEntryPoints(AspiModuleState& m) {
    scsi::AspiModule* module = scsi::aspiLoadLibrary(m.fileName);
    if (!module) {
        logSystemError("// aspiStartup.LoadLibrary", errno);
        logPrintf("// \"%s\" was the \"specified module\"\n", m.fileName.c_str());
        return false;
    }
    auto info = scsi::aspiGetProcAddress(module, "GetASPI32SupportInfo");
    if (!info) {
        logSystemError("// aspiStartup.GetProcAddress.GetASPI32SupportInfo", errno);
        return false;
    }
    auto send = scsi::aspiGetProcAddress(module, "SendASPI32Command");
    if (!send) {
        logSystemError("// aspiStartup.GetProcAddress.SendASPI32Command", errno);
        return false;
    }
    // Looked up as the manager offers them; this layer does not use them.
    scsi::aspiGetProcAddress(module, "GetASPI32Buffer");
    scsi::aspiGetProcAddress(module, "FreeASPI32Buffer");
    scsi::aspiGetProcAddress(module, "TranslateASPI32Address");
    m.supportInfo = reinterpret_cast<scsi::GetASPI32SupportInfoFn>(info);
    m.sendCommand = reinterpret_cast<scsi::SendASPI32CommandFn>(send);
    return true;
}

}  // namespace

// Later calls return the remembered outcome, 0 or -1, even if the module file name has changed
// since. Only resetModule allows another attempt.
int AspiDevice::aspiStartup() {
    AspiModuleState& m = moduleState();
    if (m.started != Started::NotYet)
        return m.started == Started::Yes ? 0 : -1;
    m.started = Started::Failed;
    // Checks that the structure layout the manager reads is packed; a mismatch fails the start-up
    // before the module is loaded.
    if (offsetof(scsi::SRB_ExecSCSICmd, CDBByte) != 48) {
        logWrite("// aspiStartup: struct SRB_ExecSCSICmd not packed\n");
        return -1;
    }
    if (!loadEntryPoints(m))
        return -1;
    // The support info holds a status in bits 8-15 and the adapter count in bits 0-7. For example,
    // info 0x0302 gives status byte 0x03 and 2 adapters.
    uint32_t info = m.supportInfo();
    uint32_t status = (info >> 8) & 0xFF;
    if (status != scsi::kSsComp) {
        logPrintf("// aspiStartup.GetASPI32SupportInfo = x%lX (%ld)\n",
                  static_cast<unsigned long>(info), static_cast<long>(info));
        return -1;
    }
    m.hostAdapters = static_cast<int>(info & 0xFF);
    m.started = Started::Yes;
    return 0;
}

void AspiDevice::setModuleFileName(const std::string& name) {
    moduleState().fileName = name;
}

void AspiDevice::resetModule() {
    moduleState() = AspiModuleState{};
}

int AspiDevice::hostAdapterCount() {
    return moduleState().hostAdapters;
}

// The limits are reset before anything can fail. A failed start-up or inquiry therefore leaves
// alignment mask 3, targets and luns up to 7, no residual counts and maxTransfer_ 0.
int AspiDevice::aspiExamine(int hostAdapter) {
    residual_ = false;
    maxTransfer_ = 0;
    alignmentMask_ = 3;
    highestTarget_ = 7;
    highestLun_ = 7;
    if (aspiStartup() != 0)
        return -1;
    scsi::SRB_HAInquiry srb;
    srb.SRB_HaId = static_cast<uint8_t>(hostAdapter);
    uint32_t returned = moduleState().sendCommand(&srb);
    // A mismatch between the returned value and SRB_Status is only logged; SRB_Status alone
    // decides success.
    if (returned != srb.SRB_Status)
        logPrintf("// aspiExamine.SendASPI32Command = x%lX (%ld) != x%lX (%ld)\n",
                  static_cast<unsigned long>(returned), static_cast<long>(returned),
                  static_cast<unsigned long>(srb.SRB_Status), static_cast<long>(srb.SRB_Status));
    if (srb.SRB_Status != scsi::kSsComp) {
        logPrintf("// aspiExamine.SRB_Status = x%lX (%ld)\n",
                  static_cast<unsigned long>(srb.SRB_Status), static_cast<long>(srb.SRB_Status));
        return -1;
    }
    // The adapter-specific bytes are little-endian and the loop builds them from the highest byte
    // down. For example, the bytes 00 00 02 00 give 0x20000 = 131072.
    const uint8_t* u = srb.HA_Unique;
    alignmentMask_ = u[scsi::kHaUniqueAlignmentMask] | (u[scsi::kHaUniqueAlignmentMask + 1] << 8);
    residual_ = u[scsi::kHaUniqueResidualSupport] == 1;
    unsigned long maxTransfer = 0;
    for (int i = 3; i >= 0; --i)
        maxTransfer = (maxTransfer << 8) | u[scsi::kHaUniqueMaxTransfer + i];
    // A maximum transfer of 65536 bytes or less leaves maxTransfer_ at 0.
    if (maxTransfer > 65536)
        maxTransfer_ = static_cast<long>(maxTransfer);
    // Only a reported value of exactly 16 raises the highest target to 15; any other value keeps
    // 7.
    highestTarget_ = u[scsi::kHaUniqueMaxTargets] == 16 ? 15 : 7;
    return 0;
}

// The trailing %c catches extra characters: "1.2.3x" fills four fields and is refused.
// Out-of-range numbers are refused before any member changes.
int AspiDevice::open(const std::string& name) {
    int h = 0, t = 0, l = 0;
    char extra = 0;
    if (std::sscanf(name.c_str(), "%d.%d.%d%c", &h, &t, &l, &extra) != 3)
        return -1;
    if (h < 0 || h > 255 || t < 0 || t > 255 || l < 0 || l > 255)
        return -1;
    host_ = h;
    target_ = t;
    lun_ = l;
    return aspiExamine(h);
}

// Nanoseconds round up to whole milliseconds, so 2 s and 1 ns give 2001 ms. Negative parts,
// nanoseconds of a second or more, or a total past INT_MAX all fall back to kDefaultTimeoutMs and
// still return 0.
int AspiDevice::setTimeout(long seconds, long nanoseconds) {
    if (seconds == 0 && nanoseconds == 0)
        return -1;
    long extraMs = nanoseconds > 0 ? (nanoseconds + 999999) / 1000000 : 0;
    if (seconds >= 0 && nanoseconds >= 0 && nanoseconds <= 999999999 &&
        seconds <= (INT_MAX - extraMs) / 1000)
        timeoutMs_ = seconds * 1000 + extraMs;
    else
        timeoutMs_ = kDefaultTimeoutMs;
    return 0;
}

// Blocks on the event only while the manager reports the command as pending, and for at most
// timeoutMs_. It returns -1 when the event cannot be created, the address does not fit a byte, or
// the wait ends any other way.
int AspiDevice::aspiSayForMilliSeconds(scsi::SRB_ExecSCSICmd& srb) {
    auto event = scsi::aspiCreateEvent(false, false);
    if (!event) {
        logSystemError("// aspiSayForMilliSeconds.CreateEvent", errno);
        return -1;
    }
    if (host_ > 255 || target_ > 255 || lun_ < 0 || lun_ > 255)
        return -1;
    srb.SRB_HaId = static_cast<uint8_t>(host_);
    srb.SRB_Target = static_cast<uint8_t>(target_);
    srb.SRB_Lun = static_cast<uint8_t>(lun_);
    srb.SRB_Flags |= scsi::kSrbEventNotify;
    srb.SRB_PostProc = event.get();
    uint32_t returned = moduleState().sendCommand(&srb);
    // A zero return with a non-zero status is not logged as a mismatch; evaluate judges the status
    // later.
    if (returned != srb.SRB_Status && !(returned == 0 && srb.SRB_Status != 0))
        logPrintf("// aspiSayForMilliSeconds.SendASPI32Command = x%lX (%ld) != x%lX (%ld)\n",
                  static_cast<unsigned long>(returned), static_cast<long>(returned),
                  static_cast<unsigned long>(srb.SRB_Status), static_cast<long>(srb.SRB_Status));
    uint32_t waited = scsi::kWaitObject0;
    if (srb.SRB_Status == scsi::kSsPending) {
        waited = event->wait(static_cast<uint32_t>(timeoutMs_));
        if (waited != scsi::kWaitObject0) {
            logPrintf("// aspiSayForMilliSeconds.WaitForSingleObject = x%lX (%ld)\n",
                      static_cast<unsigned long>(waited), static_cast<long>(waited));
            return -1;
        }
    }
    return 0;
}

// Returns the residue when residual counting applies and 0 otherwise. A CHECK CONDITION is
// converted through last_.checkCondition.
int AspiDevice::evaluate(scsi::SRB_ExecSCSICmd& srb, int waited, long length) {
    if (waited != 0)
        return -1;
    int haStat = srb.SRB_HaStat;
    bool residual = residual_;
    // A data overrun or underrun counts as success. Without residual support, or when SRB_BufLen
    // still equals the requested length, the residue is forced to 0 so the whole length counts as
    // transferred.
    if (srb.SRB_Status == scsi::kSsErr && haStat == scsi::kHaStatDataOverUnderrun) {
        haStat = 0;
        if (!residual_ || srb.SRB_BufLen == static_cast<uint32_t>(length)) {
            srb.SRB_BufLen = 0;
            residual = true;
        }
    }
    // A selection time-out reported together with CHECK CONDITION is handled as a CHECK CONDITION,
    // not as an adapter failure.
    if (srb.SRB_Status == scsi::kSsErr && haStat == scsi::kHaStatSelectionTimeout &&
        srb.SRB_TargStat == scsi::kStatusCheckCondition)
        haStat = 0;
    bool checkCondition = srb.SRB_Status == scsi::kSsErr && haStat == 0 &&
                          srb.SRB_TargStat == scsi::kStatusCheckCondition;
    if (srb.SRB_Status != scsi::kSsComp && !checkCondition)
        return -1;
    int result = 0;
    // SRB_BufLen holds the residue here. For example, length 4096 with 96 left gives transferred
    // 4000 and result 96; a residue larger than the length fails.
    if (residual) {
        long residue = static_cast<long>(srb.SRB_BufLen);
        if (residue < 0 || residue > length)
            return -1;
        last_.transferred = length - residue;
        result = static_cast<int>(residue);
    } else {
        last_.transferred = length;
    }
    if (checkCondition)
        result = last_.checkCondition(result, srb.SenseArea, srb.SRB_SenseLen, senseLength_);
    return result;
}

int AspiDevice::aspiSay(const uint8_t* cdb, int cdbLength, uint8_t* data, long length,
                        int direction) {
    // last_ is cleared first, so a refused call leaves it unset with result -1.
    last_.clear();
    if (!cdb || cdbLength < 1 || cdbLength > 16 || length < 0 || length > UINT32_MAX ||
        (length > 0 && !data) || senseLength_ < 0 || senseLength_ > 255 || timeoutMs_ < 0 ||
        aspiStartup() != 0)
        return -1;
    scsi::SRB_ExecSCSICmd srb;
    std::memcpy(srb.CDBByte, cdb, static_cast<size_t>(cdbLength));
    srb.SRB_CDBLen = static_cast<uint8_t>(cdbLength);
    srb.SRB_BufLen = static_cast<uint32_t>(length);
    if (length > 0) {
        // With data, any direction other than 1 is sent as data out.
        srb.SRB_Flags = direction == 1 ? scsi::kSrbDirIn : scsi::kSrbDirOut;
        srb.SRB_BufPointer = data;
    }
    if (residual_)
        srb.SRB_Flags |= scsi::kSrbEnableResidualCount;
    srb.SRB_SenseLen = static_cast<uint8_t>(senseLength_ < static_cast<int>(sizeof srb.SenseArea)
                                                ? senseLength_
                                                : sizeof srb.SenseArea);
    int waited = aspiSayForMilliSeconds(srb);
    int result = evaluate(srb, waited, length);
    if (result == -1)
        logPrintf("// aspiSay: x %lX %02lX:%02lX:%02lX %lX %lX (aspi status BufLen SenseLen)\n",
                  static_cast<unsigned long>(waited), static_cast<unsigned long>(srb.SRB_Status),
                  static_cast<unsigned long>(srb.SRB_HaStat),
                  static_cast<unsigned long>(srb.SRB_TargStat),
                  static_cast<unsigned long>(srb.SRB_BufLen),
                  static_cast<unsigned long>(srb.SRB_SenseLen));
    return last_.result = result;
}

// The address advances before it is formatted, starting from lun_ -1, so the first name is 0.0.0.
// Each new adapter is examined, which can change highestTarget_.
int AspiDevice::aspiReadName(char* buffer, size_t size) {
    if (aspiStartup() != 0)
        return -1;
    int highestHost = hostAdapterCount() - 1;
    ++lun_;
    if (lun_ > highestLun_) {
        lun_ = 0;
        ++target_;
    }
    if (target_ > highestTarget_) {
        target_ = 0;
        ++host_;
        if (host_ <= highestHost)
            aspiExamine(host_);
    }
    if (host_ > highestHost)
        return -1;
    if (host_ < 0 || target_ < 0 || lun_ < 0) {
        logWrite("aspiReadName: impossible name read");
        return -1;
    }
    char name[40];
    int n = std::snprintf(name, sizeof name, "%d.%d.%d", host_, target_, lun_);
    // The address has already advanced, so after a 0 the next call returns the following name.
    if (static_cast<size_t>(n) + 1 > size)
        return 0;
    std::memcpy(buffer, name, static_cast<size_t>(n) + 1);
    return n + 1;
}
