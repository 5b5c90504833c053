/*
 * Drives SgTransport through a replaceable ioctl hook rather than a real device. The hook keeps a
 * copy of the sg_io_hdr_t it receives and fills in a scripted driver answer. The tests then check
 * the request header and how execute() turns status, host and driver codes, residue and sense into
 * a ScsiResult. A second test covers transfer directions, caller timeouts and the argument checks
 * that fail with EINVAL before the hook is ever called. The last test goes through openScsiDevice,
 * where an "emu:" name picks a factory from the process-wide emulated-target registry and any
 * other name is opened as a device path.
 */
#include "platform/scsi/SgTransport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/scsi/ScsiDeviceOpen.h"
#include "platform/scsi/ScsiTargetRegistry.h"
#include "platform/scsi/tests/support/ScriptedScsiTarget.h"

using namespace scsi;

namespace {

// How the fake driver answers one SG_IO request.
struct SgCase {
    const char* name;
    int ioctlErrno;  // non-zero: the ioctl fails with this errno
    uint8_t status;
    uint16_t host;
    uint16_t driver;
    // Residual count from the driver: with the 36-byte buffer used below, 0 and 6 are accepted,
    // while -1 and 37 turn the result into an I/O error.
    int resid;
    uint8_t senseLen;
    // Expected outcome; ioError covers both a failing ioctl and a successful ioctl whose answer
    // cannot be valid.
    bool good;
    bool ioError;
    bool checkCondition;
};

// Only the first senseLen bytes are copied into the sense buffer, so rows with senseLen 0 leave it
// untouched.
constexpr uint8_t kSense[18] = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0x00};

TEST(SgTransport, MapsDriverAnswers) {
    // Per these rows, good() needs status, host and driver all zero. checkCondition() holds only
    // for status 0x02 with host 0 and driver status exactly 0x08; any other host or driver code
    // gives neither.
    const SgCase cases[] = {
        {"good", 0, 0x00, 0, 0, 0, 0, true, false, false},
        {"good short transfer", 0, 0x00, 0, 0, 6, 0, true, false, false},
        {"check condition", 0, 0x02, 0, 0x08, 0, 18, false, false, true},
        {"busy", 0, 0x08, 0, 0, 0, 0, false, false, false},
        {"reservation conflict", 0, 0x18, 0, 0, 0, 0, false, false, false},
        {"condition met", 0, 0x04, 0, 0, 0, 0, false, false, false},
        {"intermediate", 0, 0x10, 0, 0, 0, 0, false, false, false},
        {"task set full", 0, 0x28, 0, 0, 0, 0, false, false, false},
        {"task aborted", 0, 0x40, 0, 0, 0, 0, false, false, false},
        {"driver error with sense", 0, 0x02, 0, 0x0C, 0, 18, false, false, false},
        {"host no connect", 0, 0x00, 0x01, 0, 0, 0, false, false, false},
        {"host error with check", 0, 0x02, 0x07, 0x08, 0, 18, false, false, false},
        {"driver timeout", 0, 0x00, 0, 0x06, 0, 0, false, false, false},
        {"ioctl fails", EIO, 0, 0, 0, 0, 0, false, true, false},
        {"negative resid", 0, 0x00, 0, 0, -1, 0, false, true, false},
        {"resid beyond length", 0, 0x00, 0, 0, 37, 0, false, true, false},
    };
    for (const auto& c : cases) {
        sg_io_hdr_t seen{};
        // The hook ignores its fd argument, so -1 is enough here.
        SgTransport t(-1, [&](int, sg_io_hdr_t* h) {
            seen = *h;
            if (c.ioctlErrno) {
                errno = c.ioctlErrno;
                return -1;
            }
            // Writes dxfer_len bytes through dxferp, so the transport must point dxferp at the
            // caller's 36-byte buffer.
            std::memset(h->dxferp, 0x5A, h->dxfer_len);
            h->status = c.status;
            h->host_status = c.host;
            h->driver_status = c.driver;
            h->resid = c.resid;
            h->sb_len_wr = c.senseLen;
            // Needs a sense buffer of at least 18 bytes behind sbp.
            std::memcpy(h->sbp, kSense, c.senseLen);
            return 0;
        });
        const uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
        uint8_t data[36] = {};
        ScsiResult r = t.execute(cdb, 6, ScsiDirection::In, data, sizeof data, 0);
        // Set after execute(), but it still labels every expectation that follows for this row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seen.interface_id, 'S');
        EXPECT_EQ(seen.dxfer_direction, SG_DXFER_FROM_DEV);
        EXPECT_EQ(seen.cmd_len, 6);
        EXPECT_EQ(seen.dxfer_len, 36u);
        // A timeout argument of 0 selects kSgDefaultTimeoutMs; a non-zero value such as 1234 is
        // passed through unchanged, as the next test shows.
        EXPECT_EQ(seen.timeout, kSgDefaultTimeoutMs);
        EXPECT_EQ(r.good(), c.good);
        EXPECT_EQ(r.ioError, c.ioError);
        EXPECT_EQ(r.checkCondition(), c.checkCondition);
        if (c.ioctlErrno) {
            EXPECT_EQ(r.sysErrno, c.ioctlErrno);
        }
        // An I/O error result carries no driver answer, so residue, status and sense length are
        // checked only when there is none.
        if (!c.ioError) {
            EXPECT_EQ(r.residue, c.resid);
            EXPECT_EQ(r.scsiStatus, c.status);
            EXPECT_EQ(r.senseLength, c.senseLen);
        }
        if (c.checkCondition) {
            EXPECT_EQ(r.senseKey(), 0x05);
            EXPECT_EQ(r.asc(), 0x24);
            EXPECT_EQ(r.ascq(), 0x00);
        }
    }
}

TEST(SgTransport, DirectionsAndArgumentChecks) {
    sg_io_hdr_t seen{};
    std::vector<uint8_t> seenCdb;
    int calls = 0;
    SgTransport t(-1, [&](int, sg_io_hdr_t* h) {
        seen = *h;
        seenCdb.assign(h->cmdp, h->cmdp + h->cmd_len);
        ++calls;
        return 0;
    });
    const uint8_t cdb[10] = {0x2A};
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(t.execute(cdb, 10, ScsiDirection::Out, data, 8, 1234).good());
    EXPECT_EQ(seen.dxfer_direction, SG_DXFER_TO_DEV);
    EXPECT_EQ(seen.timeout, 1234u);
    EXPECT_EQ(seenCdb, std::vector<uint8_t>(cdb, cdb + 10));
    // An In request with no buffer and zero length goes out as SG_DXFER_NONE, not
    // SG_DXFER_FROM_DEV.
    EXPECT_TRUE(t.execute(cdb, 6, ScsiDirection::In, nullptr, 0, 0).good());
    EXPECT_EQ(seen.dxfer_direction, SG_DXFER_NONE);
    EXPECT_EQ(seen.dxfer_len, 0u);
    // Data length without a buffer and an empty CDB never reach the driver.
    EXPECT_EQ(t.execute(cdb, 6, ScsiDirection::In, nullptr, 4, 0).sysErrno, EINVAL);
    EXPECT_EQ(t.execute(cdb, 0, ScsiDirection::None, nullptr, 0, 0).sysErrno, EINVAL);
    // Only the two valid requests reached the hook.
    EXPECT_EQ(calls, 2);
}

TEST(ScsiDeviceOpen, NamesChooseTheTransport) {
    auto fake = std::make_shared<ScriptedScsiTarget>();
    // The registry is process-wide, and the factory returns the same shared_ptr, so the opened
    // target compares equal to fake.
    registerEmulatedFactory("unit-test", [fake] { return fake; });
    int err = -1;
    EXPECT_EQ(openScsiDevice("emu:unit-test", &err), fake);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(openScsiDevice("emu:nobody", &err), nullptr);
    EXPECT_EQ(err, ENODEV);
    // Names without the emu: prefix are opened as paths, and the errno from that open comes back
    // through err.
    EXPECT_EQ(openScsiDevice("/nonexistent/sg0", &err), nullptr);
    EXPECT_EQ(err, ENOENT);
    EXPECT_EQ(openScsiDevice("/dev/null", &err), nullptr);  // opens, but is no sg device
    EXPECT_EQ(err, ENOTTY);
    // Removing the factory makes the name unresolvable again, so the registration does not outlive
    // this test.
    unregisterEmulatedFactory("unit-test");
    EXPECT_EQ(openScsiDevice("emu:unit-test", &err), nullptr);
}

}  // namespace
