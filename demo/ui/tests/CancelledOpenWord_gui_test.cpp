// "Cancelled opening <title>" speaks of an open that has ended: when another open runs on in
// front, the status bar goes back to that open's own words, and once that open has ended too
// no word of either stays.
#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <string>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/CView.h"
#include "demo/ui/tests/support/DecodeScopes.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "platform/kit/KitImage.h"

namespace fs = std::filesystem;

namespace {

CDemoDoc* activeDocument(DemoTestApp& app) {
    CView* view = app.frame().activeView();
    return view ? dynamic_cast<CDemoDoc*>(view->GetDocument()) : nullptr;
}

TEST(CancelledOpenWord, GivesWayToTheOpenInFrontAndDoesNotOutliveIt) {
    synthetic::TempFolder temp("demo_cancelled_open_word_test");
    const fs::path front = temp.path() / "front.png";
    const fs::path stopped = temp.path() / "stopped.png";
    ASSERT_TRUE(makeTestImage(60, 40)->Save(front.c_str(), KIT_FORMAT_PNG));
    ASSERT_TRUE(makeTestImage(30, 20)->Save(stopped.c_str(), KIT_FORMAT_PNG));
    // Each decoded picture waits where demo takes it in, until released or its open stopped.
    TakeInHold holds(std::chrono::minutes(1), true);
    DemoTestApp app(temp.path());
    const QString frontNotice =
        QString("Opening %1 ...").arg(QString::fromStdString(front.string()));

    app.app().OpenDocumentFile(QString::fromStdString(front.string()));
    ASSERT_TRUE(waitUntil([&] { return holds.reached() == 1; }, 60000)) << "never decoded";
    app.app().OpenDocumentFile(QString::fromStdString(stopped.string()));
    CDemoDoc* stopping = app.findByTitle("stopped.png");
    ASSERT_NE(stopping, nullptr);
    ASSERT_TRUE(waitUntil([&] { return holds.reached() == 2; }, 60000)) << "never decoded";
    ASSERT_EQ(activeDocument(app), stopping);

    QTest::keyClick(viewOf(stopping), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return app.findByTitle("stopped.png") == nullptr; }, 20000));
    CDemoDoc* opening = app.findByTitle("front.png");
    ASSERT_NE(opening, nullptr);
    ASSERT_EQ(activeDocument(app), opening);
    // While the open in front runs (held), the status bar speaks of it.
    EXPECT_TRUE(waitUntil([&] { return app.frame().paneText(0) == frontNotice; }, 20000))
        << app.frame().paneText(0).toStdString();
    EXPECT_TRUE(opening->IsOpening());
    app.frame().grab().save(QString::fromStdString(
        (artefactsFolder() / "demo_cancelled_open_with_another_in_front.png").string()));

    // The open in front ends: neither its word nor the stopped open's stays.
    holds.release();
    ASSERT_TRUE(app.waitForOpens());
    ASSERT_TRUE(waitUntil([&] { return opening->HasImage(); }, 20000));
    pumpEvents(50);
    EXPECT_EQ(app.frame().paneText(0).toStdString(), "");
    EXPECT_EQ(app.frame().paneText(4).toStdString(), "(60x40x24)");
    app.frame().grab().save(QString::fromStdString(
        (artefactsFolder() / "demo_cancelled_open_after_the_front_open.png").string()));
}

}  // namespace
