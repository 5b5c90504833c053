// Opening a full 4000-dpi frame (5670 x 3780 pixels, 14-bit samples) keeps the window alive:
// the event loop turns, the window repaints and the status bar shows the progress while the
// halves are decoded. The longest pause between two turns of the loop is printed (and kept
// as the test's property "longest_pause_ms"). It is held to a loose bound, a second, far above
// what the open takes on the window's thread (a few hundred milliseconds on a loaded machine)
// and far below a decode of the halves there (seconds), so that a load moved back onto the
// window's thread fails.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <iostream>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/tests/support/PaintCounter.h"
#include "platform/ui/ScriptedDialogs.h"
#include "demo/tests/support/SyntheticScan.h"

namespace {

TEST(RawScanOpen4000dpi, TheWindowKeepsPaintingWhileTheScanOpens) {
    ScriptedDialogs dialogs;
    DemoTestApp app;
    app.app().startFolder = app.folder().string();
    synthetic::Picture visible(5670, 3780, 3, 6000);
    synthetic::Picture infrared(5670, 3780, 1, 12000);
    for (int32_t y = 0; y < visible.height; ++y)
        for (int32_t x = 0; x < visible.width; ++x)
            visible.at(x, y, 1) = uint16_t((x + y) % 16000);
    const auto files = synthetic::writeScan(
        {app.folder(), "Roll", 1, 4000, false, &visible, &infrared, &infrared});
    visible = {};
    infrared = {};

    PaintCounter counter;
    QLabel* pane = app.frame().findChild<QLabel*>("pane2");
    ASSERT_NE(pane, nullptr);
    pane->installEventFilter(&counter);
    QElapsedTimer clock;
    std::vector<qint64> turns;
    QStringList progress;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        turns.push_back(clock.elapsed());
        const QString pane = app.frame().paneText(2);
        if (pane.endsWith(" %") && (progress.isEmpty() || progress.back() != pane))
            progress << pane;
    });

    clock.start();
    ticker.start();
    auto* doc = static_cast<CDemoDoc*>(
        app.app().OpenDocumentFile(QString::fromStdString(files.descriptor.string())));
    const qint64 returned = clock.elapsed();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->IsOpening()) << "the open returned before the halves were decoded";
    const int paintsBefore = counter.paints;
    int turnsWhileOpening = 0;
    int paintsWhileOpening = 0;
    while (doc->IsOpening()) {
        pumpEvents(5);
        if (doc->IsOpening()) {
            turnsWhileOpening = int(turns.size());
            paintsWhileOpening = counter.paints - paintsBefore;
        }
        ASSERT_LT(clock.elapsed(), 600000) << "the open never ended";
    }
    const qint64 opened = clock.elapsed();
    ticker.stop();
    qint64 longest = turns.empty() ? 0 : turns.front() - returned;
    qint64 longestAt = returned;
    for (size_t i = 1; i < turns.size(); ++i)
        if (turns[i] - turns[i - 1] > longest) {
            longest = turns[i] - turns[i - 1];
            longestAt = turns[i - 1];
        }
    std::cout << "the longest pause began " << longestAt << " ms after the start; the pair was "
              << "shown after " << opened << " ms\n";
    std::cout << "4000-dpi open: " << clock.elapsed() << " ms, " << turns.size()
              << " turns of the loop, longest pause " << longest << " ms, open returned after "
              << returned << " ms, " << paintsWhileOpening << " paints of the status pane, progress "
              << progress.join(" ").toStdString() << "\n";
    ::testing::Test::RecordProperty("longest_pause_ms", int(longest));

    // The call that starts the open holds the loop too.
    constexpr qint64 kLongestPauseBoundMs = 1000;
    EXPECT_LT(returned, kLongestPauseBoundMs) << "the open held the window's thread";
    EXPECT_LT(longest, kLongestPauseBoundMs) << "the window stopped for " << longest << " ms";
    EXPECT_GT(turnsWhileOpening, 1) << "the loop turned while the scan was being decoded";
    EXPECT_GT(paintsWhileOpening, 0) << "the window repainted meanwhile";
    EXPECT_FALSE(progress.isEmpty()) << "the status bar showed the progress";
    pumpEvents(50);
    ASSERT_EQ(app.documents().size(), 2u) << dialogs.messageTexts().join("; ").toStdString();
    ASSERT_NE(doc->linkedDoc, nullptr);
    EXPECT_EQ(doc->linkedDoc->image->GetWidth(), 5670u);
    EXPECT_EQ(doc->linkedDoc->image->GetHeight(), 3780u);
}

}  // namespace
