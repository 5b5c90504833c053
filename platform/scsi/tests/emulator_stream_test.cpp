// Geometry of the emulated scans and the READ stream: sizes per resolution, reading to the
// end, the short transfer past it and the refusal after it.
#include <gtest/gtest.h>

#include "platform/scsi/tests/emulator_test_util.h"

namespace scsi::test {
namespace {

// Expected size of the full frame window of 4000 × 5904 units at one resolution. The counts scale
// by resolution / 4000, so at 500 dpi the 4000 units give 500 pixels and the 5904 give 738 lines.
struct GeometryRow {
    int resolution;
    uint32_t lines;
    uint32_t pixels;
};

TEST(EmulatorStream, DataStatusFollowsTheWindowAtEveryResolution) {
    const GeometryRow rows[] = {
        {500, 738, 500}, {1000, 1476, 1000}, {2000, 2952, 2000}, {4000, 5904, 4000}};
    for (const GeometryRow& row : rows) {
        // Composition 5 gives three samples a pixel and composition 2 gives one; every sample
        // takes two bytes.
        for (int composition : {5, 2}) {
            SCOPED_TRACE(testing::Message()
                         << row.resolution << " dpi, composition " << composition);
            EmulatedScanner scanner;
            ASSERT_TRUE(allGood(scanner, {frameWindow(row.resolution, composition)}));
            const Exchange x = send(scanner, getDataStatus());
            ASSERT_TRUE(x.result.good());
            // At 500 dpi and composition 5 this is 500 × 3 × 2 = 3000 bytes a line, and 738 × 3000
            // = 2,214,000 bytes in both total fields.
            const uint32_t bytesPerLine = row.pixels * (composition == 5 ? 3 : 1) * 2;
            EXPECT_EQ(getBe(&x.data[16], 4), row.lines);
            EXPECT_EQ(getBe(&x.data[12], 4), bytesPerLine);
            EXPECT_EQ(getBe(&x.data[8], 4), row.lines * bytesPerLine);
            EXPECT_EQ(getBe(&x.data[20], 4), row.lines * bytesPerLine);
            // Every byte outside the four counts must be 0.
            for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 24, 25, 26, 27})
                EXPECT_EQ(x.data[i], 0) << "byte " << i;
        }
    }
}

TEST(EmulatorStream, HalfInchWindowAtOddOriginAndDepths) {
    struct Row {
        int bits, composition;
        uint32_t bytesPerLine;
    };
    // 2000 × 3000 units at 1000 × 500 dpi: 500 pixels, 375 lines.
    for (const Row& r : {Row{16, 5, 3000}, Row{8, 5, 1500}, Row{8, 2, 500}, Row{1, 0, 63}}) {
        SCOPED_TRACE(testing::Message() << r.bits << " bits");
        EmulatedScanner scanner;
        ASSERT_TRUE(allGood(scanner,
                            {setWindow(1000, 500, 1000, 2000, 2000, 3000, r.bits, r.composition)}));
        const Exchange x = send(scanner, getDataStatus());
        // 16 bits with three samples give 500 × 3 × 2 = 3000. 8 bits give 1500 with three samples
        // or 500 with one. 1 bit rounds 500 / 8 = 62.5 up to 63.
        EXPECT_EQ(getBe(&x.data[12], 4), r.bytesPerLine);
        EXPECT_EQ(getBe(&x.data[16], 4), 375u);
    }
}

// Starts a visible 500-dpi scan of frame 1: 738 lines of 3000 bytes.
void startScan(EmulatedScanner& scanner, int lampVisible = 1, int lampInfrared = 0,
               int composition = 5) {
    // Mode, window, frame position and lamp are all set before SCAN starts the stream.
    ASSERT_TRUE(allGood(scanner, {modeSelect(), frameWindow(500, composition), moveToFrame(1),
                                  setLamp(lampVisible, lampInfrared), scan()}));
}

TEST(EmulatorStream, ReadsToTheEndThenShortTransferThenIllegalRequest) {
    EmulatedScanner scanner;
    startScan(scanner);
    // 738 lines × 3000 bytes = 2,214,000 bytes.
    const uint32_t total = 738 * 3000;
    // All but half a line in blocks of 21 whole lines (the program's 64 KB blocks).
    uint32_t delivered = 0;
    // 35 blocks of 63000 bytes fit (2,205,000), leaving 9000. The read after the loop takes 7500
    // of them, so 1500 remain.
    while (total - delivered >= 63000) {
        const Exchange x = send(scanner, read(63000));
        ASSERT_TRUE(x.result.good());
        ASSERT_EQ(x.result.residue, 0);
        delivered += 63000;
    }
    const Exchange rest = send(scanner, read(total - delivered - 1500));
    ASSERT_TRUE(rest.result.good());
    EXPECT_EQ(scanner.state().bytesDelivered, total - 1500u);

    // A full line when half a line is left: a short transfer, the rest marked unused.
    const Exchange shortRead = send(scanner, read(3000));
    ASSERT_TRUE(shortRead.result.good());
    EXPECT_EQ(shortRead.result.residue, 1500);
    for (size_t i = 1500; i < 3000; ++i)
        ASSERT_EQ(shortRead.data[i], kUnusedByteMarker) << i;
    EXPECT_EQ(scanner.state().bytesDelivered, total);

    // Once the stream is used up, a further READ is refused as ILLEGAL REQUEST and the scan is no
    // longer active.
    const Exchange past = send(scanner, read(3000));
    ASSERT_TRUE(past.result.checkCondition());
    EXPECT_EQ(past.result.senseKey(), kSenseIllegalRequest);
    EXPECT_FALSE(scanner.state().scanActive);
}

TEST(EmulatorStream, ReadsOfAnySizeGiveTheSameBytes) {
    EmulatedScanner blocks;
    EmulatedScanner odd;
    startScan(blocks);
    startScan(odd);
    // The reference stream is read through readAll, 21 whole lines (63000 bytes) at a time.
    const Bytes expected = readAll(blocks, 3000, 738);
    ASSERT_EQ(expected.size(), 738u * 3000u);
    Bytes got;
    // Reads of 7777 bytes split lines anywhere. Each reply is trimmed by its residue, and the
    // refused READ past the end stops the loop.
    while (true) {
        const Exchange x = send(odd, read(7777));
        if (!x.result.good())
            break;
        got.insert(got.end(), x.data.begin(), x.data.end() - x.result.residue);
    }
    EXPECT_EQ(got, expected);
}

TEST(EmulatorStream, SamplesHaveFourteenSignificantBits) {
    for (int infrared : {0, 1}) {
        SCOPED_TRACE(infrared ? "infrared" : "visible");
        EmulatedScanner scanner;
        // The infrared scan uses composition 2, one sample a pixel, so a line is 500 × 2 = 1000
        // bytes.
        startScan(scanner, 1 - infrared, infrared, infrared ? 2 : 5);
        const uint32_t bytesPerLine = infrared ? 1000 : 3000;
        const Bytes all = readAll(scanner, bytesPerLine, 738);
        ASSERT_EQ(all.size(), 738u * bytesPerLine);
        int below = 0;
        for (size_t i = 0; i < all.size(); i += 2) {
            // Samples are two-byte words, low byte first, and each must stay below 16384 = 2^14.
            const int v = all[i] | all[i + 1] << 8;
            ASSERT_LT(v, 16384) << "word " << i / 2;
            below += v < 4096;
        }
        EXPECT_GT(below, 0);  // dark defects reach the low range
    }
}

TEST(EmulatorStream, SixteenBitWindowDeliversTheSameFourteenBitWords) {
    // The raw files hold 14 significant bits whatever depth was asked for; the readers shift
    // them to 16 bits, which would wrap samples that already used all 16.
    Bytes scans[2];
    // k 0 asks for 14 bits and k 1 for 16; the two streams must be byte-identical.
    for (int k = 0; k < 2; ++k) {
        EmulatedScanner scanner;
        ASSERT_TRUE(allGood(scanner, {setWindow(500, 500, 0, 0, 4000, 5904, k ? 16 : 14, 5),
                                      moveToFrame(1), setLamp(1, 0), scan()}));
        scans[k] = readAll(scanner, 3000, 738);
        ASSERT_EQ(scans[k].size(), 738u * 3000u);
    }
    EXPECT_TRUE(scans[0] == scans[1]);
}

TEST(EmulatorStream, NewScanRestartsAndCancelEndsTheStream) {
    EmulatedScanner scanner;
    startScan(scanner);
    const Exchange first = send(scanner, read(3000));
    send(scanner, read(3000));
    // A second SCAN restarts the stream, so its first READ repeats the bytes of the first READ
    // before it; after CANCEL, READ is refused.
    ASSERT_TRUE(allGood(scanner, {scan()}));
    EXPECT_EQ(send(scanner, read(3000)).data, first.data);
    ASSERT_TRUE(allGood(scanner, {cancel()}));
    EXPECT_TRUE(send(scanner, read(3000)).result.checkCondition());
}

}  // namespace
}  // namespace scsi::test
