// The emulated scanner at CDB level: one row per command of the command set, then the
// commands' refusals.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/scsi/tests/emulator_test_util.h"

namespace scsi::test {
namespace {

// One command, the commands that must succeed before it, and what it should move and change.
struct CommandRow {
    const char* name;
    std::vector<Command> setup;  // sent first, each must succeed
    Command command;
    // Compared with the reply length minus the residue; a command with no data phase counts as
    // length 0.
    size_t transferred;  // data bytes moved either way (length - residue)
    // May be nullptr; when present it receives the scanner state and the reply data after the
    // command.
    std::function<void(const ScannerState&, const Bytes& data)> check;
};

// Does no bounds check, so offset plus length must lie within data.
std::string text(const Bytes& data, size_t offset, size_t length) {
    return std::string(data.begin() + offset, data.begin() + offset + length);
}

// The lamp clock stands at 130 s; lamps switched on in the setup start at 100 s.
std::vector<CommandRow> commandRows() {
    // Shared by several rows. The full frame is 4000 × 5904 units, so at 500 the window spans 500
    // × 5904 / 4000 = 738 lines.
    const Command window500 = frameWindow(500);
    // Window, frame 1, visible lamp on, then scan: the state Read, Cancel and eject need.
    const std::vector<Command> scanning = {window500, moveToFrame(1), setLamp(1, 0), scan()};
    return {
        {"TestUnitReady", {}, testUnitReady(), 0, nullptr},
        {"Inquiry",
         {},
         inquiry(),
         36,
         [](const ScannerState&, const Bytes& d) {
             // Standard inquiry layout: vendor identification is 8 bytes at offset 8, product 16
             // bytes at 16 and revision 4 bytes at 32, all space-padded.
             EXPECT_EQ(d[0], 0x06);
             EXPECT_EQ(text(d, 8, 8), "CANON   ");
             EXPECT_EQ(text(d, 16, 16), "IX-40015G       ");
             EXPECT_EQ(text(d, 32, 4), "1.07");
         }},
        {"InquiryPageF0",
         {},
         pageF0(),
         130,
         [](const ScannerState&, const Bytes& d) {
             // getBe reads a big-endian value of the given byte width at that address.
             EXPECT_EQ(getBe(&d[5], 2), 4000u);
             EXPECT_EQ(getBe(&d[7], 2), 4000u);
             EXPECT_EQ(d[9], 0x11);
             EXPECT_EQ(getBe(&d[10], 2), 4000u);
             EXPECT_EQ(getBe(&d[14], 2), 60u);
             EXPECT_EQ(getBe(&d[16], 2), 60u);
             EXPECT_EQ(getBe(&d[20], 4), 4000u);
             EXPECT_EQ(getBe(&d[24], 4), 5904u);
             const Bytes vendorHead = {0x40, 0x01, 0x01, 0x68, 0x08};
             EXPECT_EQ(Bytes(d.begin() + 38, d.begin() + 43), vendorHead);
             EXPECT_EQ(getBe(&d[126], 4), 0x03E803E8u);
         }},
        {"ModeSelect",
         {},
         modeSelect(2000),
         12,
         [](const ScannerState& s, const Bytes&) { EXPECT_EQ(s.divisor, 2000); }},
        {"ReserveUnit",
         {},
         reserveUnit(),
         0,
         [](const ScannerState& s, const Bytes&) { EXPECT_TRUE(s.reserved); }},
        {"Scan",
         {window500, moveToFrame(1), setLamp(1, 0)},
         scan(),
         1,
         [](const ScannerState& s, const Bytes&) {
             EXPECT_TRUE(s.scanActive);
             // 738 lines × 3000 bytes per line, the same figures GetDataStatus reports for this
             // window.
             EXPECT_EQ(s.streamBytes, 738u * 3000u);
         }},
        {"SetWindow",
         {},
         setWindow(1000, 2000, 40, 80, 2000, 3000, 8, 2),
         72,
         [](const ScannerState& s, const Bytes&) {
             // ASSERT only leaves this lambda, not the test, when it fails.
             ASSERT_TRUE(s.hasWindow);
             EXPECT_EQ(s.window.xResolution, 1000);
             EXPECT_EQ(s.window.yResolution, 2000);
             EXPECT_EQ(s.window.x, 40u);
             EXPECT_EQ(s.window.y, 80u);
             EXPECT_EQ(s.window.width, 2000u);
             EXPECT_EQ(s.window.length, 3000u);
             EXPECT_EQ(s.window.bitsPerPixel, 8);
             EXPECT_EQ(s.window.composition, 2);
         }},
        {"Read", scanning, read(4000), 4000,
         [](const ScannerState& s, const Bytes&) { EXPECT_EQ(s.bytesDelivered, 4000u); }},
        {"GetDataStatus",
         {window500},
         getDataStatus(),
         28,
         [](const ScannerState&, const Bytes& d) {
             // Offsets 8 and 20 both hold the whole stream size because nothing has been read yet.
             EXPECT_EQ(getBe(&d[8], 4), 738u * 3000u);
             EXPECT_EQ(getBe(&d[12], 4), 3000u);
             EXPECT_EQ(getBe(&d[16], 4), 738u);
             EXPECT_EQ(getBe(&d[20], 4), 738u * 3000u);
         }},
        {"DefineScanMode",
         {},
         defineScanMode(),
         38,
         [](const ScannerState& s, const Bytes&) {
             EXPECT_TRUE(s.hasScanMode);
             // The scan-mode parameter data is stored exactly as it was sent.
             EXPECT_EQ(Bytes(s.scanMode.begin(), s.scanMode.end()), defineScanMode().dataOut);
         }},
        {"ExecuteAfAe",
         {},
         executeAfAe(2, 103),
         8,
         [](const ScannerState& s, const Bytes&) { EXPECT_EQ(s.focus, 103); }},
        {"GetFilmStatusLong",
         {movePosition(1, 4, 1084), executeAfAe(2, 77)},
         getFilmStatus(),
         28,
         [](const ScannerState&, const Bytes& d) {
             // The holder type and frame count come from the scanner's configuration: a positive
             // holder with 6 frames.
             EXPECT_EQ(d[0], 2);  // positive holder
             EXPECT_EQ(d[1], 6);
             // Reports the position and focus the setup commands set: 1084 and 77.
             EXPECT_EQ(getBe(&d[2], 2), 1084u);
             EXPECT_EQ(d[7], 77);
         }},
        {"GetFilmStatusShort", {}, getFilmStatus(true), 25, nullptr},
        {"Cancel", scanning, cancel(), 0,
         [](const ScannerState& s, const Bytes&) { EXPECT_FALSE(s.scanActive); }},
        {"MovePosition",
         {},
         movePosition(1, 4, 2520),
         0,
         [](const ScannerState& s, const Bytes&) { EXPECT_EQ(s.position, 2520); }},
        {"MovePositionEject", scanning, eject(), 0,
         [](const ScannerState& s, const Bytes&) {
             EXPECT_EQ(s.holder, HolderType::None);
             // Ejecting removes the holder, its frames and any active scan in one step.
             EXPECT_EQ(s.frameCount, 0);
             EXPECT_FALSE(s.scanActive);
         }},
        // The user slides the ejected holder back in: the next holder load finds it.
        {"MovePositionLoadsTheEjectedHolder",
         {eject()},
         movePosition(1, 0, 0),
         0,
         [](const ScannerState& s, const Bytes&) {
             EXPECT_EQ(s.holder, HolderType::Positive);
             // The frame count comes back from the configuration, not from the ejected state.
             EXPECT_EQ(s.frameCount, 6);
         }},
        {"SetLamp",
         {},
         setLamp(0, 1),
         0,
         [](const ScannerState& s, const Bytes&) {
             EXPECT_FALSE(s.visibleLamp.on);
             EXPECT_TRUE(s.infraredLamp.on);
             // The clock already reads 130 when the command runs, so the lamp is stamped 130, not
             // 100.
             EXPECT_EQ(s.infraredLamp.onSince, 130);
         }},
        {"SetFrame",
         {},
         setFrame(3),
         0,
         [](const ScannerState& s, const Bytes&) { EXPECT_EQ(s.frame, 3); }},
        {"GetLamp",
         {setLamp(1, 0)},
         getLamp(),
         10,
         [](const ScannerState&, const Bytes& d) {
             EXPECT_EQ(d[0], 1);
             // The visible lamp was switched on at 100 and is read at 130, giving 30 s; the
             // infrared lamp is off with 0 s.
             EXPECT_EQ(getBe(&d[1], 4), 30u);
             EXPECT_EQ(d[5], 0);
             EXPECT_EQ(getBe(&d[6], 4), 0u);
         }},
        {"ControlLed",
         {},
         controlLed(2),
         4,
         [](const ScannerState& s, const Bytes&) { EXPECT_EQ(s.ledRate, 2); }},
    };
}

TEST(EmulatorCommands, EveryCommandAnswersAsTheDeviceDoes) {
    for (const CommandRow& row : commandRows()) {
        SCOPED_TRACE(row.name);
        // Shared with the clock lambda so the test can move time after the setup: setup runs at
        // 100 and the command at 130.
        auto now = std::make_shared<int64_t>(100);
        EmulatedScanner scanner(
            EmulatorConfig{{}, HolderType::Positive, 6, [now] { return *now; }});
        // Each row gets a fresh scanner, so no state carries over between rows.
        ASSERT_TRUE(allGood(scanner, row.setup));
        *now = 130;
        const Exchange x = send(scanner, row.command);
        ASSERT_TRUE(x.result.good())
            << "status " << int(x.result.scsiStatus) << " asc " << int(x.result.asc());
        // For a command with no data phase, any returned buffer is ignored and its length counts
        // as 0.
        size_t length = row.command.direction == ScsiDirection::None ? 0 : x.data.size();
        EXPECT_EQ(length - static_cast<size_t>(x.result.residue), row.transferred);
        if (row.check)
            row.check(scanner.state(), x.data);
    }
}

struct RefusalRow {
    const char* name;
    std::vector<Command> setup;
    Command command;
    uint8_t senseKey;
    uint8_t asc;
    uint8_t ascq;
};

std::vector<RefusalRow> refusalRows() {
    return {
        {"UnknownOpcode", {}, {{0x1A, 0, 0, 0, 0, 0}}, kSenseIllegalRequest, 0x20, 0},
        {"InquiryOtherPage",
         {},
         {{0x12, 1, 0x80, 0, 0x82, 0}, ScsiDirection::In, {}, 130},
         kSenseIllegalRequest,
         0x24,
         0},
        {"ModeSelectOtherPage",
         {},
         [] {
             // Rewrites byte 4 of the parameter list so the page no longer matches the one the
             // emulator accepts.
             Command c = modeSelect();
             c.dataOut[4] = 0x02;
             return c;
         }(),
         kSenseIllegalRequest,
         0x26,
         0},
        {"ModeSelectShortList",
         {},
         [] {
             Command c = modeSelect();
             // Cutting the list to 6 bytes, where 12 are normally sent, triggers the length error
             // 0x1A instead of an invalid-field error.
             c.dataOut.resize(6);
             return c;
         }(),
         kSenseIllegalRequest,
         0x1A,
         0},
        {"ScanWithoutWindow", {moveToFrame(1)}, scan(), kSenseNotReady, 0x04, 0x02},
        {"ScanWithoutHolder", {frameWindow(500), eject()}, scan(), kSenseNotReady, 0x3A, 0},
        // Only a holder load brings it back: moving to a frame does not.
        {"ScanAfterEjectWithoutLoad",
         {frameWindow(500), eject(), moveToFrame(1)},
         scan(),
         kSenseNotReady,
         0x3A,
         0},
        {"ReadWithoutScan", {frameWindow(500)}, read(3000), kSenseIllegalRequest, 0x2C, 0},
        // The window was given in 1/4000 inch; in whole inches it would be 4000 inches wide.
        {"ScanAfterUnitsChanged",
         {frameWindow(500), modeSelect(1), moveToFrame(1)},
         scan(),
         kSenseNotReady,
         0x04,
         0x02},
        {"ReadOtherDataType",
         {frameWindow(500), scan()},
         [] {
             Command c = read(3000);
             // Changes CDB byte 2, which selects the data type to read; any value other than the
             // one read() sets is refused.
             c.cdb[2] = 0x80;
             return c;
         }(),
         kSenseIllegalRequest,
         0x24,
         0},
        {"ShortCdb",
         {},
         {{0xE1, 0, 0, 0, 0, 0}, ScsiDirection::In, {}, 28},
         kSenseIllegalRequest,
         0x24,
         0},
    };
}

// Every refusal starts from a default scanner; 0x70 in byte 0 is the fixed-format response code
// for current errors.
TEST(EmulatorCommands, RefusalsCarryFixedFormatSense) {
    for (const RefusalRow& row : refusalRows()) {
        SCOPED_TRACE(row.name);
        EmulatedScanner scanner;
        ASSERT_TRUE(allGood(scanner, row.setup));
        const Exchange x = send(scanner, row.command);
        ASSERT_TRUE(x.result.checkCondition());
        EXPECT_EQ(x.result.sense[0], 0x70);
        EXPECT_EQ(x.result.senseKey(), row.senseKey);
        EXPECT_EQ(x.result.asc(), row.asc);
        EXPECT_EQ(x.result.ascq(), row.ascq);
    }
}

struct WindowRow {
    int xres, yres;
    uint32_t x, y, width, length;
    int bits, composition;
    bool accepted;
};

// Accepted rows cover resolutions 60 to 4000, bit depths 1, 8, 14 and 16, and compositions 0, 2
// and 5 over the full 4000 × 5904 area. Each refused row breaks one field: y 4 plus length 5901
// gives 5905, one past 5904; x 1 plus width 4000 likewise passes the edge.
TEST(EmulatorCommands, SetWindowChecksEveryField) {
    const WindowRow rows[] = {
        {60, 60, 0, 0, 4000, 5904, 14, 5, true},    {4000, 4000, 0, 0, 4000, 5904, 16, 2, true},
        {500, 500, 0, 0, 4000, 5904, 8, 0, true},   {500, 500, 0, 0, 4000, 5904, 1, 0, true},
        {59, 500, 0, 0, 4000, 5904, 14, 5, false},  {500, 4001, 0, 0, 4000, 5904, 14, 5, false},
        {500, 500, 1, 0, 4000, 5904, 14, 5, false}, {500, 500, 0, 4, 4000, 5901, 14, 5, false},
        {500, 500, 0, 0, 0, 5904, 14, 5, false},    {500, 500, 0, 0, 4000, 5904, 12, 5, false},
        {500, 500, 0, 0, 4000, 5904, 14, 1, false}, {500, 500, 0, 0, 4000, 5904, 14, 99, false},
    };
    for (const WindowRow& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << r.xres << " " << r.yres << " " << r.x << " " << r.y << " " << r.width << " "
                     << r.length << " " << r.bits << " " << r.composition);
        EmulatedScanner scanner;
        const Exchange x = send(
            scanner, setWindow(r.xres, r.yres, r.x, r.y, r.width, r.length, r.bits, r.composition));
        EXPECT_EQ(x.result.good(), r.accepted);
        // A refused window leaves no window behind, so hasWindow follows the result.
        EXPECT_EQ(scanner.state().hasWindow, r.accepted);
        if (!r.accepted) {
            EXPECT_EQ(x.result.senseKey(), kSenseIllegalRequest);
            // Every refused field gives the same asc, 0x26, whichever field is wrong.
            EXPECT_EQ(x.result.asc(), 0x26);
        }
    }
}

TEST(EmulatorCommands, WindowUnitsFollowTheModeSelectDivisor) {
    EmulatedScanner scanner;
    ASSERT_TRUE(allGood(scanner, {modeSelect(1000)}));
    // 1000 × 1476 units of 1/1000 inch is the whole frame.
    EXPECT_TRUE(send(scanner, setWindow(500, 500, 0, 0, 1000, 1476, 14, 5)).result.good());
    // One unit past the full width is refused.
    EXPECT_FALSE(send(scanner, setWindow(500, 500, 0, 0, 1001, 1476, 14, 5)).result.good());
    const Exchange status = send(scanner, getDataStatus());
    // Still 738 lines of 3000 bytes: the refused window did not replace the accepted one, since
    // 500 × 1476 / 1000 = 738.
    EXPECT_EQ(getBe(&status.data[16], 4), 738u);
    EXPECT_EQ(getBe(&status.data[12], 4), 3000u);
    // The same units again keep the window; other units drop it.
    ASSERT_TRUE(allGood(scanner, {modeSelect(1000)}));
    EXPECT_TRUE(scanner.state().hasWindow);
    ASSERT_TRUE(allGood(scanner, {modeSelect(4000)}));
    EXPECT_FALSE(scanner.state().hasWindow);
    // With no window, GetDataStatus reports 0 lines.
    EXPECT_EQ(getBe(&send(scanner, getDataStatus()).data[16], 4), 0u);
}

TEST(EmulatorCommands, LampOnTimeCountsFromSwitchingOnAndStopsWhenOff) {
    auto now = std::make_shared<int64_t>(10);
    EmulatedScanner scanner(EmulatorConfig{{}, HolderType::Positive, 6, [now] { return *now; }});
    ASSERT_TRUE(allGood(scanner, {setLamp(1, 1)}));
    *now = 25;
    ASSERT_TRUE(allGood(scanner, {setLamp(1, 1)}));  // already on: the on-time goes on
    *now = 40;
    Exchange x = send(scanner, getLamp());
    // On-time runs from the first switch-on at 10, not from the repeat at 25: 40 - 10 = 30 for
    // both lamps.
    EXPECT_EQ(getBe(&x.data[1], 4), 30u);
    EXPECT_EQ(getBe(&x.data[6], 4), 30u);
    ASSERT_TRUE(allGood(scanner, {setLamp(1, 0)}));
    x = send(scanner, getLamp());
    EXPECT_EQ(x.data[5], 0);
    // setLamp(1, 0) switches the infrared lamp off, and its on-time then reads 0 instead of
    // keeping 30.
    EXPECT_EQ(getBe(&x.data[6], 4), 0u);
}

}  // namespace
}  // namespace scsi::test
