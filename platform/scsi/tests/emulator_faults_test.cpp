// Injected faults, reply overrides, the command record, the observer and the "emu:fs4000"
// registration of the emulated scanner.
#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <thread>

#include "platform/scsi/ScsiDeviceOpen.h"
#include "platform/scsi/ScsiTargetRegistry.h"
#include "platform/scsi/tests/emulator_test_util.h"

namespace scsi::test {
namespace {

// Builds a fault of the given kind, and every other field keeps its InjectedFault default. With
// onCall 0, the default, the very next call of the opcode already fails, as
// NthCallCountsFromTheInjection shows.
InjectedFault fault(FaultKind kind, int onCall = 0) {
    InjectedFault f;
    f.kind = kind;
    f.onCall = onCall;
    return f;
}

// Each row injects one fault on INQUIRY (opcode 0x12) into a fresh scanner and checks the reply
// against the row. It then checks that TEST UNIT READY on the same scanner still answers GOOD.
TEST(EmulatorFaults, EachKindAnswersAsInjected) {
    struct Row {
        const char* name;
        InjectedFault fault;
        std::function<void(const Exchange&)> check;
    };
    InjectedFault checkCondition = fault(FaultKind::CheckCondition);
    checkCondition.sense = {kSenseNotReady, 0x04, 0x01};
    InjectedFault shortTransfer = fault(FaultKind::ShortTransfer);
    // Only 10 of INQUIRY's 36 bytes arrive, so the reply keeps bytes 0 to 9, byte 8 being the
    // vendor's first byte 'C', and reports a residue of 36 − 10 = 26.
    shortTransfer.transferBytes = 10;
    InjectedFault transport = fault(FaultKind::TransportError);
    transport.sysErrno = ENODEV;
    InjectedFault delay = fault(FaultKind::Delay);
    delay.delay = std::chrono::milliseconds(5);
    const Row rows[] = {
        {"check condition", checkCondition,
         [](const Exchange& x) {
             ASSERT_TRUE(x.result.checkCondition());
             EXPECT_EQ(x.result.senseKey(), kSenseNotReady);
             EXPECT_EQ(x.result.asc(), 0x04);
             EXPECT_EQ(x.result.ascq(), 0x01);
             EXPECT_EQ(x.data, Bytes(36, 0));  // nothing transferred, buffer untouched
         }},
        {"busy", fault(FaultKind::Busy),
         [](const Exchange& x) { EXPECT_EQ(x.result.scsiStatus, kStatusBusy); }},
        {"reservation conflict", fault(FaultKind::ReservationConflict),
         [](const Exchange& x) { EXPECT_EQ(x.result.scsiStatus, kStatusReservationConflict); }},
        {"transport error", transport,
         [](const Exchange& x) {
             EXPECT_TRUE(x.result.ioError);
             EXPECT_EQ(x.result.sysErrno, ENODEV);
             EXPECT_FALSE(x.result.good());
         }},
        {"short transfer", shortTransfer,
         [](const Exchange& x) {
             ASSERT_TRUE(x.result.good());
             EXPECT_EQ(x.result.residue, 26);
             EXPECT_EQ(x.data[8], 'C');
             // send() filled the buffer with zeros, so the marker in bytes 10 to 35 shows the
             // emulator writes it past the short transfer.
             for (size_t i = 10; i < 36; ++i)
                 EXPECT_EQ(x.data[i], kUnusedByteMarker) << i;
         }},
        {"delay", delay,
         [](const Exchange& x) {
             // A 5 ms delay only slows the reply; the command still completes with its normal
             // data.
             ASSERT_TRUE(x.result.good());
             EXPECT_EQ(x.data[8], 'C');
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh scanner for each row, so no fault or call count carries over into the next row.
        EmulatedScanner scanner;
        scanner.injectFault(0x12, row.fault);
        row.check(send(scanner, inquiry()));
        EXPECT_TRUE(send(scanner, testUnitReady()).result.good());  // other opcodes unaffected
    }
}

TEST(EmulatorFaults, NthCallCountsFromTheInjection) {
    EmulatedScanner scanner;
    send(scanner, testUnitReady());
    // The count starts at the injection: the TEST UNIT READY before it is not counted. With onCall
    // 2 the first call after it is GOOD, the second BUSY, and the third GOOD again.
    scanner.injectFault(0x00, fault(FaultKind::Busy, 2));
    EXPECT_TRUE(send(scanner, testUnitReady()).result.good());
    EXPECT_EQ(send(scanner, testUnitReady()).result.scsiStatus, kStatusBusy);
    EXPECT_TRUE(send(scanner, testUnitReady()).result.good());
    // With onCall 0 the very next call fails; after clearFaults the opcode answers GOOD again.
    scanner.injectFault(0x00, fault(FaultKind::Busy));
    EXPECT_EQ(send(scanner, testUnitReady()).result.scsiStatus, kStatusBusy);
    scanner.clearFaults();
    EXPECT_TRUE(send(scanner, testUnitReady()).result.good());
}

TEST(EmulatorFaults, UnitAttentionOnceAfterPowerOn) {
    EmulatorConfig config;
    config.unitAttentionAtPowerOn = true;
    EmulatedScanner scanner(config);
    EXPECT_TRUE(send(scanner, inquiry()).result.good());  // INQUIRY never reports it
    // TEST UNIT READY, the first command after INQUIRY, takes the pending UNIT ATTENTION with the
    // power-on reset code.
    const Exchange attention = send(scanner, testUnitReady());
    EXPECT_EQ(attention.result.scsiStatus, kStatusCheckCondition);
    EXPECT_EQ(attention.result.senseKey(), kSenseUnitAttention);
    EXPECT_EQ(attention.result.asc(), kAscPowerOnReset);
    EXPECT_TRUE(send(scanner, testUnitReady()).result.good());  // once only

    // powerOn() arms the attention again. The SET LAMP that meets it is refused without acting, so
    // the lamp comes on only when the command is sent a second time.
    scanner.powerOn();
    EXPECT_EQ(send(scanner, setLamp(1, 0)).result.senseKey(), kSenseUnitAttention);
    EXPECT_FALSE(scanner.state().visibleLamp.on);  // not carried out
    EXPECT_TRUE(send(scanner, setLamp(1, 0)).result.good());
    EXPECT_TRUE(scanner.state().visibleLamp.on);

    EmulatedScanner plain;  // off unless asked for
    EXPECT_TRUE(send(plain, testUnitReady()).result.good());
}

TEST(EmulatorFaults, RefusedCommandsChangeNoStateButShortOnesRun) {
    EmulatedScanner scanner;
    // A CHECK CONDITION injected on SET LAMP (0xE7) refuses the command before it acts, so the
    // lamp stays off.
    scanner.injectFault(0xE7, fault(FaultKind::CheckCondition));
    send(scanner, setLamp(1, 0));
    EXPECT_FALSE(scanner.state().visibleLamp.on);

    // A SET WINDOW whose data arrives short is refused as a parameter list length error.
    InjectedFault shortData = fault(FaultKind::ShortTransfer);
    // setWindow sends 72 bytes. When only 40 of them arrive, the window is refused and hasWindow
    // stays false.
    shortData.transferBytes = 40;
    scanner.injectFault(0x24, shortData);
    const Exchange x = send(scanner, frameWindow(500));
    EXPECT_EQ(x.result.asc(), 0x1A);
    EXPECT_FALSE(scanner.state().hasWindow);
}

TEST(EmulatorFaults, DelayLongerThanTheTimeOutFailsAsTimeOut) {
    EmulatedScanner scanner;
    InjectedFault delay = fault(FaultKind::Delay);
    delay.delay = std::chrono::seconds(30);
    // The 30 s delay is far beyond the 20 ms time-out passed to send, so the call comes back as an
    // I/O error with ETIMEDOUT rather than a GOOD reply.
    scanner.injectFault(0x00, delay);
    const Exchange x = send(scanner, testUnitReady(), 20);
    EXPECT_TRUE(x.result.ioError);
    EXPECT_EQ(x.result.sysErrno, ETIMEDOUT);
}

TEST(EmulatorFaults, BlockHoldsTheCallerUntilReleased) {
    EmulatedScanner scanner;
    scanner.injectFault(0x00, fault(FaultKind::Block, 1));
    // The blocked command runs on its own thread, because the emulator holds its caller until
    // releaseBlocked().
    auto blocked = std::async(std::launch::async, [&] { return send(scanner, testUnitReady()); });
    // waitForBlocked waits up to 10 s for one caller to be held; the zero-length wait on the
    // future then shows that call has not returned.
    ASSERT_TRUE(scanner.waitForBlocked(1, std::chrono::seconds(10)));
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    scanner.releaseBlocked();
    EXPECT_TRUE(blocked.get().result.good());

    // With a time-out set and nothing to release it, the blocked call ends as ETIMEDOUT.
    scanner.injectFault(0x00, fault(FaultKind::Block, 1));
    const Exchange timedOut = send(scanner, testUnitReady(), 20);
    EXPECT_EQ(timedOut.result.sysErrno, ETIMEDOUT);
}

TEST(EmulatorFaults, OverridesReplaceTheReplies) {
    EmulatedScanner scanner;
    scanner.setIdentity({"OTHER", "FLATBED 9", "2.00", 0x06});
    const Bytes identity = send(scanner, inquiry()).data;
    // The identity is padded with spaces from byte 8 on: vendor to 8 bytes, product to 16 and
    // revision to 4, which fills bytes 8 to 35.
    EXPECT_EQ(std::string(identity.begin() + 8, identity.end()), "OTHER   FLATBED 9       2.00");

    std::array<uint8_t, 130> page{};
    page[24] = 0x7F;
    // The page override comes back byte for byte, all 130 bytes.
    scanner.overridePageF0(page);
    const Exchange f0 = send(scanner, pageF0());
    EXPECT_EQ(Bytes(f0.data.begin(), f0.data.end()), Bytes(page.begin(), page.end()));

    DataStatusReply absurd;
    absurd.bytesPerLine = 0;
    absurd.lines = 0xFFFFFFFFu;
    absurd.totalBytes = 1;
    absurd.totalBytes2 = 2;
    absurd.unknown1[3] = 9;
    // The override fills the reply as set: byte 3 from unknown1[3], and bytes 8, 12, 16 and 20
    // from totalBytes, bytesPerLine, lines and totalBytes2. Values that contradict each other and
    // the window are passed on unchanged.
    scanner.overrideDataStatus(absurd);
    ASSERT_TRUE(allGood(scanner, {frameWindow(500)}));
    Exchange status = send(scanner, getDataStatus());
    EXPECT_EQ(status.data[3], 9);
    EXPECT_EQ(getBe(&status.data[8], 4), 1u);
    EXPECT_EQ(getBe(&status.data[12], 4), 0u);
    EXPECT_EQ(getBe(&status.data[16], 4), 0xFFFFFFFFu);
    EXPECT_EQ(getBe(&status.data[20], 4), 2u);

    scanner.clearOverrides();
    status = send(scanner, getDataStatus());
    // Without the override the reply follows the 500-dpi window again: 500 pixels × 3 samples × 2
    // bytes = 3000 bytes a line.
    EXPECT_EQ(getBe(&status.data[12], 4), 3000u);
}

TEST(EmulatorFaults, RecordsEveryCommandWithItsThread) {
    EmulatedScanner scanner;
    send(scanner, controlLed(2));
    std::thread::id worker;
    // The INQUIRY goes out from a second thread so that its record's thread id differs from the
    // test thread's.
    std::thread([&] {
        worker = std::this_thread::get_id();
        send(scanner, inquiry());
    }).join();
    // No helper builds a command starting 0x1A; the emulator answers it with CHECK CONDITION, and
    // it is still recorded.
    send(scanner, {{0x1A, 0, 0, 0, 0, 0}});
    // Records come in the order sent, each holding the CDB, direction, length, data-out bytes,
    // result and sending thread.
    const auto records = scanner.commands();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].cdb, controlLed(2).cdb);
    EXPECT_EQ(records[0].dataOut, Bytes({2, 0, 0, 0}));
    EXPECT_EQ(records[0].direction, ScsiDirection::Out);
    EXPECT_EQ(records[0].thread, std::this_thread::get_id());
    EXPECT_EQ(records[1].direction, ScsiDirection::In);
    EXPECT_EQ(records[1].length, 36u);
    EXPECT_TRUE(records[1].dataOut.empty());
    EXPECT_EQ(records[1].thread, worker);
    EXPECT_TRUE(records[2].result.checkCondition());
    scanner.clearCommands();
    EXPECT_TRUE(scanner.commands().empty());
}

TEST(EmulatorFaults, ObserverSeesEachCommandBeforeItRuns) {
    EmulatedScanner scanner;
    ASSERT_TRUE(allGood(scanner, {frameWindow(500), moveToFrame(1), setLamp(1, 0), scan()}));
    std::vector<size_t> readCounts;
    uint64_t deliveredBeforeThird = 0;
    // The observer is called for every command but keeps only READs (0x28); opcodeCount numbers
    // them 1, 2, 3.
    scanner.setObserver([&](const CommandEvent& e) {
        if (e.cdb[0] != 0x28)
            return;
        readCounts.push_back(e.opcodeCount);
        // At the third READ only 2 × 3000 = 6000 bytes have gone out, so the observer runs before
        // that READ delivers. A fault it injects with onCall 1 already hits that same READ.
        if (e.opcodeCount == 3) {
            deliveredBeforeThird = scanner.state().bytesDelivered;
            scanner.injectFault(0x28, fault(FaultKind::CheckCondition, 1));  // stop right here
        }
    });
    EXPECT_TRUE(send(scanner, read(3000)).result.good());
    EXPECT_TRUE(send(scanner, read(3000)).result.good());
    EXPECT_TRUE(send(scanner, read(3000)).result.checkCondition());
    EXPECT_EQ(readCounts, (std::vector<size_t>{1, 2, 3}));
    EXPECT_EQ(deliveredBeforeThird, 6000u);
}

TEST(EmulatorFaults, Fs4000IsReachableByItsDeviceName) {
    // After registration "emu:fs4000" is a device name openScsiDevice accepts.
    registerFs4000Emulator();
    int error = 0;
    auto first = openScsiDevice("emu:fs4000", &error);
    auto second = openScsiDevice("emu:fs4000", &error);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const Exchange x = send(*first, inquiry());
    // Bytes 8 to 12 of the INQUIRY reply hold the vendor name.
    EXPECT_EQ(std::string(x.data.begin() + 8, x.data.begin() + 13), "CANON");
    // Each is a scanner just switched on: one UNIT ATTENTION, then it works.
    EXPECT_EQ(send(*first, testUnitReady()).result.senseKey(), kSenseUnitAttention);
    ASSERT_TRUE(allGood(*first, {setLamp(1, 0)}));
    // Every open gets a scanner of its own.
    EXPECT_EQ(send(*second, getLamp()).result.senseKey(), kSenseUnitAttention);
    // The second scanner's lamp is still off, byte 0 being 0, though the first scanner's lamp was
    // turned on.
    EXPECT_EQ(send(*second, getLamp()).data[0], 0);
}

}  // namespace
}  // namespace scsi::test
