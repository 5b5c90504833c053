/*
 * Sends SCSI commands to one sg descriptor. execute checks its arguments and builds an
 * sg_io_hdr_t. It passes the header through the injectable ioctl function and turns the filled-in
 * header into a ScsiResult. Failures come back as ioError results, not exceptions. openSgTransport
 * opens the node and checks the sg version before handing the descriptor to an SgTransport, which
 * closes it on destruction.
 */
#include "platform/scsi/SgTransport.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace scsi {
namespace {

constexpr int kMinSgVersion = 30000;        // SG_IO came with sg version 3
// This driver_status bit is masked out in execute, so a command that returned sense still counts
// as checkCondition().
constexpr uint8_t kDriverSenseFlag = 0x08;  // "sense data present", not an error

ScsiResult transportError(int err) {
    ScsiResult r;
    r.ioError = true;
    r.sysErrno = err;
    return r;
}

// A zero length means no data phase even for In or Out; for example, In with length 0 gives
// SG_DXFER_NONE.
int sgDirection(ScsiDirection direction, size_t length) {
    if (length == 0 || direction == ScsiDirection::None)
        return SG_DXFER_NONE;
    return direction == ScsiDirection::In ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
}

}  // namespace

int sgIoctlSystem(int fd, sg_io_hdr_t* header) {
    return ::ioctl(fd, SG_IO, header);
}

SgTransport::SgTransport(int fd, SgIoctl ioctl) : fd_(fd), ioctl_(std::move(ioctl)) {}

SgTransport::~SgTransport() {
    if (fd_ >= 0)
        ::close(fd_);
}

ScsiResult SgTransport::execute(const uint8_t* cdb, size_t cdbLength, ScsiDirection direction,
                                uint8_t* data, size_t length, unsigned timeoutMs) {
    // cmd_len is an unsigned char, so a CDB is at most 255 bytes. The length must fit the int32_t
    // residue.
    if (!cdb || cdbLength == 0 || cdbLength > 255 || (length > 0 && !data) || length > 0x7fffffffu)
        return transportError(EINVAL);
    std::array<uint8_t, kMaxSense> sense{};
    // The header takes a non-const command pointer, so the caller's const CDB is copied rather
    // than cast.
    uint8_t cdbCopy[255];
    std::memcpy(cdbCopy, cdb, cdbLength);
    sg_io_hdr_t h{};
    h.interface_id = 'S';
    h.dxfer_direction = sgDirection(direction, length);
    h.cmd_len = static_cast<unsigned char>(cdbLength);
    h.mx_sb_len = static_cast<unsigned char>(sense.size());
    h.dxfer_len = h.dxfer_direction == SG_DXFER_NONE ? 0 : static_cast<unsigned>(length);
    h.dxferp = h.dxfer_len ? data : nullptr;
    h.cmdp = cdbCopy;
    h.sbp = sense.data();
    h.timeout = timeoutMs ? timeoutMs : kSgDefaultTimeoutMs;
    // errno is cleared first, so a failing ioctl function that leaves errno at 0 is reported as
    // EIO.
    errno = 0;
    if (ioctl_(fd_, &h) < 0)
        return transportError(errno ? errno : EIO);
    // A residue below 0 or above the requested length cannot be real, so it is reported as a
    // transport error.
    if (h.resid < 0 || static_cast<unsigned>(h.resid) > h.dxfer_len)
        return transportError(EIO);
    ScsiResult r;
    r.scsiStatus = h.status;
    r.hostStatus = h.host_status;
    // Removes the sense-present bit and keeps the low nibble; for example, 0x08 becomes 0, so the
    // driver shows no error.
    r.driverStatus = h.driver_status & ~kDriverSenseFlag & 0x0F;
    r.residue = h.resid;
    // The count of sense bytes written is clipped to the 32-byte buffer.
    r.senseLength = std::min<uint8_t>(h.sb_len_wr, static_cast<uint8_t>(sense.size()));
    std::copy_n(sense.begin(), r.senseLength, r.sense.begin());
    return r;
}

std::unique_ptr<SgTransport> openSgTransport(const std::string& path, int* error) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return nullptr;
    }
    int version = 0;
    // A node that is not sg fails this ioctl or reports an older version. It is closed and
    // reported as ENOTTY.
    if (::ioctl(fd, SG_GET_VERSION_NUM, &version) < 0 || version < kMinSgVersion) {
        ::close(fd);
        if (error)
            *error = ENOTTY;
        return nullptr;
    }
    if (error)
        *error = 0;
    return std::make_unique<SgTransport>(fd);
}

}  // namespace scsi
