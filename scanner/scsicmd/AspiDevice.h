// The ASPI module of the scsicmd device layer: reaches a device by its ASPI address
// "host.target.lun" through the ASPI manager.
#pragma once

#include <cstdint>
#include <string>

#include "platform/scsi/Aspi.h"
#include "scanner/scsicmd/ScsiModuleResult.h"

class AspiDevice {
  public:
    static constexpr long kDefaultTimeoutMs = 100800000;

    // Opens "h.t.l" (three decimal numbers 0-255 and nothing else); 0 or -1.
    int open(const std::string& name);
    // One command; direction 1 data in, 2 data out, 0 none. Result as ScsiModuleResult says.
    int aspiSay(const uint8_t* cdb, int cdbLength, uint8_t* data, long length, int direction);
    // Next address of the enumeration "h.t.l": length with its zero, 0 when the buffer is too
    // small, -1 at the end.
    int aspiReadName(char* buffer, size_t size);

    void setSenseLength(int length) { senseLength_ = length; }
    int senseLength() const { return senseLength_; }
    // Milliseconds from seconds and nanoseconds; -1 (refused) for a zero time-out.
    int setTimeout(long seconds, long nanoseconds);
    long timeoutMs() const { return timeoutMs_; }
    int hostAdapter() const { return host_; }
    int target() const { return target_; }
    int lun() const { return lun_; }
    bool residualCounts() const { return residual_; }
    int highestTarget() const { return highestTarget_; }
    const ScsiModuleResult& last() const { return last_; }

    // Starts the ASPI manager once per program; a failure is remembered. 0 or -1.
    static int aspiStartup();
    // Module file name the manager is loaded from ("WNASPI32.DLL" unless a keyword names
    // another, which then fails to load).
    static void setModuleFileName(const std::string& name);
    // Forgets the manager's start (tests).
    static void resetModule();
    static int hostAdapterCount();

  private:
    int aspiExamine(int hostAdapter);
    int aspiSayForMilliSeconds(scsi::SRB_ExecSCSICmd& srb);
    int evaluate(scsi::SRB_ExecSCSICmd& srb, int waited, long length);

    int host_ = 0;
    int target_ = 0;
    int lun_ = -1;  // so that the enumeration begins at 0.0.0
    bool residual_ = false;
    long maxTransfer_ = 0;
    int alignmentMask_ = 3;
    int highestTarget_ = 7;
    int highestLun_ = 7;
    int senseLength_ = 0;
    long timeoutMs_ = kDefaultTimeoutMs;
    ScsiModuleResult last_;
};
