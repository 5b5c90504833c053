// One execute-SCSI-command request: from the SRB to a ScsiTarget command and back.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/scsi/AspiInternal.h"

namespace scsi {
namespace {

// Kernel host and driver codes that say why a command failed below the device.
constexpr uint16_t kHostNoConnect = 0x01;
constexpr uint16_t kHostTimeout = 0x03;
constexpr uint16_t kHostBadTarget = 0x04;
constexpr uint16_t kDriverTimeout = 0x06;

// Host adapter status for a command that failed in the transport, host or driver.
uint8_t hostFailureStatus(const ScsiResult& r) {
    if ((r.ioError && r.sysErrno == ETIMEDOUT) || r.hostStatus == kHostTimeout ||
        r.driverStatus == kDriverTimeout)
        return kHaStatTimeout;
    if ((r.ioError && (r.sysErrno == ENODEV || r.sysErrno == ENXIO)) ||
        r.hostStatus == kHostNoConnect || r.hostStatus == kHostBadTarget)
        return kHaStatSelectionTimeout;
    return kHaStatPhaseError;
}

bool validRequest(const SRB_ExecSCSICmd& srb) {
    uint8_t dir = srb.SRB_Flags & (kSrbDirIn | kSrbDirOut);
    if (srb.SRB_CDBLen == 0 || srb.SRB_CDBLen > sizeof srb.CDBByte ||
        dir == (kSrbDirIn | kSrbDirOut))
        return false;
    return srb.SRB_BufLen == 0 || (srb.SRB_BufPointer && dir != 0);
}

ScsiDirection directionOf(const SRB_ExecSCSICmd& srb) {
    if (srb.SRB_BufLen == 0)
        return ScsiDirection::None;
    return (srb.SRB_Flags & kSrbDirIn) ? ScsiDirection::In : ScsiDirection::Out;
}

// Records how the device answered; the caller has already ruled out lower failures.
uint8_t deviceAnswer(SRB_ExecSCSICmd& srb, const ScsiResult& r) {
    srb.SRB_TargStat = r.scsiStatus;
    if (srb.SRB_Flags & kSrbEnableResidualCount)
        srb.SRB_BufLen = static_cast<uint32_t>(std::max(r.residue, 0));
    size_t wanted = std::min<size_t>(srb.SRB_SenseLen, sizeof srb.SenseArea);
    std::memset(srb.SenseArea, 0, wanted);
    if (r.scsiStatus == kStatusCheckCondition)
        std::memcpy(srb.SenseArea, r.sense.data(), std::min<size_t>(wanted, r.senseLength));
    return r.scsiStatus == kStatusGood ? kSsComp : kSsErr;
}

uint32_t finish(SRB_ExecSCSICmd& srb, uint8_t status) {
    srb.SRB_Status = status;
    if ((srb.SRB_Flags & kSrbEventNotify) && srb.SRB_PostProc)
        static_cast<AspiEvent*>(srb.SRB_PostProc)->set();
    return status;
}

}  // namespace

uint32_t aspiExecute(SRB_ExecSCSICmd* srb, ScsiTarget* target, unsigned timeoutMs) {
    srb->SRB_HaStat = kHaStatOk;
    srb->SRB_TargStat = kStatusGood;
    if (!validRequest(*srb))
        return finish(*srb, kSsInvalidSrb);
    if (!target) {
        srb->SRB_HaStat = kHaStatSelectionTimeout;
        return finish(*srb, kSsErr);
    }
    ScsiResult r = target->execute(srb->CDBByte, srb->SRB_CDBLen, directionOf(*srb),
                                   srb->SRB_BufPointer, srb->SRB_BufLen, timeoutMs);
    if (r.ioError || r.hostStatus != 0 || r.driverStatus != 0) {
        srb->SRB_HaStat = hostFailureStatus(r);
        return finish(*srb, kSsErr);
    }
    return finish(*srb, deviceAnswer(*srb, r));
}

}  // namespace scsi
