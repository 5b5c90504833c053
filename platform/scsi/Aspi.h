// The ASPI manager: request blocks (SRBs), the two entry points and the module loading that
// callers go through. Requests reach registered in-process targets first, then the kernel's
// sg devices. Adapter number = rank of the kernel's (host, channel) pair among those that
// have sg devices; target and LUN are the kernel's. Every request completes synchronously.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/scsi/ScsiTarget.h"

namespace scsi {

// Request codes (SRB_Cmd).
constexpr uint8_t kScHaInquiry = 0x00;
constexpr uint8_t kScGetDevType = 0x01;
constexpr uint8_t kScExecScsiCmd = 0x02;

// Request status (SRB_Status) and the status byte of GetASPI32SupportInfo (bits 8-15).
constexpr uint8_t kSsPending = 0x00;
constexpr uint8_t kSsComp = 0x01;
constexpr uint8_t kSsErr = 0x04;
constexpr uint8_t kSsInvalidCmd = 0x80;
constexpr uint8_t kSsInvalidHa = 0x81;
constexpr uint8_t kSsNoDevice = 0x82;
constexpr uint8_t kSsInvalidSrb = 0xE0;
constexpr uint8_t kSsOldManager = 0xE1;
constexpr uint8_t kSsIllegalMode = 0xE2;
constexpr uint8_t kSsNoAspi = 0xE3;
constexpr uint8_t kSsFailedInit = 0xE4;

// Request flags (SRB_Flags).
constexpr uint8_t kSrbEnableResidualCount = 0x04;  // SRB_BufLen returns the residue
constexpr uint8_t kSrbDirIn = 0x08;
constexpr uint8_t kSrbDirOut = 0x10;
constexpr uint8_t kSrbEventNotify = 0x40;  // SRB_PostProc is an AspiEvent* set on completion

// Host adapter status (SRB_HaStat).
constexpr uint8_t kHaStatOk = 0x00;
constexpr uint8_t kHaStatTimeout = 0x09;           // command timed out
constexpr uint8_t kHaStatSelectionTimeout = 0x11;  // no device answered at the address
constexpr uint8_t kHaStatDataOverUnderrun = 0x12;
constexpr uint8_t kHaStatPhaseError = 0x14;  // any other transport, host or driver failure

// Host adapter inquiry (code 0). Identifier texts are NUL-padded, not NUL-terminated at 16.
struct SRB_HAInquiry {
    uint8_t SRB_Cmd = kScHaInquiry;
    uint8_t SRB_Status = 0;
    uint8_t SRB_HaId = 0;  // adapter asked about
    uint8_t SRB_Flags = 0;
    uint32_t SRB_Hdr_Rsvd = 0;
    uint8_t HA_Count = 0;    // number of host adapters
    uint8_t HA_SCSI_ID = 0;  // the adapter's own SCSI id
    char HA_ManagerId[16] = {};
    char HA_Identifier[16] = {};
    uint8_t HA_Unique[16] = {};  // adapter-specific bytes, offsets kHaUnique*
    uint16_t HA_Rsvd1 = 0;
};
// Offsets in HA_Unique: 16-bit alignment mask (little-endian), residual-count support (1 =
// supported), maximum number of targets (8 or 16), maximum transfer length (32-bit LE).
constexpr size_t kHaUniqueAlignmentMask = 0;
constexpr size_t kHaUniqueResidualSupport = 2;
constexpr size_t kHaUniqueMaxTargets = 3;
constexpr size_t kHaUniqueMaxTransfer = 4;

// Get device type (code 1): SS_COMP with the peripheral type, or SS_NO_DEVICE.
struct SRB_GDEVBlock {
    uint8_t SRB_Cmd = kScGetDevType;
    uint8_t SRB_Status = 0;
    uint8_t SRB_HaId = 0;
    uint8_t SRB_Flags = 0;
    uint32_t SRB_Hdr_Rsvd = 0;
    uint8_t SRB_Target = 0;
    uint8_t SRB_Lun = 0;
    uint8_t SRB_DeviceType = 0;
    uint8_t SRB_Rsvd1 = 0;
};

// Execute SCSI command (code 2). Pointers are 8 bytes here, so the lengths sit after the
// buffer pointer; the CDB stays at offset 48 and the sense area follows it at 64.
struct SRB_ExecSCSICmd {
    uint8_t SRB_Cmd = kScExecScsiCmd;
    uint8_t SRB_Status = 0;  // kSsComp: GOOD; kSsErr: see SRB_HaStat and SRB_TargStat
    uint8_t SRB_HaId = 0;
    uint8_t SRB_Flags = 0;  // kSrbDir*, kSrbEnableResidualCount, kSrbEventNotify
    uint32_t SRB_Hdr_Rsvd = 0;
    uint8_t SRB_Target = 0;
    uint8_t SRB_Lun = 0;
    uint16_t SRB_Rsvd1 = 0;
    uint32_t SRB_BufLen = 0;  // data length; the residue afterwards with residual counting
    uint8_t* SRB_BufPointer = nullptr;
    uint8_t SRB_SenseLen = 0;  // sense bytes wanted in SenseArea (at most its size)
    uint8_t SRB_CDBLen = 0;    // 1..16
    uint8_t SRB_HaStat = 0;    // kHaStat*
    uint8_t SRB_TargStat = 0;  // SCSI status byte of the device
    uint32_t SRB_Rsvd2 = 0;
    void* SRB_PostProc = nullptr;  // AspiEvent* with kSrbEventNotify
    uint8_t SRB_Rsvd3[8] = {};
    uint8_t CDBByte[16] = {};
    uint8_t SenseArea[32] = {};
};
static_assert(offsetof(SRB_ExecSCSICmd, CDBByte) == 48, "CDB must sit at offset 48");
static_assert(offsetof(SRB_ExecSCSICmd, SenseArea) == 64, "sense must follow the CDB");

// The manager's entry points as their callers hold them.
using GetASPI32SupportInfoFn = uint32_t (*)();
using SendASPI32CommandFn = uint32_t (*)(void* srb);
using GetASPI32BufferFn = int (*)(void* bufferRequest);
using FreeASPI32BufferFn = int (*)(void* bufferRequest);
using TranslateASPI32AddressFn = int (*)(uint32_t* path, uint32_t* deviceNode);
using AspiProc = void (*)();  // generic entry point; cast to the type above by name

// (status << 8) | number of host adapters; status kSsComp when the manager runs.
uint32_t GetASPI32SupportInfo();
// Runs one request (any SRB above, told apart by SRB_Cmd); returns its final SRB_Status.
uint32_t SendASPI32Command(void* srb);

// The one manager module; no other file name is ever loaded.
constexpr const char* kAspiModuleName = "WNASPI32.DLL";
struct AspiModule;
// Loads the manager by file name (compared without case). Null with errno ENOENT otherwise.
AspiModule* aspiLoadLibrary(const std::string& fileName);
// Entry point by exact name (the five above), or null with errno ENOENT.
AspiProc aspiGetProcAddress(AspiModule* module, const std::string& name);

// Event object that a request with kSrbEventNotify sets on completion.
class AspiEvent {
  public:
    AspiEvent(bool manualReset, bool initiallySet);
    void set();
    void reset();
    // kWaitObject0 when set within timeoutMs (an auto-reset event is cleared), else kWaitTimeout.
    uint32_t wait(uint32_t timeoutMs);

  private:
    struct State;
    std::shared_ptr<State> state_;
    bool manualReset_;
};
constexpr uint32_t kWaitObject0 = 0;
constexpr uint32_t kWaitTimeout = 0x102;
constexpr uint32_t kAspiInfinite = 0xFFFFFFFF;
// Creates an event; null with errno ENOMEM when creation is made to fail.
std::unique_ptr<AspiEvent> aspiCreateEvent(bool manualReset, bool initiallySet);

// Which step of loading the manager is made to fail (tests).
enum class AspiLoadFault { None, LibraryMissing, SupportInfoMissing, SendCommandMissing };

// Where the manager looks for devices and which faults it shows; tests replace it.
struct AspiConfig {
    std::filesystem::path sysRoot = "/sys";
    std::filesystem::path devRoot = "/dev";
    AspiLoadFault loadFault = AspiLoadFault::None;
    int supportStatus = -1;           // forced GetASPI32SupportInfo status, -1: the real one
    bool eventCreationFails = false;  // aspiCreateEvent returns null
    unsigned timeoutMs = 0;           // per command, 0: the transport's default
    // Opens a kernel device path; null means the SG_IO transport.
    std::function<std::shared_ptr<ScsiTarget>(const std::string& path)> openDevice;
};
// Replaces the configuration and forgets the adapter table and open kernel devices.
void aspiConfigure(const AspiConfig& config);
// Back to the defaults above.
void aspiResetConfig();

}  // namespace scsi
