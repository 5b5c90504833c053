// Opening a full 4000-dpi frame (5670 x 3780 pixels, 14-bit samples) keeps the window alive:
// the open returns before the halves are decoded, the decode runs on a thread of its own, and
// while it runs the event loop turns, the status pane repaints and shows the progress. The test
// holds the decode where it writes the visible half's reload copy, with the infrared half
// decoded, and looks at the window meanwhile; then it lets the decode go on and the pair opens.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/tests/support/PaintedText.h"
#include "demo/ui/tests/support/ReloadCopyGate.h"
#include "platform/ui/ScriptedDialogs.h"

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

    QLabel* pane = app.frame().findChild<QLabel*>("pane2");
    ASSERT_NE(pane, nullptr);
    PaintedText painted(pane);
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start();

    ReloadCopyGate gate;
    auto* doc = static_cast<CDemoDoc*>(
        app.app().OpenDocumentFile(QString::fromStdString(files.descriptor.string())));
    ASSERT_NE(doc, nullptr);
    // The visible half cannot have been decoded: its decode is held, or was never reached.
    EXPECT_TRUE(doc->IsOpening()) << "the open returned only once the halves were decoded";
    EXPECT_FALSE(doc->HasImage());
    // A decode on the window's thread has written both copies by now, and is not held.
    waitUntil([&] { return gate.reached() || gate.copies().first == 2; }, 600000);
    ASSERT_TRUE(gate.reached())
        << "the decode never reached the visible half's copy off the window's thread";

    // The decode is held: the window goes on, and shows how far the open is.
    const int turnsBefore = turns;
    EXPECT_TRUE(waitUntil([&] { return painted.texts.contains("50 %"); }, 60000))
        << "the status pane showed " << painted.texts.join(", ").toStdString();
    EXPECT_TRUE(waitUntil([&] { return turns >= turnsBefore + 3; }, 60000))
        << "the loop turned while the scan was being decoded";
    EXPECT_TRUE(doc->IsOpening());

    gate.release();
    ASSERT_TRUE(waitUntil([&] { return !doc->IsOpening(); }, 600000)) << "the open never ended";
    ticker.stop();
    const auto [copies, onWindow] = gate.copies();
    EXPECT_EQ(copies, 2u) << "each half's decode writes its reload copy";
    EXPECT_EQ(onWindow, 0u) << "a half was decoded on the window's thread";
    pumpEvents(50);
    ASSERT_EQ(app.documents().size(), 2u) << dialogs.messageTexts().join("; ").toStdString();
    ASSERT_NE(doc->linkedDoc, nullptr);
    EXPECT_EQ(doc->linkedDoc->image->GetWidth(), 5670u);
    EXPECT_EQ(doc->linkedDoc->image->GetHeight(), 3780u);
}

}  // namespace
