/*
 * Checks the exact text that each scanner command writes to the command log, using an emulated
 * scanner reached by the direct route. A table of cases pairs a name, a setup step run before
 * logging restarts, the command call and the full expected log text. The table-driven test
 * replaces the scanner and the log for each case, so no case sees another's commands or lines.
 * Small helpers build pieces of the expected text, and the scan-mode block and page F0h bytes fed
 * to the emulator. Further tests check that a disabled or muted log writes and builds nothing, and
 * that composition and padding codes map to names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "scanner/commands/tests/support/Fs4000Fixture.h"
#include "platform/scsi/emulator/ScannerCommands.h"
#include "scanner/commands/fsCommands.h"
#include "scanner/fsLog.h"
#include "scanner/commands/fsTrace.h"

namespace {

// Matches the fsResultLine layout for results 0 to 9 only: two-space indent and three newlines.
// Every case here expects 0 or 1, so the other layouts are not needed.
std::string result(const char* name, int r) {
    return "  \"" + std::string(name) + "\" returned " + std::to_string(r) + "\n\n\n";
}

// Each byte becomes two lowercase hex digits and a space, so {0x5a, 0x03} gives "5a 03 ". piece
// holds those three characters plus the terminator.
std::string hexRun(const uint8_t* bytes, size_t count) {
    std::string text;
    char piece[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(piece, sizeof piece, "%02x ", bytes[i]);
        text += piece;
    }
    return text;
}

// The same layout as hexRun for zero bytes; zeros(2) is "00 00 ".
std::string zeros(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "00 ";
    return text;
}

// Fills from the last byte backwards, shifting v right by 8 each step, so the result is
// big-endian: putBe(p, 2000, 2) stores 0x07 0xD0.
void putBe(uint8_t* p, uint32_t v, int size) {
    for (int i = size - 1; i >= 0; --i, v >>= 8)
        p[i] = static_cast<uint8_t>(v);
}

// Page F0h with every traced field off its usual value.
std::array<uint8_t, 130> oddPageF0() {
    // Starts from the normal page so untouched bytes keep their usual values. The usual page
    // traces only unknown1 and unknown2 (kUsualF0), so each field changed here brings its own line
    // into the expected text.
    std::array<uint8_t, 130> page = scsi::normalPageF0();
    page[4] = 0x5A;
    putBe(&page[5], 2000, 2);  // default x resolution
    page[9] = 0x12;
    putBe(&page[12], 3000, 2);  // maximum y resolution
    putBe(&page[14], 30, 2);    // minimum x resolution
    putBe(&page[18], 258, 2);   // unknown2
    // 6000 is 0x1770 in the expected range line. max_x_range keeps its usual 4000 but is printed
    // beside it.
    putBe(&page[24], 6000, 4);  // maximum y range
    // The trace dumps the 92 bytes from offset 38 to the page's end (38 + 92 = 130), so changing
    // this byte makes that dump differ from the usual page.
    page[38] = 0x41;
    return page;
}

// The usual block has speed 2, gain 0x11 and three shutter words. The odd block also sets speed 3,
// byte 0, byte 17 and the mode byte, and each of these adds an UNEXPECTED or extra line to the
// trace.
std::vector<uint8_t> scanMode(bool odd) {
    std::vector<uint8_t> block(kFsScanModeLength, 0);
    // Bytes 4 and 5 are 0x20 in both forms; they show inside the UNEXPECTED unknown1 dump ("01 00
    // 00 00 20 20 ...") once byte 0 differs.
    block[4] = block[5] = 0x20;
    block[kFsScanModeSpeed] = odd ? 3 : 2;
    block[kFsScanModeGain] = 0x11;
    // memcpy stores the words in host byte order. kShutters expects each word back as hex and
    // decimal: 0x1234 as 1234h 4660, 300 as 12ch 300.
    const uint16_t shutters[3] = {0x1234, 300, 0xABCD};
    std::memcpy(block.data() + kFsScanModeShutter, shutters, sizeof shutters);
    if (odd) {
        block[0] = 1;
        // Byte 17 is the second of the six bytes that the trace prints as unknown2 ("00 04 00 00
        // 00 00").
        block[17] = 4;
        // A mode of 1 adds the "unknown6: 1h 1" line after the shutters.
        block[kFsScanModeMode] = 1;
    }
    return block;
}

// Builds a fault whose sense key, ASC and ASCQ the trace turns into words. (2, 4, 1), for example,
// appears as NOT READY - LOGICAL UNIT IS IN PROCESS OF BECOMING READY.
scsi::InjectedFault checkCondition(uint8_t key, uint8_t asc, uint8_t ascq = 0) {
    scsi::InjectedFault fault;
    fault.sense = {key, asc, ascq};
    return fault;
}

// prepare receives the scanner and the test clock by reference. It runs on the fresh scanner
// before the log is reopened, so its own commands and lines are not compared. The return value of
// call is ignored; the log's result line carries it instead.
struct TraceCase {
    const char* name;
    std::function<void(scsi::EmulatedScanner&, int64_t&)> prepare;  // before the log starts
    std::function<int()> call;
    std::string expected;
};

// The expected trace of an unaltered page F0h: only unknown1 and unknown2.
const std::string kUsualF0 = "INQUIRY (extended)\n\tunknown1: 00\n\tunknown2: 0\n";
// Gain byte 0x11 shows as 11h 17 in the first column; the other two columns stay 0.
const std::string kGains = "\tunknown3:   11h   17\t   0h    0\t   0h    0\n";
const std::string kShutters = "\tunknown5: 1234h 4660\t 12ch  300\tabcdh 43981\n";

std::vector<TraceCase> traceCases() {
    // none leaves the freshly switched-on scanner as it is.
    auto none = [](scsi::EmulatedScanner&, int64_t&) {};
    // A READ needs a window and a started scan. Without them the emulator answers COMMAND SEQUENCE
    // ERROR, as the "read without a scan" case expects.
    auto windowAndScan = [](scsi::EmulatedScanner&, int64_t&) {
        fsSetWindow(4000, 4000, 0, 0, 400, 100, 14, 5);
        fsScan();
    };
    // Built once and captured by value, so the emulator's page and the expected hex run hold the
    // same bytes.
    const auto odd = oddPageF0();
    return {
        {"test unit ready", none, fsTestUnitReady,
         "TEST UNIT READY \nstat ready = 0\n" + result("Test Unit Ready", 0)},
        {"test unit ready, not ready",
         [](scsi::EmulatedScanner& s, int64_t&) { s.injectFault(0x00, checkCondition(2, 4, 1)); },
         fsTestUnitReady,
         "TEST UNIT READY \nSENSE: NOT READY - LOGICAL UNIT IS IN PROCESS OF BECOMING READY\n"
         "stat ready = 1\n" +
             result("Test Unit Ready", 1)},
        {"inquiry", none, [] { return fsInquiry(nullptr); },
         "INQUIRY \n\tCANON    IX-40015G        1.07\n" + result("Inquiry", 0)},
        {"inquiry, refused",
         [](scsi::EmulatedScanner& s, int64_t&) { s.injectFault(0x12, checkCondition(5, 0x24)); },
         [] { return fsInquiry(nullptr); },
         "INQUIRY \nSENSE: ILLEGAL REQUEST - INVALID FIELD IN CDB\n\t\n" + result("Inquiry", 1)},
        {"page F0h, usual values", none, [] { return fsExtendedInquiry(nullptr); },
         kUsualF0 + result("Extended Inquiry", 0)},
        {"page F0h, unusual values",
         [odd](scsi::EmulatedScanner& s, int64_t&) { s.overridePageF0(odd); },
         [] { return fsExtendedInquiry(nullptr); },
         "INQUIRY (extended)\n\tunknown1: 5a\n\tdefault_x_resolution = 2000\n"
         "\tresolution_range_quantifier = 12\n\tmax_y_resolution = 3000\n"
         "\tmin_x_resolution = 30\n\tunknown2: 258\n"
         "\tmax_x_range = 4000 (0xfa0), max_y_range = 6000 (0x1770)\n\t" +
             hexRun(&odd[38], 92) + "\n" + result("Extended Inquiry", 0)},
        {"mode select", none, fsModeSelect, "MODE SELECT \n" + result("Mode Select", 0)},
        {"reserve unit", none, fsReserveUnit, "RESERVE UNIT \n" + result("Reserve Unit", 0)},
        {"cancel", none, fsCancel, "CANCEL \n" + result("Cancel", 0)},
        {"set window, colour", none, [] { return fsSetWindow(4000, 2000, 8, 16, 400, 100, 14, 5); },
         "SET WINDOW \n\tx_res 4000, y_res 2000\n\tscan window = (8, 16, 400, 100)\n"
         "\timage_composition = Multi-level RGB colour\n"
         "\tbpp = 14 and padding = Truncate to byte boundary\n" +
             result("Set Window", 0)},
        {"set window, grey", none, [] { return fsSetWindow(500, 500, 0, 0, 4000, 5904, 8, 2); },
         "SET WINDOW \n\tx_res 500, y_res 500\n\tscan window = (0, 0, 4000, 5904)\n"
         "\timage_composition = Multi-level black & white (gray scale)\n"
         "\tbpp = 8 and padding = Truncate to byte boundary\n" +
             result("Set Window", 0)},
        {"scan",
         [](scsi::EmulatedScanner&, int64_t&) { fsSetWindow(4000, 4000, 0, 0, 400, 100, 14, 5); },
         fsScan, "SCAN \n" + result("Scan", 0)},
        {"read 65536 bytes", windowAndScan,
         [] {
             // 65536 is 0x010000, which does not fit in the low 16 bits: the trace shows
             // data_length_msb 01 and data_length 0.
             std::vector<uint8_t> buffer(65536);
             return fsRead(65536, buffer.data());
         },
         "READ flags: 10 data_length_msb: 01 data_length: 0 \n" + result("Read", 0)},
        {"read without a scan", none,
         [] {
             // 1000 fits in the low part, so no data_length_msb field appears.
             std::vector<uint8_t> buffer(1000);
             return fsRead(1000, buffer.data());
         },
         "READ flags: 10 data_length: 1000 \nSENSE: ILLEGAL REQUEST - COMMAND SEQUENCE ERROR\n" +
             result("Read", 1)},
        {"data status, no window", none, [] { return fsGetDataStatus(nullptr, nullptr); },
         "GET DATA STATUS \n\ttotal_bytes_to_read: 0, bytes_per_scanline: 0, num_scanlines: 0\n" +
             result("Get Data Status", 0)},
        {"data status, unusual",
         [](scsi::EmulatedScanner& s, int64_t&) {
             // Each field set off its normal value adds a line: unknown1[3]=07, the mismatch
             // between 1000 and 999, and unknown2[1]=09.
             scsi::DataStatusReply reply;
             reply.unknown1[3] = 7;
             reply.totalBytes = 1000;
             reply.bytesPerLine = 10;
             reply.lines = 100;
             reply.totalBytes2 = 999;
             reply.unknown2[1] = 9;
             s.overrideDataStatus(reply);
         },
         [] { return fsGetDataStatus(nullptr, nullptr); },
         "GET DATA STATUS \n\tunknown1[3]=07\n"
         "\ttotal_bytes_to_read: 1000, bytes_per_scanline: 10, num_scanlines: 100\n"
         "\tUNEXPECTED mismatch between total_bytes_to_read and total_bytes_to_read2 "
         "(which=999)\n\tunknown2[1]=09\n" +
             result("Get Data Status", 0)},
        {"define scan mode, usual", none, [] { return fsDefineScanMode(scanMode(false).data()); },
         "DEFINE SCAN MODE \n" + kGains + kShutters + result("Define Scan Mode", 0)},
        {"define scan mode, unusual", none, [] { return fsDefineScanMode(scanMode(true).data()); },
         "DEFINE SCAN MODE \n\tUNEXPECTED unknown1: 01 00 00 00 20 20 00 00 00 00 00 00 00 00 00 "
         "\n  scanning_speed: 3\n\tUNEXPECTED unknown2: 00 04 00 00 00 00 \n" +
             kGains + kShutters + "\tunknown6:    1h    1\n" + result("Define Scan Mode", 0)},
        {"execute af/ae", none, [] { return fsExecuteAfAe(1, 0, 0, 0, 500, 3500); },
         "EXECUTE AF/AE data: unknown1: 1 0 0 focus_pos: 0 unknown2 500 unknown3 3500 \n" +
             result("Execute AF/AE", 0)},
        {"film status, long",
         [](scsi::EmulatedScanner&, int64_t&) {
             // Sets a film position of 1564 (0x061c) and a focus of 103 (0x67), so the long status
             // reply carries non-zero values for both.
             fsMovePosition(1, 4, 1564);
             fsExecuteAfAe(2, 0, 0, 103, 0, 0);
         },
         [] { return fsGetFilmStatus(0, nullptr, nullptr, nullptr, nullptr); },
         "GET FILM STATUS (long) \n\tfilm_holder: pos w/ 6 frames\n"
         "\tfilm position: 0x061c (1564)\n\t00 00 00 \n\tfocus position: 0x67 (103)\n"
         "\tunknown2: 0 unknown3: 0\n\t" +
             zeros(16) + "\n" + result("Get Film Status", 0)},
        {"film status, short, negative holder",
         [](scsi::EmulatedScanner& s, int64_t&) { s.setHolder(scsi::HolderType::Negative, 4); },
         [] { return fsGetFilmStatus(1, nullptr, nullptr, nullptr, nullptr); },
         "GET FILM STATUS (short) \n\tfilm_holder: neg w/ 4 frames\n"
         "\tfilm position: 0x0000 (0)\n\t00 00 00 \n\tfocus position: 0x00 (0)\n"
         "\tunknown2: 0 unknown3: 0\n\t" +
             zeros(13) + "\n" + result("Get Film Status", 0)},
        {"film status, no holder",
         [](scsi::EmulatedScanner& s, int64_t&) { s.setHolder(scsi::HolderType::None, 0); },
         [] { return fsGetFilmStatus(1, nullptr, nullptr, nullptr, nullptr); },
         "GET FILM STATUS (short) \n\tfilm_holder: none/empty APS w/ 0 frames\n"
         "\tfilm position: 0x0000 (0)\n\t00 00 00 \n\tfocus position: 0x00 (0)\n"
         "\tunknown2: 0 unknown3: 0\n\t" +
             zeros(13) + "\n" + result("Get Film Status", 0)},
        {"move position", none, [] { return fsMovePosition(1, 4, 292); },
         "MOVE POSITION 01 04 pos: 292\n" + result("Move Position", 0)},
        {"eject", none, fsEject, "MOVE POSITION 01 01 pos: 123\n" + result("Move Position", 0)},
        {"set frame", none, [] { return fsSetFrame(3); },
         "SET FRAME unknown1 = 3\n" + result("Set Frame", 0)},
        {"visible lamp on", none, [] { return fsSetLamp(1, 0); },
         "SET LAMP visible lamp on\n" + result("Set Lamp", 0)},
        {"infrared lamp on", none, [] { return fsSetLamp(0, 1); },
         "SET LAMP infrared lamp on\n" + result("Set Lamp", 0)},
        {"lamps off", none, [] { return fsSetLamp(0, 0); },
         "SET LAMP lamps off\n" + result("Set Lamp", 0)},
        {"get lamp, off", none, [] { return fsGetLamp(nullptr, nullptr, nullptr, nullptr); },
         "GET LAMP lamps off\n" + result("Get Lamp", 0)},
        {"get lamp, visible on",
         [](scsi::EmulatedScanner&, int64_t& now) {
             // The emulator's clock returns now_, so the lamp goes on at 5000 and is read at 5042,
             // which gives the expected 42 seconds.
             now = 5000;
             fsSetLamp(1, 0);
             now = 5042;
         },
         [] { return fsGetLamp(nullptr, nullptr, nullptr, nullptr); },
         "GET LAMP visible lamp has been on for 42 seconds \n" + result("Get Lamp", 0)},
        {"get lamp, infrared on",
         [](scsi::EmulatedScanner&, int64_t& now) {
             // On at 5000 and read at 5007: 7 seconds.
             now = 5000;
             fsSetLamp(0, 1);
             now = 5007;
         },
         [] { return fsGetLamp(nullptr, nullptr, nullptr, nullptr); },
         "GET LAMP infrared lamp has been on for 7 seconds \n" + result("Get Lamp", 0)},
        {"get lamp, refused",
         [](scsi::EmulatedScanner& s, int64_t&) { s.injectFault(0xEA, checkCondition(6, 0x29)); },
         [] { return fsGetLamp(nullptr, nullptr, nullptr, nullptr); },
         "GET LAMP SENSE: UNIT ATTENTION - POWER ON, RESET, OR BUS DEVICE RESET OCCURRED\n" +
             result("Get Lamp", 1)},
        {"control led", none, [] { return fsControlLed(2); },
         "CONTROL LED blink rate 2\n" + result("Control LED", 0)},
    };
}

class Traces : public Fs4000Fixture {};

// SCOPED_TRACE puts the case name on any failure, so a mismatch points to its row in the table.
TEST_F(Traces, EachCommandAndReplyVariantWritesItsLines) {
    startDirect();
    for (const TraceCase& c : traceCases()) {
        SCOPED_TRACE(c.name);
        // Replaces the emulator so that state set by an earlier case, such as an injected fault, a
        // holder or a lit lamp, does not carry over.
        freshScanner();
        c.prepare(*scanner_, now_);
        // Comes after prepare so that setup commands such as fsSetWindow are cleared and leave no
        // lines in the compared log.
        freshRecord();
        c.call();
        EXPECT_EQ(log(), c.expected);
    }
}

TEST_F(Traces, NothingIsWrittenWhileLoggingIsDisabled) {
    startDirect();
    // startDirect has already opened a log, so disabling it afterwards shows that commands drop
    // their lines rather than merely having no file.
    logDisable();
    EXPECT_EQ(fsTestUnitReady(), 0);
    EXPECT_EQ(fsGetFilmStatus(0, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(log(), "");
}

TEST_F(Traces, NoTraceIsBuiltWhileLoggingIsDisabledOrMuted) {
    {
        FsTrace on;
        // add formats printf-style and bytes appends a hex run, so "x %d" with 1 then "ab" gives
        // "x 1" plus "61 62 ".
        on.add("x %d", 1).bytes(reinterpret_cast<const uint8_t*>("ab"), 2);
        EXPECT_TRUE(on.active());
        EXPECT_EQ(on.text(), "x 161 62 ");
    }
    {
        // The mute makes logWanted false on this thread only while it lives, so a trace begun
        // inside its scope stays inactive and empty.
        LogMute mute;
        FsTrace muted;
        muted.add("x %d", 1);
        EXPECT_FALSE(muted.active());
        EXPECT_EQ(muted.text(), "");
    }
    logDisable();
    FsTrace off;
    const uint8_t cdb[6] = {1, 2, 3, 4, 5, 6}, expected[6] = {};
    // cdb differs from expected, which would add UNEXPECTED text if the trace were active.
    off.command("SCAN ", cdb, expected, 6, "- UNEXPECTED VALUES: ").add("\n");
    EXPECT_FALSE(off.active());
    EXPECT_EQ(off.text(), "");
    EXPECT_FALSE(logWanted());
}

TEST(TraceNames, CompositionAndPaddingNames) {
    EXPECT_STREQ(fsCompositionName(1), "Dithered/halftone black & white");
    EXPECT_STREQ(fsCompositionName(3), "Bi-level RGB colour");
    EXPECT_STREQ(fsPaddingName(1), "Pad with 0\x92s to byte boundary");
    EXPECT_STREQ(fsPaddingName(2), "Pad with 1\x92s to byte boundary");
    // Codes outside the tables name no array element past their ends.
    EXPECT_STREQ(fsCompositionName(9), "unknown");
    EXPECT_STREQ(fsPaddingName(7), "unknown");
}

}  // namespace
