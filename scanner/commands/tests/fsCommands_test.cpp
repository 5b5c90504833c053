/*
 * Checks the scanner command routines against an emulated scanner, on both the scsicmd route and
 * the direct route. Each routine must send exactly one command whose CDB, direction, length and
 * data-out bytes match a table. Further tests check that replies are decoded into host order, that
 * a failure leaves the caller's outputs and the scan-mode block untouched, and that a short
 * transfer counts as a failure. The fixture's startNamed or startDirect picks the route and must
 * run before any routine. scanner_ records every command and can override replies or inject faults
 * by opcode.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "scanner/commands/tests/support/Fs4000Fixture.h"
#include "scanner/commands/fsCommands.h"

namespace {

using scsi::ScsiDirection;

// Builds the block in host order, as a caller would: the shutter values are copied with memcpy, so
// their bytes follow the host, and Define Scan Mode must send them big-endian (0x1234 goes out as
// "12 34", 300 as "01 2c").
std::vector<uint8_t> scanModeBlock() {
    std::vector<uint8_t> block(kFsScanModeLength, 0);
    block[4] = block[5] = 0x20;
    block[kFsScanModeSpeed] = 2;
    block[kFsScanModeGain] = 0x11;
    block[kFsScanModeOffset] = 1;
    block[kFsScanModeOffset + 1] = 5;
    const uint16_t shutters[3] = {0x1234, 300, 0xABCD};
    std::memcpy(block.data() + kFsScanModeShutter, shutters, sizeof shutters);
    block[kFsScanModeMode] = 0;
    return block;
}

// One expected command. call runs the routine, cdb and dataOut are hex text compared through
// hexBytes, and dataOut stays null where the sent data is not checked.
struct Golden {
    const char* name;
    std::function<int()> call;
    const char* cdb;
    ScsiDirection direction;
    size_t length;
    const char* dataOut;  // the bytes sent, for data-out commands
};

// One realistic sequence: every routine once, each command checked as the scanner saw it.
std::vector<Golden> goldenRows() {
    // The 72-byte window for 4000 dpi, with width 400 as "00 00 01 90" and length 100 as "00 00 00
    // 64".
    static const std::string window =
        "00 00 00 00 00 00 00 40 "                          // header
        "00 00 0f a0 0f a0 00 00 00 00 00 00 00 00 "        // id, flags, x/y dpi, x
        "00 00 01 90 00 00 00 64 00 00 00 05 0e 00 00 03 "  // y, width, length, ..., padding
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 "
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    // Worked encodings in the rows below: Move Position 1564 becomes "06 1c"; Execute AF/AE 103,
    // 500 and 3500 become "67", "01 f4" and "0d ac"; Read 65536 puts "01 00 00" in the length
    // bytes; the film status forms ask for 1ch (28) or 19h (25) bytes.
    return {
        {"Test Unit Ready", [] { return fsTestUnitReady(); }, "00 00 00 00 00 00",
         ScsiDirection::None, 0, nullptr},
        {"Inquiry", [] { return fsInquiry(nullptr); }, "12 00 00 00 24 00", ScsiDirection::In, 36,
         nullptr},
        {"Extended Inquiry", [] { return fsExtendedInquiry(nullptr); }, "12 01 f0 00 82 00",
         ScsiDirection::In, 130, nullptr},
        {"Reserve Unit", [] { return fsReserveUnit(); }, "16 00 00 00 00 00", ScsiDirection::None,
         0, nullptr},
        {"Mode Select", [] { return fsModeSelect(); }, "15 10 00 00 0c 00", ScsiDirection::Out, 12,
         "00 00 00 00 03 06 00 00 0f a0 00 00"},
        {"Set Lamp", [] { return fsSetLamp(1, 0); }, "e7 00 01 00 00 00 00 00 00 00",
         ScsiDirection::None, 0, nullptr},
        {"Move Position", [] { return fsMovePosition(1, 4, 1564); },
         "e6 01 04 06 1c 00 00 00 00 00", ScsiDirection::None, 0, nullptr},
        {"Set Frame", [] { return fsSetFrame(3); }, "e8 03 00 00 00 00 00 00 00 00",
         ScsiDirection::None, 0, nullptr},
        {"Set Window", [] { return fsSetWindow(4000, 4000, 0, 0, 400, 100, 14, 5); },
         "24 00 00 00 00 00 00 00 48 00", ScsiDirection::Out, 72, window.c_str()},
        {"Define Scan Mode",
         [] {
             // The block is built inside the lambda so that it lives until the routine returns.
             std::vector<uint8_t> block = scanModeBlock();
             return fsDefineScanMode(block.data());
         },
         "d6 10 00 00 26 00", ScsiDirection::Out, 38,
         "00 00 00 00 20 20 00 00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 11 00 00 01 05 "
         "00 00 00 00 12 34 01 2c ab cd 00"},
        {"Execute AF/AE", [] { return fsExecuteAfAe(2, 0, 0, 103, 500, 3500); },
         "e0 00 00 00 00 00 00 00 08 00", ScsiDirection::Out, 8, "02 00 00 67 01 f4 0d ac"},
        {"Control LED", [] { return fsControlLed(2); }, "f3 00 00 00 00 00 00 00 04 00",
         ScsiDirection::Out, 4, "02 00 00 00"},
        {"Scan", [] { return fsScan(); }, "1b 00 00 00 01 00", ScsiDirection::Out, 1, "00"},
        {"Get Data Status", [] { return fsGetDataStatus(nullptr, nullptr); },
         "34 00 00 00 00 00 00 00 1c 00", ScsiDirection::In, 28, nullptr},
        {"Read",
         [] {
             std::vector<uint8_t> buffer(65536);
             return fsRead(65536, buffer.data());
         },
         "28 10 00 00 00 00 01 00 00 00", ScsiDirection::In, 65536, nullptr},
        {"Get Film Status (long)",
         [] { return fsGetFilmStatus(0, nullptr, nullptr, nullptr, nullptr); },
         "e1 00 00 00 00 00 00 00 1c 00", ScsiDirection::In, 28, nullptr},
        {"Get Film Status (short)",
         [] { return fsGetFilmStatus(1, nullptr, nullptr, nullptr, nullptr); },
         "e1 00 00 00 00 00 00 00 19 00", ScsiDirection::In, 25, nullptr},
        {"Get Lamp", [] { return fsGetLamp(nullptr, nullptr, nullptr, nullptr); },
         "ea 00 00 00 00 00 00 00 0a 00", ScsiDirection::In, 10, nullptr},
        {"Cancel", [] { return fsCancel(); }, "e4 00 00 00 00 00 00 00 00 00", ScsiDirection::None,
         0, nullptr},
        {"Eject", [] { return fsEject(); }, "e6 01 01 00 7b 00 00 00 00 00", ScsiDirection::None, 0,
         nullptr},
    };
}

class CommandSet : public Fs4000Fixture {
  protected:
    void runGoldenRows() {
        for (const Golden& row : goldenRows()) {
            SCOPED_TRACE(row.name);
            // The recording is cleared for each row, so the single recorded command is this
            // routine's own.
            scanner_->clearCommands();
            EXPECT_EQ(row.call(), 0);
            auto commands = scanner_->commands();
            // An ASSERT failure returns from runGoldenRows, so once a routine sends anything other
            // than one command, the later rows go unchecked.
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].cdb, hexBytes(row.cdb));
            EXPECT_EQ(commands[0].direction, row.direction);
            EXPECT_EQ(commands[0].length, row.length);
            if (row.dataOut) {
                EXPECT_EQ(commands[0].dataOut, hexBytes(row.dataOut));
            }
        }
    }
};

TEST_F(CommandSet, EveryRoutineSendsItsBlocksOverTheScsicmdRoute) {
    startNamed();
    runGoldenRows();
}

TEST_F(CommandSet, EveryRoutineSendsItsBlocksOverTheDirectRoute) {
    startDirect();
    runGoldenRows();
}

// Both routes run in turn, and each must hand back the same decoded values.
TEST_F(CommandSet, RepliesAreDecodedToHostOrder) {
    for (bool named : {true, false}) {
        SCOPED_TRACE(named ? "scsicmd route" : "direct route");
        named ? startNamed() : startDirect();
        uint8_t inquiry[kFsInquiryLength];
        ASSERT_EQ(fsInquiry(inquiry), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry) + 8, 28),
                  "CANON   IX-40015G       1.07");

        std::array<uint8_t, kFsExtendedInquiryLength> page;
        ASSERT_EQ(fsExtendedInquiry(page.data()), 0);
        uint16_t maxYResolution;
        uint32_t maxYRange;
        // memcpy reads bytes 12 and 24 in host order; getting 4000 and 5904 shows the routine
        // turned those big-endian fields around, while byte 38 keeps its wire value.
        std::memcpy(&maxYResolution, &page[12], 2);
        std::memcpy(&maxYRange, &page[24], 4);
        EXPECT_EQ(maxYResolution, 4000);
        EXPECT_EQ(maxYRange, 5904u);
        EXPECT_EQ(page[38], 0x40);  // the vendor block is passed through as it came

        scsi::DataStatusReply status;
        // If only the low two bytes were kept, 0x0001E240 would read as 0xE240 = 57920.
        status.bytesPerLine = 0x0001E240;  // 123456: all four bytes matter
        status.lines = 70000;
        scanner_->overrideDataStatus(status);
        int lines = 0, bytesPerLine = 0;
        ASSERT_EQ(fsGetDataStatus(&lines, &bytesPerLine), 0);
        EXPECT_EQ(lines, 70000);
        EXPECT_EQ(bytesPerLine, 123456);

        // The move to 1564 and the focus value 103 set the emulated state that both film status
        // forms must then report.
        ASSERT_EQ(fsMovePosition(1, 4, 1564), 0);
        ASSERT_EQ(fsExecuteAfAe(2, 0, 0, 103, 0, 0), 0);
        for (int shortForm : {0, 1}) {
            int holder = -1, frames = -1, position = -1, focus = -1;
            ASSERT_EQ(fsGetFilmStatus(shortForm, &holder, &frames, &position, &focus), 0);
            EXPECT_EQ(holder, 2);
            EXPECT_EQ(frames, 6);
            EXPECT_EQ(position, 1564);
            EXPECT_EQ(focus, 103);
        }

        now_ = 1000;
        ASSERT_EQ(fsSetLamp(0, 1), 0);
        // 70000 seconds exceeds 65535; a 16-bit count would read 4464.
        now_ = 1000 + 70000;  // past 16 bits
        int visibleOn = -1, visibleSeconds = -1, infraredOn = -1, infraredSeconds = -1;
        ASSERT_EQ(fsGetLamp(&visibleOn, &visibleSeconds, &infraredOn, &infraredSeconds), 0);
        EXPECT_EQ(visibleOn, 0);
        EXPECT_EQ(visibleSeconds, 0);
        EXPECT_EQ(infraredOn, 1);
        EXPECT_EQ(infraredSeconds, 70000);
        // Overrides are dropped so the other route starts from the emulator's own replies.
        scanner_->clearOverrides();
    }
}

TEST_F(CommandSet, FailureLeavesOutputsAndTheScanModeBlockAlone) {
    startDirect();
    scsi::InjectedFault fault;
    fault.sense = {scsi::kSenseNotReady, 0x04, 0x00};
    // These are the opcodes of Get Lamp, Get Film Status, Get Data Status, Inquiry and Define Scan
    // Mode, the routines called below.
    for (uint8_t opcode : {0xEA, 0xE1, 0x34, 0x12, 0xD6})
        scanner_->injectFault(opcode, fault);

    // -7 is a sentinel; any write by a failing routine would change it.
    int a = -7, b = -7, c = -7, d = -7;
    EXPECT_EQ(fsGetLamp(&a, &b, &c, &d), 1);
    EXPECT_EQ(fsGetFilmStatus(0, &a, &b, &c, &d), 1);
    EXPECT_EQ(fsGetDataStatus(&a, &b), 1);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>(4, -7));
    std::array<uint8_t, kFsInquiryLength> inquiry;
    inquiry.fill(0xEE);
    EXPECT_EQ(fsInquiry(inquiry.data()), 1);
    // Byte 8 still holding the 0xEE fill shows that no reply bytes were copied.
    EXPECT_EQ(inquiry[8], 0xEE);

    // The scan-mode block comes back as it went in, on failure and on success.
    const std::vector<uint8_t> original = scanModeBlock();
    std::vector<uint8_t> block = original;
    EXPECT_EQ(fsDefineScanMode(block.data()), 1);
    EXPECT_EQ(block, original);
    scanner_->clearFaults();
    EXPECT_EQ(fsDefineScanMode(block.data()), 0);
    EXPECT_EQ(block, original);
    // The scanner stores shutter 0x1234 starting with 0x12, while the caller's block keeps its
    // host order.
    EXPECT_EQ(scanner_->state().scanMode[kFsScanModeShutter], 0x12);  // big-endian on the wire
}

TEST_F(CommandSet, ShortTransferIsAFailure) {
    startNamed();
    scsi::InjectedFault fault;
    fault.kind = scsi::FaultKind::ShortTransfer;
    // Only 20 of the 28 requested bytes arrive; the routine must report a failure and leave holder
    // unset.
    fault.transferBytes = 20;
    scanner_->injectFault(0xE1, fault);
    int holder = -7;
    EXPECT_NE(fsGetFilmStatus(0, &holder, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(holder, -7);
}

}  // namespace
