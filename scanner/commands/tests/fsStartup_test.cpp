/*
 * Tests ScannerStartup::EnsureScanner. It takes the log path and a device name, opens and reserves
 * the scanner, and reports any failure through the callback given to the constructor. A name that
 * opens the scanner selects the scsicmd route; otherwise a scanner that identifies itself at ASPI
 * address 3:4:0 is used. A successful start-up sends two INQUIRYs, TEST UNIT READY, CANCEL and
 * RESERVE UNIT, and pending() tells whether the next call will try again. Later commands such as
 * fsEject reach the scanner only after a start-up has identified it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "scanner/commands/tests/support/Fs4000Fixture.h"
#include "scanner/commands/ScannerStartup.h"
#include "scanner/commands/fsCommands.h"
#include "scanner/fsLog.h"

namespace {

// Reduces a recording to its opcode bytes so a whole sequence compares as one vector.
std::vector<uint8_t> opcodes(const std::vector<scsi::RecordedCommand>& commands) {
    std::vector<uint8_t> result;
    for (const auto& c : commands)
        result.push_back(c.cdb[0]);
    return result;
}

class Startup : public Fs4000Fixture {
  protected:
    int ensure(const std::string& scannerId) {
        return startup_.EnsureScanner(log_->path.string(), scannerId);
    }
    // Lines in `text` in this order.
    static void expectInOrder(const std::string& text, const std::vector<std::string>& lines) {
        // Each search starts after the previous match, so the lines must appear in this order,
        // though other text may lie between them.
        size_t at = 0;
        for (const std::string& line : lines) {
            size_t found = text.find(line, at);
            ASSERT_NE(found, std::string::npos)
                << "missing after offset " << at << ": " << line << "\n"
                << text;
            at = found + line.size();
        }
    }

    std::vector<std::string> messages_;
    // Start-up messages are collected in messages_ instead of being shown.
    ScannerStartup startup_{[this](const std::string& m) { messages_.push_back(m); }};
};

TEST_F(Startup, TheScannerByNameTakesTheScsicmdRouteAndIsReserved) {
    ASSERT_EQ(ensure("emu:fs4000"), 0) << log();
    EXPECT_EQ(startup_.pending(), 0);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(fsRouteIsScsicmd(), 1);
    // Logging is off once start-up is done, so the log ends with the RESERVE UNIT result.
    EXPECT_FALSE(logEnabled());
    EXPECT_EQ(opcodes(scanner_->commands()), (std::vector<uint8_t>{0x12, 0x12, 0x00, 0xE4, 0x16}));
    EXPECT_TRUE(scanner_->state().reserved);
    const std::string text = log();
    expectInOrder(text, {"Host adapter", "\"scsicmd.main\" returned 0\n", "INQUIRY \n",
                         "\tCANON    IX-40015G        1.07\n", "  \"Inquiry\" returned 0\n\n\n",
                         "TEST UNIT READY \n", "stat ready = 0\n", "CANCEL \n", "RESERVE UNIT \n",
                         "  \"Reserve Unit\" returned 0\n\n\n"});
    EXPECT_TRUE(text.ends_with("  \"Reserve Unit\" returned 0\n\n\n"));

    // Later actions neither start the scanner again nor log anything; Eject goes out silently.
    scanner_->clearCommands();
    // The scanner is already up, so a second call sends nothing.
    EXPECT_EQ(ensure("emu:fs4000"), 0);
    EXPECT_TRUE(scanner_->commands().empty());
    EXPECT_EQ(fsEject(), 0);
    EXPECT_EQ(opcodes(scanner_->commands()), std::vector<uint8_t>{0xE6});
    EXPECT_EQ(log(), text);
}

TEST_F(Startup, AnotherIdentityUsesTheScannerAtTheFixedAddress) {
    auto other = emulated("other");
    other->vendor = "ACME";
    other->product = "DISK";
    // The scanner answers only at 3:4:0; the named device is a different one.
    scsi::registerAspiTarget({3, 4, 0}, scanner_, 6);
    ASSERT_EQ(ensure("emu:other"), 0) << log();
    EXPECT_EQ(fsRouteIsScsicmd(), 0);
    EXPECT_EQ(other->commands.size(), 1u);  // the scsicmd INQUIRY only
    // The bus listing's INQUIRY, then the identification commands.
    EXPECT_EQ(opcodes(scanner_->commands()), (std::vector<uint8_t>{0x12, 0x12, 0x00, 0xE4, 0x16}));
    EXPECT_TRUE(scanner_->state().reserved);
    EXPECT_EQ(fsEject(), 0);
    EXPECT_EQ(scanner_->commands().back().cdb, hexBytes("e6 01 01 00 7b 00 00 00 00 00"));
}

TEST_F(Startup, AnUnrelatedDeviceAtTheFixedAddressGetsNothingButAnInquiry) {
    auto other = emulated("other");
    other->vendor = "ACME";
    other->product = "DISK";
    // A disk answers at 3:4:0 instead. It gets the listing's INQUIRY and the start-up's, and
    // nothing more.
    auto disk = atAspi(3, 4, 0, 0);
    disk->vendor = "ACME";
    disk->product = "DISK";
    EXPECT_NE(ensure("emu:other"), 0);
    EXPECT_EQ(messages_, std::vector<std::string>{
                             "ERROR: Cannot init scanner.\nthe device \"emu:other\" is not the "
                             "film scanner, and no film scanner answers at ASPI address 3:4:0"});
    // pending stays 1, so the next action tries the start-up again.
    EXPECT_EQ(startup_.pending(), 1);
    ASSERT_EQ(disk->commands.size(), 2u);  // the bus listing's INQUIRY and the start-up's
    EXPECT_EQ(disk->commands[1].cdb[0], 0x12);
    EXPECT_NE(log().find("INQUIRY \n\tACME     DISK             1.00\n"), std::string::npos);
    // Neither RESERVE UNIT nor the vendor's eject reaches it.
    EXPECT_EQ(fsEject(), -1);
    EXPECT_EQ(disk->commands.size(), 2u);
}

TEST_F(Startup, AnUnknownNameFailsAndTheNextActionTriesAfresh) {
    auto disk = atAspi(3, 4, 0, 0);
    EXPECT_EQ(ensure("emu:nosuch"), -1);
    EXPECT_EQ(messages_, std::vector<std::string>{"ERROR: Cannot init scanner.\ncannot open the "
                                                  "device \"emu:nosuch\": No such device"});
    EXPECT_FALSE(logEnabled());
    std::string first = log();
    EXPECT_TRUE(first.ends_with("// scsicmd.sclOpenNext: \"emu:nosuch\" not opened\n")) << first;
    // Eject after the failed start-up sends nothing, whatever sits at 3.4.0.
    disk->commands.clear();
    EXPECT_EQ(fsEject(), -1);
    EXPECT_TRUE(disk->commands.empty());

    // A line added between attempts must vanish, because each start-up truncates the log.
    std::ofstream(log_->path, std::ios::app) << "stale line\n";
    EXPECT_EQ(ensure("emu:nosuch"), -1);
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_EQ(log(), first);  // truncated and written anew

    // Once the name resolves to the scanner, the same call succeeds.
    scsi::registerEmulatedFactory("nosuch", [s = scanner_] { return s; });
    EXPECT_EQ(ensure("emu:nosuch"), 0);
    EXPECT_EQ(startup_.pending(), 0);
    scsi::unregisterEmulatedFactory("nosuch");
}

// The message says why the start-up failed, in the words of the system or of the scanner.
TEST_F(Startup, TheStartupMessageSaysWhy) {
    // The device field is split at blanks, as a command line is: the name holds none, wherever
    // the checkout lies.
    const std::string missing = "/no-such-folder-" + std::to_string(::getpid()) + "/sg97";
    // The process id keeps the folder name unique, so the open fails with "No such file or
    // directory".
    EXPECT_NE(ensure(missing), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "ERROR: Cannot init scanner.\ncannot open the device \"" + missing +
                                "\": No such file or directory");

    scsi::InjectedFault notReady;
    notReady.sense = {0x02, 0x04, 0x00};
    // A refused RESERVE UNIT is reported with its sense text followed by a plain reading.
    scanner_->injectFault(0x16, notReady);  // RESERVE UNIT
    messages_.clear();
    EXPECT_NE(ensure("emu:fs4000"), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "ERROR: Cannot init scanner.\nthe scanner refused RESERVE UNIT: NOT READY - LOGICAL "
              "UNIT NOT READY, CAUSE NOT REPORTABLE (the scanner is not ready)");
    scanner_->clearFaults();
    messages_.clear();
    EXPECT_EQ(ensure("emu:fs4000"), 0);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(Startup, AWindowsLogPathIsRefusedBeforeTheStartUp) {
    // A drive-letter path and a relative path with backslashes are both refused before any command
    // goes out, and no file of that name is created.
    for (const char* logFile : {"C:\\filmdeck.log", "logs\\filmdeck.log"}) {
        messages_.clear();
        EXPECT_EQ(startup_.EnsureScanner(logFile, "emu:fs4000"), -1) << logFile;
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("looks like a Windows path"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(logFile));
    }
    EXPECT_TRUE(scanner_->commands().empty());
    EXPECT_EQ(startup_.pending(), 1);
    EXPECT_EQ(ensure("emu:fs4000"), 0);
}

TEST_F(Startup, ScsicmdVariableReplacesTheName) {
    ::setenv("SCSICMD", "emu:fs4000", 1);
    EXPECT_EQ(ensure("emu:nosuch"), 0) << log();
    EXPECT_EQ(fsRouteIsScsicmd(), 1);
}

TEST_F(Startup, WhicheverFindsTheScannerAndKeepsItForTheScsicmdRoute) {
    scsi::registerAspiTarget({0, 2, 0}, scanner_, 6);
    ::setenv("SCSICMD", "--whichever", 1);
    ASSERT_EQ(ensure("emu:ignored"), 0) << log();
    EXPECT_EQ(fsRouteIsScsicmd(), 1);
    EXPECT_TRUE(scanner_->state().reserved);
    EXPECT_EQ(scanner_->commands().back().cdb[0], 0x16);
}

TEST_F(Startup, AScannerJustSwitchedOnStartsDespiteItsUnitAttention) {
    // After powerOn the first TEST UNIT READY fails with unit attention (logged as -2), and
    // start-up still goes on to CANCEL and RESERVE UNIT.
    scanner_->powerOn();
    ASSERT_EQ(ensure("emu:fs4000"), 0) << log();
    EXPECT_EQ(startup_.pending(), 0);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(opcodes(scanner_->commands()), (std::vector<uint8_t>{0x12, 0x12, 0x00, 0xE4, 0x16}));
    EXPECT_EQ(scanner_->commands()[2].result.senseKey(), scsi::kSenseUnitAttention);
    EXPECT_TRUE(scanner_->state().reserved);
    expectInOrder(log(), {"  \"Test Unit Ready\" returned  -x0002 = -2 \n\n\n", "CANCEL \n",
                          "  \"Reserve Unit\" returned 0\n\n\n"});
}

TEST_F(Startup, EveryIdentificationCommandIsSentAndReserveUnitDecides) {
    struct Case {
        const char* name;
        uint8_t opcode;
        int expected;
    } cases[] = {{"inquiry", 0x12, 0},
                 {"test_unit_ready", 0x00, 0},
                 {"cancel", 0xE4, 0},
                 {"reserve_unit", 0x16, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScannerStartup startup;
        scsi::InjectedFault fault;
        fault.sense = {scsi::kSenseNotReady, 0x3A, 0};
        // The identification INQUIRY follows the scsicmd one.
        fault.onCall = c.opcode == 0x12 ? 2 : 0;
        scanner_->clearCommands();
        scanner_->clearFaults();
        scanner_->injectFault(c.opcode, fault);
        EXPECT_EQ(startup.EnsureScanner(log_->path.string(), "emu:fs4000"), c.expected) << log();
        // All five commands go out whichever one fails; only a failed RESERVE UNIT makes the
        // start-up fail, with -2.
        EXPECT_EQ(opcodes(scanner_->commands()),
                  (std::vector<uint8_t>{0x12, 0x12, 0x00, 0xE4, 0x16}));
        EXPECT_EQ(startup.pending(), c.expected == 0 ? 0 : 1);
    }
    // The last case failed at RESERVE UNIT, but the scanner was identified, so fsEject still
    // reaches it.
    scanner_->clearFaults();
    // A failed start-up identified the scanner all the same: Eject may reach it.
    EXPECT_EQ(fsEject(), 0);
}

TEST(ScannerIdentity, OnlyTheReceivedBytesCount) {
    uint8_t reply[48] = {};
    std::memcpy(reply + 8, "CANON   IX-40015G       1.07ZZZZ", 32);
    struct Case {
        size_t length;
        bool scanner;
    } cases[] = {{36, true}, {40, true}, {25, true}, {24, false}, {8, false}, {0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(fsIsScannerIdentity(reply, c.length), c.scanner) << c.length;

    // A zero at byte 20 ends the text inside the product name.
    reply[20] = 0;  // the text ends at the first zero byte
    EXPECT_FALSE(fsIsScannerIdentity(reply, 36));
    // Both names are needed; text past byte 35 never counts.
    std::memcpy(reply + 8, "CANON   SOMETHING ELSE  IX-40015G", 33);
    EXPECT_FALSE(fsIsScannerIdentity(reply, 48));
    EXPECT_FALSE(fsIsScannerIdentity(nullptr, 36));
}

}  // namespace
