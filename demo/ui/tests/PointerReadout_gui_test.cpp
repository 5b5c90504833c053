// The pointer readout speaks of the picture as it is now: a command that changes the picture
// under a pointer that has not moved (an image command, Undo, Redo, a zoom) takes the readout
// again at the pointer's place.
#include <gtest/gtest.h>

#include <string>

#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/framework/ImageCommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "platform/kit/KitImage.h"

namespace {

TEST(PointerReadout, FollowsThePictureUnderAStillPointer) {
    DemoTestApp app;
    // Pixel (x, y) of the test picture is red x, green y, blue 7.
    CDemoDoc* doc = app.adopt(makeTestImage(40, 30));
    ASSERT_NE(doc, nullptr);
    pumpEvents(20);
    sendMouse(viewOf(doc), QEvent::MouseMove, QPoint(7, 13), Qt::NoButton, Qt::NoButton);
    pumpEvents();
    const std::string original = "x: 7 y: 13  idx: 0  RGBA: (7, 13, 7, 0)";
    ASSERT_EQ(app.frame().paneText(0).toStdString(), original);

    struct Step {
        const char* name;
        int command;
        std::string readout;  // what the pane says afterwards, the pointer never moved
    };
    const Step steps[] = {
        {"Negative", ID_IMAGE_NEGATIVE, "x: 7 y: 13  idx: 0  RGBA: (248, 242, 248, 0)"},
        {"Undo", ID_EDIT_UNDO, original},
        {"Redo", ID_EDIT_REDO, "x: 7 y: 13  idx: 0  RGBA: (248, 242, 248, 0)"},
        // At 1.5 the pointer's client point is over image pixel (4, 8).
        {"Zoom In", ID_VIEW_ZOOMIN, "x: 4 y: 8  idx: 0  RGBA: (251, 247, 248, 0)"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        app.run(doc, step.command);
        // The worker's result reaches the view from the event loop: a generous bound only.
        EXPECT_TRUE(
            waitUntil([&] { return app.frame().paneText(0).toStdString() == step.readout; }, 20000))
            << app.frame().paneText(0).toStdString();
    }
    app.frame().grab().save(
        QString::fromStdString((artefactsFolder() / "demo_readout_after_zoom.png").string()));

    // Another word shown since the readout stays: the readout is taken again only while the
    // pane still shows it.
    app.frame().setPaneText(0, "another word");
    app.run(doc, ID_EDIT_UNDO);
    ASSERT_TRUE(waitUntil([&] { return doc->UndoLevel() == 0 && !doc->IsBusy(); }, 20000));
    pumpEvents(50);
    EXPECT_EQ(app.frame().paneText(0).toStdString(), "another word");
}

}  // namespace
