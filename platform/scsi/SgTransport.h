// SCSI commands through the Linux sg driver's SG_IO request on a /dev/sgN descriptor.
#pragma once

#include <scsi/sg.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/scsi/ScsiTarget.h"

namespace scsi {

// The SG_IO call; tests pass a fake that fills the header as a device would.
// Returns what ioctl(2) returns and leaves errno set on failure.
using SgIoctl = std::function<int(int fd, sg_io_hdr_t* header)>;

// The real ioctl(fd, SG_IO, header).
int sgIoctlSystem(int fd, sg_io_hdr_t* header);

// Time-out used when a command passes 0.
constexpr unsigned kSgDefaultTimeoutMs = 60000;

class SgTransport : public ScsiTarget {
  public:
    // Takes ownership of fd (closed by the destructor when >= 0).
    explicit SgTransport(int fd, SgIoctl ioctl = sgIoctlSystem);
    ~SgTransport() override;
    SgTransport(const SgTransport&) = delete;
    SgTransport& operator=(const SgTransport&) = delete;

    // Sends one command. A result is good only with GOOD status and no host, driver or
    // transport error; an impossible residue counts as a transport error (EIO).
    ScsiResult execute(const uint8_t* cdb, size_t cdbLength, ScsiDirection direction, uint8_t* data,
                       size_t length, unsigned timeoutMs) override;

  private:
    int fd_;
    SgIoctl ioctl_;
};

// Opens path read-write and checks that it speaks the sg protocol (version 3 or later).
// On failure returns null and sets *error to the errno (ENOTTY: not an sg device).
std::unique_ptr<SgTransport> openSgTransport(const std::string& path, int* error);

}  // namespace scsi
