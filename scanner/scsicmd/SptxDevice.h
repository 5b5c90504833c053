// The pass-through module of the scsicmd device layer: opens a device by name (a kernel sg
// node such as /dev/sg0, or "emu:NAME" for an emulated device) and sends commands to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "scanner/scsicmd/ScsiModuleResult.h"
#include "platform/scsi/ScsiTarget.h"

class SptxDevice {
  public:
    static constexpr size_t kDefaultCapacity = 65536;
    static constexpr size_t kNever = std::numeric_limits<size_t>::max();
    static constexpr long kDefaultTimeoutSeconds = 100800;

    explicit SptxDevice(size_t capacity = kDefaultCapacity);

    // Opens a device name; 0, or -1 with the system-error line logged.
    int sptxOpen(const std::string& name);
    void close();
    bool isOpen() const { return device_ != nullptr; }

    // One command; direction 1 data in, 2 data out, 0 none. Result as ScsiModuleResult says.
    int sptxSay(const uint8_t* cdb, int cdbLength, uint8_t* data, long length, int direction);

    // Next enumerated device name (the sg nodes that exist, in number order): the length with
    // its terminating zero, 0 when the buffer is too small, -1 at the end.
    int sptxReadName(char* buffer, size_t size);

    void setSenseLength(int length) { senseLength_ = length; }
    int senseLength() const { return senseLength_; }
    // Seconds plus nanoseconds taken up to the next whole second; 100800 s when invalid.
    void setTimeout(long seconds, long nanoseconds);
    long timeoutSeconds() const { return timeoutSeconds_; }
    // Data lengths at or above the threshold use the direct form.
    void setDirectThreshold(size_t threshold) { directThreshold_ = threshold; }
    size_t directThreshold() const { return directThreshold_; }
    size_t capacity() const { return capacity_; }
    long maxTransfer() const { return maxTransfer_; }
    int alignmentMask() const { return alignmentMask_; }
    // Folder whose sg nodes the name enumeration lists (tests point it elsewhere).
    void setDeviceRoot(const std::filesystem::path& root) { devRoot_ = root; }

    const ScsiModuleResult& last() const { return last_; }

  private:
    bool usable(const uint8_t* cdb, int cdbLength, const uint8_t* data, long length) const;

    size_t capacity_;
    size_t directThreshold_;
    std::vector<uint8_t> request_;  // data area of the buffered form
    std::shared_ptr<scsi::ScsiTarget> device_;
    long maxTransfer_ = 0;
    int alignmentMask_ = 3;
    int senseLength_ = 0;
    long timeoutSeconds_ = kDefaultTimeoutSeconds;
    ScsiModuleResult last_;
    std::filesystem::path devRoot_ = "/dev";
    std::vector<std::string> names_;
    size_t nextName_ = 0;
    bool namesListed_ = false;
};
