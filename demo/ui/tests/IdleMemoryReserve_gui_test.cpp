// Memory that no document uses goes back to the system a few seconds after it is freed, even
// while a picture of several megabytes stays open: of what closing two large pictures left
// kept, only a reserve the size of the open photo stays, and the photo's next command takes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cstdio>
#include <iostream>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/app/IdleMemoryRelease.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/framework/ImageCommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "platform/files/LargeBlock.h"
#include "platform/kit/KitPixelBlock.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/ResidentMemory.h"

namespace {

// Under the address sanitizer large blocks come from its allocator, whose quarantine holds
// freed memory: the kernel's count shows the release only where blocks are unmapped, and
// kept blocks cannot be cut down to a reserve.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnmapped = false;
#else
constexpr bool kUnmapped = true;
#endif

TEST(IdleMemoryReserve, ClosedPicturesGoBackBesideAnOpenPhotoWhoseReserveStays) {
    ScriptedDialogs dialogs;
    DemoTestApp app;
    CDemoDoc* photo = app.adopt(makeTestImage(1500, 1000));
    ASSERT_NE(photo, nullptr);
    const std::size_t photoBytes = photo->image->GetSize();
    ASSERT_GE(photoBytes, KitPixelBlock::kLargeFrom) << "a picture of a large block";
    CDemoDoc* first = app.adopt(makeTestImage(4000, 3000));
    CDemoDoc* second = app.adopt(makeTestImage(4000, 3000));
    ASSERT_TRUE(first != nullptr && second != nullptr);
    pumpEvents(100);
    const long open = residentMegabytes();
    app.frame().runCommand(viewOf(first), ID_FILE_CLOSE);
    app.frame().runCommand(viewOf(second), ID_FILE_CLOSE);
    ASSERT_TRUE(waitUntil([&] { return app.documents().size() == 1u; }));
    pumpEvents(100);
    const long closed = residentMegabytes();

    // The pictures' 72 MB go back after the idle time and the timer's second.
    QElapsedTimer clock;
    clock.start();
    const std::size_t reserveMost = photoBytes + (std::size_t{4} << 20);  // rounded up
    auto keptBytes = [] { return largeBlockPoolBytes() + KitPixelBlock::keptBytes(); };
    const bool released = waitUntil(
        [&] {
            return keptBytes() <= reserveMost && (!kUnmapped || residentMegabytes() < closed - 50);
        },
        (kIdleMemorySeconds + 4) * 1000);
    const long after = residentMegabytes();
    std::cout << "resident memory: " << open << " MB with the pictures open, " << closed
              << " MB just after closing them, " << after << " MB after " << clock.elapsed()
              << " ms; " << (keptBytes() >> 10) << " KB kept\n";
    EXPECT_TRUE(released) << "the closed pictures' memory was kept";
    EXPECT_LE(keptBytes(), reserveMost) << "kept beyond the open photo's reserve";
    if (kUnmapped) {
        EXPECT_LT(after, closed - 50);
        // The reserve: a block that serves the photo's next command, already in memory.
        EXPECT_GE(largeBlockPoolBytes(), photoBytes) << "no reserve for the open photo";
        app.frame().runCommand(viewOf(photo), ID_IMAGE_NEGATIVE);
        ASSERT_TRUE(waitUntil([photo] { return !photo->WorkerRunning(); }));
        EXPECT_LT(largeBlockPoolBytes(), photoBytes) << "the command did not take the reserve";
    }
}

}  // namespace
