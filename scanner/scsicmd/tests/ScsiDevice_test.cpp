/*
 * Checks ScsiDevice over its two paths: "emu:" names through the pass-through module, and
 * three-number names through the ASPI module. Both are backed by scripted devices from
 * ScsiTestFixture. The tests cover which names reach the ASPI module, residues on short answers,
 * sense after CHECK CONDITION, failing statuses, the direct-form threshold, name enumeration
 * order, and timeout rounding.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "scanner/scsicmd/ScsiDevice.h"
#include "scanner/scsicmd/tests/support/ScsiTestFixture.h"

namespace {

// INQUIRY asking for 0x24, that is 36, bytes.
const uint8_t kInquiry[6] = {0x12, 0, 0, 0, 0x24, 0};

TEST(ScsiDeviceNames, OnlyThreeNumbersReachTheAspiModule) {
    struct Case {
        const char* name;
        bool aspi;
    } cases[] = {{"1.4.0", true},       {"0.0.0", true},    {"255.15.7", true}, {"1.4.0x", false},
                 {"1.4", false},        {"256.0.0", false}, {"1.4.0.1", false}, {"/dev/sg0", false},
                 {"emu:fs4000", false}, {"-1.2.3", false}};
    for (const Case& c : cases)
        EXPECT_EQ(isAspiAddressName(c.name), c.aspi) << c.name;
}

// The device fills 30 of the 36 bytes asked, so say returns the residue 6 and 30 bytes count as
// transferred, on both modules.
TEST_F(ScsiTestFixture, ShortAnswerGivesTheResidueOnEitherModule) {
    emulated("short")->inquiryLength = 30;
    atAspi(1, 4, 0)->inquiryLength = 30;
    for (const char* name : {"emu:short", "1.4.0"}) {
        ScsiDevice device;
        ASSERT_EQ(device.open(name), 0) << name;
        device.setSenseLength(14);
        uint8_t reply[36];
        EXPECT_EQ(device.say(kInquiry, 6, reply, 36, 1), 6) << name;
        EXPECT_EQ(device.bytesTransferred(-1), 30) << name;
    }
}

TEST_F(ScsiTestFixture, CheckConditionMakesTheSenseAvailable) {
    // Sense key 5 with ASC 0x24. The device reports 18 sense bytes, yet copySense returns 14, the
    // length set by setSenseLength.
    emulated("cc")->next.push_back(checkCondition(5, 0x24, 0));
    atAspi(2, 1, 0)->next.push_back(checkCondition(5, 0x24, 0));
    for (const char* name : {"emu:cc", "2.1.0"}) {
        ScsiDevice device;
        ASSERT_EQ(device.open(name), 0);
        device.setSenseLength(14);
        EXPECT_EQ(device.say(kInquiry, 6, nullptr, 0, 0), -2) << name;
        uint8_t sense[64];
        ASSERT_EQ(device.copySense(sense, sizeof sense, 0), 14) << name;
        EXPECT_EQ(sense[2], 5);
        EXPECT_EQ(sense[12], 0x24);
    }
}

TEST_F(ScsiTestFixture, FailuresAndBusyAreNeverSuccess) {
    // A BUSY status and then an I/O error: both give -1, and the I/O error's line is written
    // through sptxSay's system-error log.
    auto target = emulated("busy");
    scsi::ScsiResult busy;
    busy.scsiStatus = scsi::kStatusBusy;
    scsi::ScsiResult lost;
    lost.ioError = true;
    lost.sysErrno = EIO;
    target->next = {busy, lost};
    ScsiDevice device;
    ASSERT_EQ(device.open("emu:busy"), 0);
    EXPECT_EQ(device.say(kInquiry, 6, nullptr, 0, 0), -1);
    EXPECT_EQ(device.say(kInquiry, 6, nullptr, 0, 0), -1);
    EXPECT_NE(log().find("// sptxSay.DeviceIoControl: x5 (5) Input/output error\n"),
              std::string::npos)
        << log();
}

TEST_F(ScsiTestFixture, TransfersAboveTheCapacityUseTheDirectForm) {
    emulated("big");
    ScsiDevice device;
    ASSERT_EQ(device.open("emu:big"), 0);
    // One byte more than the default capacity, so the second send crosses the direct threshold.
    std::vector<uint8_t> data(65537, 0x5A);
    const uint8_t write[10] = {0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(device.say(write, 10, data.data(), 65536, 2), 0);
    EXPECT_EQ(log(), "");
    // The direct form logs its message but still sends, so say returns 0.
    EXPECT_EQ(device.say(write, 10, data.data(), 65537, 2), 0);
    EXPECT_EQ(log(), "\nERROR: too much data specified\n\n");
    EXPECT_EQ(device.selectModule("SPTD"), 0);
    EXPECT_EQ(device.selectModule("nonsense"), -1);
}

TEST_F(ScsiTestFixture, NamesEnumerateAspiAddressesThenSgNodes) {
    atAspi(0, 0, 0);
    atAspi(1, 0, 0);
    // sg0, sg2 and sg10 are listed in number order, while "sgx" and "sda" are not sg nodes and are
    // skipped.
    for (const char* node : {"sg10", "sg2", "sg0", "sgx", "sda"})
        std::ofstream(root_ / node).put('\n');
    ScsiDevice device;
    device.sptx()->setDeviceRoot(root_);
    std::vector<std::string> names;
    // Room for the longest name, the zero included, and no more: the fake nodes lie in the
    // test's temporary folder, whose path is as long as the checkout's.
    std::vector<char> name((root_ / "sg10").string().size() + 1);
    int n;
    while ((n = device.readName(name.data(), name.size())) != -1) {
        ASSERT_GT(n, 0);
        names.push_back(name.data());
    }
    // Two ASPI hosts give 64 addresses each (indexes 0 to 127), then the three sg nodes follow.
    ASSERT_EQ(names.size(), 128u + 3u);
    EXPECT_EQ(names[0], "0.0.0");
    EXPECT_EQ(names[63], "0.7.7");
    EXPECT_EQ(names[64], "1.0.0");
    EXPECT_EQ(names[127], "1.7.7");
    EXPECT_EQ(names[128], (root_ / "sg0").string());
    EXPECT_EQ(names[129], (root_ / "sg2").string());
    EXPECT_EQ(names[130], (root_ / "sg10").string());
}

TEST(ScsiDeviceTimeouts, InvalidTimeoutsFallBackToTheLongDefault) {
    SptxDevice sptx;
    // One nanosecond rounds up to a whole second, 6. A full second of nanoseconds is invalid and
    // gives the 100800-second default.
    sptx.setTimeout(5, 1);
    EXPECT_EQ(sptx.timeoutSeconds(), 6);
    sptx.setTimeout(5, 1000000000);
    EXPECT_EQ(sptx.timeoutSeconds(), 100800);
    AspiDevice aspi;
    // The ASPI module refuses a zero timeout. It rounds 2 s and 1 ns up to 2001 ms, and a
    // 3000000-second request reads back as 100800000 ms.
    EXPECT_EQ(aspi.setTimeout(0, 0), -1);
    EXPECT_EQ(aspi.setTimeout(2, 1), 0);
    EXPECT_EQ(aspi.timeoutMs(), 2001);
    EXPECT_EQ(aspi.setTimeout(3000000, 0), 0);
    EXPECT_EQ(aspi.timeoutMs(), 100800000);
}

}  // namespace
