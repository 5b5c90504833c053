/*
 * Sends SCSI commands to a scsi::ScsiTarget opened by name, and lists the sg nodes under a device
 * folder so callers can enumerate names. sptxOpen replaces any open device. sptxSay checks its
 * arguments, then either stages the data in request_ (lengths below directThreshold_) or hands the
 * caller's buffer straight to the target. It runs the command, copies back the bytes received, and
 * turns the target's statuses into a result kept in last_. sptxReadName closes the device and
 * returns one cached node path per call.
 */
#include "scanner/scsicmd/SptxDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/scsi/ScsiDeviceOpen.h"
#include "scanner/scsicmd/ScsiSystemError.h"
#include "scanner/fsLog.h"

namespace {

// The sg nodes under root, ordered by their number.
std::vector<std::string> listSgNodes(const std::filesystem::path& root) {
    // Pairs of node number and path, so the sort orders by number: sg0, sg2, sg10 rather than the
    // text order sg0, sg10, sg2.
    std::vector<std::pair<long, std::string>> found;
    // With an error code, a missing or unreadable root gives an empty iteration instead of an
    // exception, and the list comes back empty.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
        std::string name = entry.path().filename().string();
        // Only "sg" followed by at least one digit and nothing else passes, so "sgx" and "sda" are
        // skipped.
        if (name.size() < 3 || name.compare(0, 2, "sg") != 0 ||
            !std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // At most seven digits, so std::stol below stays in range.
        if (name.size() > 9)
            continue;
        found.emplace_back(std::stol(name.substr(2)), entry.path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& f : found)
        names.push_back(f.second);
    return names;
}

}  // namespace

// A threshold one above capacity sends every length up to the capacity, inclusive, through
// request_. With 65536, a 65536-byte transfer is buffered and a 65537-byte one goes direct.
SptxDevice::SptxDevice(size_t capacity)
    : capacity_(capacity), directThreshold_(capacity + 1), request_(capacity, 0) {}

int SptxDevice::sptxOpen(const std::string& name) {
    // Closing first means a failed open leaves no device open, not the previous one.
    close();
    int error = 0;
    device_ = scsi::openScsiDevice(name, &error);
    if (!device_) {
        logSystemError("// sptxOpen.CreateFile", error);
        return -1;
    }
    // The transport reports no adapter limits: they stay unknown.
    maxTransfer_ = 0;
    alignmentMask_ = 3;
    return 0;
}

void SptxDevice::close() {
    device_.reset();
}

void SptxDevice::setTimeout(long seconds, long nanoseconds) {
    const long max = std::numeric_limits<long>::max();
    // Negative parts, or nanoseconds of a full second or more, make the value invalid and lead to
    // the default.
    bool valid = seconds >= 0 && nanoseconds >= 0 && nanoseconds <= 999999999;
    long total = -1;
    if (valid) {
        // Any nonzero nanoseconds add one whole second: 5 s and 1 ns gives 6.
        long extra = nanoseconds > 0 ? 1 : 0;
        // If seconds is already the largest long and a partial second remains, total stays -1, so
        // the default is used instead of overflowing.
        if (seconds <= max - extra)
            total = seconds + extra;
    }
    // A total of 0 (0 s and 0 ns) also falls back to the default.
    timeoutSeconds_ = total > 0 ? total : kDefaultTimeoutSeconds;
}

bool SptxDevice::usable(const uint8_t* cdb, int cdbLength, const uint8_t* data, long length) const {
    // Needs an open device, a non-negative timeout and a CDB of 1 to 16 bytes.
    if (!device_ || timeoutSeconds_ < 0 || !cdb || cdbLength < 1 || cdbLength > 16)
        return false;
    if (senseLength_ < 0 || senseLength_ > 255 || length < 0)
        return false;
    // A data buffer is only required when there is data to move.
    return length == 0 || data != nullptr;
}

int SptxDevice::sptxSay(const uint8_t* cdb, int cdbLength, uint8_t* data, long length,
                        int direction) {
    // Cleared before the checks, so a refused call leaves no earlier command's result in last_.
    last_.clear();
    if (!usable(cdb, cdbLength, data, length))
        return -1;
    size_t size = static_cast<size_t>(length);
    uint8_t* buffer = data;
    // The direct form: the caller's buffer goes to the device as it is. The message is logged, but
    // the command is still sent.
    if (size >= directThreshold_) {
        logWrite("\nERROR: too much data specified\n\n");
    } else {
        // request_ only grows when the threshold was raised past the capacity, and it never
        // shrinks.
        if (request_.size() < size)
            request_.resize(size, 0);
        // Data in: the device writes the request buffer, nothing of the caller's is sent.
        if (size > 0 && direction != 1)
            std::memcpy(request_.data(), data, size);
        buffer = request_.data();
    }
    // No data means no direction, whatever was asked. With data, any direction but 1 is sent as
    // data out.
    scsi::ScsiDirection dir = scsi::ScsiDirection::None;
    if (size > 0)
        dir = direction == 1 ? scsi::ScsiDirection::In : scsi::ScsiDirection::Out;
    // Seconds are capped at the unsigned maximum divided by 1000 before multiplying, so the
    // milliseconds fit. The default of 100800 s gives 100800000 ms.
    unsigned timeoutMs = static_cast<unsigned>(
        std::min<long>(timeoutSeconds_, std::numeric_limits<unsigned>::max() / 1000) * 1000);
    scsi::ScsiResult r = device_->execute(cdb, static_cast<size_t>(cdbLength), dir, buffer,
                                          dir == scsi::ScsiDirection::None ? 0 : size, timeoutMs);
    // Data in: only the bytes the device transferred come back, as the device itself would
    // leave the rest of the caller's buffer untouched.
    if (buffer != data && size > 0) {
        // Data out copies the whole staged area back. Data in copies size minus residue, or
        // nothing after an I/O error or a residue outside 0..size. For example, 36 asked with
        // residue 6 copies 30 bytes.
        size_t back = size;
        if (dir == scsi::ScsiDirection::In)
            back = r.ioError || r.residue < 0 || static_cast<size_t>(r.residue) > size
                       ? 0
                       : size - static_cast<size_t>(r.residue);
        std::memcpy(data, buffer, back);
    }
    if (r.ioError) {
        logSystemError("// sptxSay.DeviceIoControl", r.sysErrno);
        return last_.result = -1;
    }
    // With no direction nothing was requested, so any residue the target reports makes transferred
    // negative and the result -1.
    long requested = dir == scsi::ScsiDirection::None ? 0 : length;
    // The result is the residue, the count not transferred: 36 requested with residue 6 gives
    // transferred 30 and result 6. A residue below 0 or above the request leaves -1.
    long transferred = requested - r.residue;
    int result = -1;
    if (transferred >= 0 && transferred <= requested) {
        last_.transferred = transferred;
        result = static_cast<int>(requested - transferred);
    }
    // A host or driver error, or any status but GOOD and CHECK CONDITION, is a failure.
    if (r.hostStatus != 0 || r.driverStatus != 0 ||
        (r.scsiStatus != scsi::kStatusGood && r.scsiStatus != scsi::kStatusCheckCondition))
        result = -1;
    else if (r.scsiStatus == scsi::kStatusCheckCondition)
        result = last_.checkCondition(result, r.sense.data(),
                                      std::min<int>(r.senseLength, senseLength_), senseLength_);
    // Every failure, including one returned by checkCondition, logs the SCSI status, the bytes
    // transferred (0 when negative) and the sense length the device reported.
    if (result == -1)
        logPrintf("// sptxSay x %lX %lX %lX %lX (ioctl status length senseLength)\n", 1UL,
                  static_cast<unsigned long>(r.scsiStatus),
                  static_cast<unsigned long>(std::max(transferred, 0L)),
                  static_cast<unsigned long>(r.senseLength));
    // The result is stored in last_ and returned in one step.
    return last_.result = result;
}

int SptxDevice::sptxReadName(char* buffer, size_t size) {
    // Each enumeration step closes any open device first.
    close();
    // The folder is read once, on the first call. Later calls walk the cached list, so nodes
    // created afterwards are not listed.
    if (!namesListed_) {
        names_ = listSgNodes(devRoot_);
        namesListed_ = true;
    }
    // Past the last name, every call returns -1.
    if (nextName_ >= names_.size())
        return -1;
    const std::string& name = names_[nextName_];
    // A buffer too small returns 0 without advancing, so the same name comes next with a larger
    // buffer. The needed size counts the terminating zero.
    if (name.size() + 1 > size)
        return 0;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    ++nextName_;
    return static_cast<int>(name.size() + 1);
}
