/*
 * Tests the command executor and its reporting: sense lines in the log, each failure while loading
 * the ASPI manager, the direct route to an emulated target at adapter 3, id 4, lun 0, the scsicmd
 * route through an opened context, and the bus listing. Each case reads what fsExecute and its
 * neighbours wrote, through TempLog or log().
 */
#include <gtest/gtest.h>

#include "scanner/commands/tests/support/CommandTestFixture.h"

namespace {

const uint8_t kInquiry[6] = {0x12, 0, 0, 0, 0x24, 0};
const uint8_t kTestUnitReady[6] = {0, 0, 0, 0, 0, 0};

// Counts overlapping matches too, because each search restarts one character past the last hit.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(CommandTestFixture, SenseLineNamesKeyAndText) {
    struct Case {
        int key, asc, ascq;
        const char* line;
    } cases[] = {
        {5, 0x3B, 0x0D, "SENSE: ILLEGAL REQUEST, ASC 3b, ASCQ 0d\n"},
        {4, 0x40, 0x00, "SENSE: HARDWARE ERROR - DIAGNOSTIC FAILURE ON COMPONENT NN (80H-FFH)\n"},
        {2, 0x04, 0x01, "SENSE: NOT READY - LOGICAL UNIT IS IN PROCESS OF BECOMING READY\n"},
        {0, 0x00, 0x00, "SENSE: NO SENSE - NO ADDITIONAL SENSE INFORMATION\n"},
        {15, 0x61, 0x02, "SENSE: RESERVED - OUT OF FOCUS\n"},
    };
    for (const Case& c : cases) {
        // A fresh TempLog for each case, so the expected line must be the whole log.
        TempLog fresh;
        fsReportSense(c.key, c.asc, c.ascq);
        EXPECT_EQ(fresh.text(), c.line);
    }
}

TEST_F(CommandTestFixture, LoadingTheManagerReportsEachFailure) {
    struct Case {
        scsi::AspiLoadFault fault;
        int status;
        bool eventFails;
        const char* message;
    } cases[] = {
        {scsi::AspiLoadFault::LibraryMissing, -1, false,
         "ERROR: LoadLibrary: WNASPI32.DLL not found.\n"},
        {scsi::AspiLoadFault::SupportInfoMissing, -1, false,
         "ERROR: GetProcAddress: GetASPI32SupportInfo not found.\n"},
        {scsi::AspiLoadFault::SendCommandMissing, -1, false,
         "ERROR: GetProcAddress: SendASPI32Command not found.\n"},
        {scsi::AspiLoadFault::None, 0xE1, false, "ERROR: Old ASPI manager.\n"},
        {scsi::AspiLoadFault::None, 0xE2, false,
         "ERROR: ASPI for Windows does not support real mode.\n"},
        {scsi::AspiLoadFault::None, 0xE3, false, "ERROR: Could not find the ASPI manager.\n"},
        {scsi::AspiLoadFault::None, 0x00, false, "ERROR: Error initializing ASPI.\n"},
        {scsi::AspiLoadFault::None, -1, true, "ERROR: Could not create the event object.\n"},
    };
    // Each case configures one loading failure; fsLoadAspi must return -1 and write exactly the
    // listed line and nothing else.
    for (const Case& c : cases) {
        scsi::AspiConfig config;
        config.sysRoot = config.devRoot = root_;
        config.loadFault = c.fault;
        config.supportStatus = c.status;
        config.eventCreationFails = c.eventFails;
        scsi::aspiConfigure(config);
        TempLog fresh;
        EXPECT_EQ(fsLoadAspi(), -1) << c.message;
        EXPECT_EQ(fresh.text(), c.message);
        // Without a loaded manager the direct route sends nothing.
        EXPECT_EQ(fsExecute(kTestUnitReady, 6, kFsDirNone, nullptr, 0), 1);
    }
}

TEST_F(CommandTestFixture, DirectRouteReachesAddressThreeFourZero) {
    auto scanner = atAspi(3, 4, 0);
    ASSERT_EQ(fsLoadAspi(), 0);
    uint8_t reply[36] = {};
    EXPECT_EQ(fsExecute(kInquiry, 6, kFsDirIn, reply, 36), 0);
    // Bytes 16 onward of the INQUIRY reply hold the product text.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply) + 16, 9), "IX-40015G");
    EXPECT_EQ(log(), "");  // a completed request logs nothing

    // A queued check condition with sense key 2 makes fsExecute return 1 and log one SENSE line.
    scanner->next.push_back(checkCondition(2, 0x3A, 0));
    EXPECT_EQ(fsExecute(kTestUnitReady, 6, kFsDirNone, nullptr, 0), 1);
    EXPECT_EQ(log(), "SENSE: NOT READY - MEDIUM NOT PRESENT\n");

    // Fewer bytes than asked: the stale rest of the buffer must not pass as data.
    scanner->inquiryLength = 30;
    // The target returns 30 of the 36 bytes: fsExecute returns 1 and logs a second SENSE line,
    // while the recorded request still asked for 36.
    EXPECT_EQ(fsExecute(kInquiry, 6, kFsDirIn, reply, 36), 1);
    EXPECT_EQ(count(log(), "SENSE:"), 2u);
    ASSERT_EQ(scanner->commands.size(), 3u);
    EXPECT_EQ(scanner->commands[0].length, 36u);
}

TEST_F(CommandTestFixture, ScsicmdRouteGoesThroughTheOpenContext) {
    auto scanner = emulated("fs");
    const char* argv[] = {"filmdeck", "-q"};
    ASSERT_EQ(scsicmdMain(2, argv, "emu:fs"), 0);
    fsUseScsicmd(1);
    scanner->next.push_back(checkCondition(5, 0x24, 0));
    // On this route a check condition returns -2 rather than 1, and no SENSE line is logged.
    EXPECT_EQ(fsExecute(kTestUnitReady, 6, kFsDirNone, nullptr, 0), -2);
    EXPECT_EQ(count(log(), "SENSE:"), 0u);  // the scsicmd route reports in its own lines
    EXPECT_EQ(scanner->commands.size(), 2u);
}

TEST_F(CommandTestFixture, BusListingOfOneAdapter) {
    atAspi(0, 4, 0, 6);
    // The non-printable vendor bytes 01h and FFh are expected in the listing as dots.
    atAspi(0, 5, 1, 5)->vendor = std::string("BAD\x01\xff", 5);
    ASSERT_EQ(fsLoadAspi(), 0);
    fsListDevices();
    std::string text = log();
    EXPECT_EQ(text.find("Installed ASPI manager: "), 0u);
    EXPECT_NE(text.find("Host adapter n. 0:: "), std::string::npos);
    EXPECT_NE(
        text.find("OK: 0 4 0\nSCSI id 4 lun 0 - Scanner device: CANON   IX-40015G       1.00\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("SCSI id 5 lun 1 - CD-ROM device: BAD..   IX-40015G       1.00\n"),
              std::string::npos)
        << text;
    // Each of adapters 1-6 fails its inquiry and gets its own error line.
    for (int adapter = 1; adapter <= 6; ++adapter)
        EXPECT_NE(text.find("ERROR: FS 007: Host adapter number " + std::to_string(adapter) +
                            ": inquiry failed.\n"),
                  std::string::npos);
    // Only the two targets on adapter 0 produce device lines.
    EXPECT_EQ(count(text, "SCSI id"), 2u);
}

}  // namespace
