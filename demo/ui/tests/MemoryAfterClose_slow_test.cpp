// Memory that no open document uses goes back to the system once nothing has needed it for a
// while: after a 4000-dpi raw-scan pair (5670 x 3780 pixels) is opened and closed beside a small
// picture, demo's resident memory falls back near what it was before the pair opened. The
// figures (before, with the pair open, just after the close, and once given back) are printed
// and kept as the test's properties.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <iostream>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/app/IdleMemoryRelease.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/ResidentMemory.h"

namespace {

TEST(MemoryAfterClose, ClosingA4000DpiPairGivesItsMemoryBack) {
    ScriptedDialogs dialogs;
    DemoTestApp app;
    app.app().startFolder = app.folder().string();
    synthetic::ScanFiles files;
    {
        synthetic::Picture visible(5670, 3780, 3, 6000);
        synthetic::Picture infrared(5670, 3780, 1, 12000);
        for (int32_t y = 0; y < visible.height; ++y)
            for (int32_t x = 0; x < visible.width; ++x)
                visible.at(x, y, 1) = uint16_t((x + y) % 16000);
        files = synthetic::writeScan(
            {app.folder(), "Roll", 1, 4000, false, &visible, &infrared, &infrared});
    }
    CDemoDoc* small = app.adopt(makeTestImage(400, 300));
    ASSERT_NE(small, nullptr);
    pumpEvents(100);
    const long before = residentMegabytes();

    CDemoDoc* pair = app.open(files.descriptor);
    ASSERT_NE(pair, nullptr) << dialogs.messageTexts().join("; ").toStdString();
    ASSERT_NE(pair->linkedDoc, nullptr);
    pumpEvents(100);
    const long open = residentMegabytes();
    app.frame().runCommand(viewOf(pair), ID_FILE_CLOSE);
    ASSERT_TRUE(waitUntil([&] { return app.documents().size() == 1u; }));
    const long closed = residentMegabytes();

    // Given back a few seconds after the last use; a generous bound only catches memory kept
    // for good.
    constexpr long kAboveBeforeMb = 150;
    QElapsedTimer clock;
    clock.start();
    long after = closed;
    waitUntil(
        [&] {
            after = residentMegabytes();
            return after < before + kAboveBeforeMb;
        },
        30000);
    std::cout << "resident memory: " << before << " MB before the pair, " << open
              << " MB with it open, " << closed << " MB just after closing it, " << after
              << " MB after " << clock.elapsed() << " ms\n";
    ::testing::Test::RecordProperty("resident_before_mb", int(before));
    ::testing::Test::RecordProperty("resident_open_mb", int(open));
    ::testing::Test::RecordProperty("resident_closed_mb", int(closed));
    ::testing::Test::RecordProperty("resident_after_mb", int(after));
    EXPECT_GT(open, before + 200) << "the pair was resident while open";
    EXPECT_LT(after, before + kAboveBeforeMb) << "the closed pair's memory was kept";
    EXPECT_EQ(app.documents().size(), 1u);
}

// While a large picture stays open, the memory freed by closing another is kept: the open
// picture's next command writes its result there instead of having the kernel fault in fresh
// pages, which costs far more than the command's own work on a large picture.
TEST(MemoryAfterClose, MemoryIsKeptWhileALargePictureStaysOpen) {
    ScriptedDialogs dialogs;
    DemoTestApp app;
    CDemoDoc* large = app.adopt(makeTestImage(4000, 3000));
    ASSERT_NE(large, nullptr);
    CDemoDoc* other = app.adopt(makeTestImage(4000, 3000));
    ASSERT_NE(other, nullptr);
    pumpEvents(100);
    app.frame().runCommand(viewOf(other), ID_FILE_CLOSE);
    ASSERT_TRUE(waitUntil([&] { return app.documents().size() == 1u; }));
    pumpEvents(200);
    const long closed = residentMegabytes();
    // Well past the idle time after which memory is given back when no large picture is open.
    pumpEvents(3 * kIdleMemorySeconds * 1000);
    const long later = residentMegabytes();
    std::cout << "resident memory: " << closed << " MB just after one closed, " << later
              << " MB a while later\n";
    EXPECT_GT(later, closed - 10) << "the closed picture's memory was given back";
}

}  // namespace
