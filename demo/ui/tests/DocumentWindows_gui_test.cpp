// Windows a user can find and read: a zoomed picture's window stays inside the workspace and
// scrolls, small pictures get readable windows, captions are file names, the Window menu
// lists and activates the open documents, the Capture dialog has the icon buttons, and a
// file whose extension lies is opened by its content.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/framework/CDocument.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/acquire/DlgCapture.h"
#include "platform/ui/IconButton.h"
#include "platform/kit/KitImage.h"
#include "demo/ui/tests/support/ModalDialogs.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

// Fixture for checks on the main frame's document windows; named shots are saved into the
// artefacts folder for later viewing.
class DocumentWindowsTest : public ::testing::Test {
  protected:
    // The workspace is the rectangle visible inside the MDI area, in the coordinates that child
    // frame geometries use.
    QRect workspace() { return app_.frame().mdiArea()->viewport()->rect(); }
    CChildFrame* frameOf(CDemoDoc* doc) { return viewOf(doc)->GetParentFrame(); }
    void save(const QPixmap& shot, const char* name) {
        EXPECT_TRUE(shot.save(QString::fromStdString((artefactsFolder() / name).string())));
    }

    ScriptedDialogs dialogs_;
    DemoTestApp app_;
};

TEST_F(DocumentWindowsTest, AZoomedPictureStaysInsideTheWorkspaceAndScrolls) {
    CDemoDoc* doc = app_.adopt(makeTestImage(300, 200));
    CChildFrame* frame = frameOf(doc);
    // Three zoom-ins take the picture from 1 to 1.5, 2 and then 4; the frame must stay inside the
    // workspace after every step, not just the last.
    for (int i = 0; i < 3; ++i) {
        app_.frame().runCommand(viewOf(doc), ID_VIEW_ZOOMIN);
        pumpEvents();
        EXPECT_TRUE(workspace().contains(frame->geometry()))
            << "zoom " << doc->zoom << ": " << frame->geometry().x() << ","
            << frame->geometry().y() << " " << frame->width() << "x" << frame->height();
    }
    CDemoView* view = viewOf(doc);
    EXPECT_TRUE(view->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    // The scroll bar's geometry is relative to its parent, so it is mapped into the MDI viewport
    // before the containment check.
    const QRect bar = view->horizontalScrollBar()->geometry().translated(
        view->horizontalScrollBar()->parentWidget()->mapTo(app_.frame().mdiArea()->viewport(),
                                                             QPoint()));
    EXPECT_TRUE(workspace().contains(bar)) << "the horizontal scroll bar can be reached";
    save(app_.frame().grab(), "demo_zoomed_in_workspace.png");
}

TEST_F(DocumentWindowsTest, SmallPicturesGetReadableWindowsTitledByFileName) {
    const fs::path path = app_.folder() / "tiny.bmp";
    ASSERT_TRUE(makeTestImage(8, 6)->Save(path.string().c_str(), KIT_FORMAT_BMP));
    CDemoDoc* doc = app_.open(path);
    ASSERT_NE(doc, nullptr);
    CChildFrame* frame = frameOf(doc);
    EXPECT_EQ(frame->windowTitle(), "tiny.bmp");
    // The frame must be wide enough for its caption plus three title-bar buttons, each measured as
    // one title-bar height.
    const int caption = frame->fontMetrics().horizontalAdvance(frame->windowTitle());
    EXPECT_GE(frame->width(), caption + 3 * frame->style()->pixelMetric(QStyle::PM_TitleBarHeight))
        << "the caption and its three buttons fit";
    EXPECT_GT(frame->height(), 2 * frame->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    // A title holding a path shows its file name; the whole title is the tool tip.
    doc->SetTitle("Copy 3 of " + QString::fromStdString(path.string()));
    EXPECT_EQ(frame->windowTitle(), "Copy 3 of tiny.bmp");
    EXPECT_EQ(frame->toolTip(), "Copy 3 of " + QString::fromStdString(path.string()));
    // documentCaption shortens the path parts of a title; these lines pin its output for a scan
    // half, a scan title, a word holding a slash, and an explicit second argument of 1.
    EXPECT_EQ(documentCaption("/scans/Roll_4/ir.txt"), "Roll_4/ir.txt");
    EXPECT_EQ(documentCaption("IMAGE of /scans/Roll_4.nbx"), "IMAGE of Roll_4.nbx");
    // A '/' inside a word (a title made from "a/pic.png") starts no path.
    EXPECT_EQ(documentCaption("Copy 1 of a/pic.png"), "Copy 1 of a/pic.png");
    EXPECT_EQ(documentCaption("IMAGE of /scans/Roll_4.nbx", 1), "IMAGE of scans/Roll_4.nbx");
}

TEST_F(DocumentWindowsTest, TheWindowMenuListsAndActivatesTheDocuments) {
    std::vector<CDemoDoc*> docs;
    for (const char* name : {"one.bmp", "two.bmp", "three.bmp"}) {
        const fs::path path = app_.folder() / name;
        ASSERT_TRUE(makeTestImage(60, 40)->Save(path.string().c_str(), KIT_FORMAT_BMP));
        docs.push_back(app_.open(path));
        ASSERT_NE(docs.back(), nullptr);
    }
    // Cascading lays the three frames out in order before the menu is shown.
    app_.frame().runCommand(nullptr, ID_WINDOW_CASCADE);
    QMenu* menu = app_.frame().windowMenu();
    ASSERT_NE(menu, nullptr);
    menu->popup(app_.frame().mapToGlobal(QPoint(200, 30)));
    pumpEvents(50);
    QStringList entries;
    QAction* first = nullptr;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->text().contains(".bmp")) {
            entries << a->text();
            if (a->text().contains("one.bmp"))
                first = a;
        }
    // The entries are numbered in the order the documents were opened, and each number is its
    // access key.
    EXPECT_EQ(entries, (QStringList{"&1 one.bmp", "&2 two.bmp", "&3 three.bmp"}));
    ASSERT_NE(first, nullptr);
    QPixmap shot = app_.frame().grab();
    {
        // The popup is a window of its own, so its grab is painted onto the frame's shot at its
        // place to record the two together.
        QPainter painter(&shot);
        painter.drawPixmap(app_.frame().mapFromGlobal(menu->pos()), menu->grab());
    }
    save(shot, "demo_window_menu.png");
    // Triggering the first entry must make its document's view the active one, even though a
    // different window is active after the cascade.
    first->trigger();
    menu->hide();
    pumpEvents();
    EXPECT_EQ(app_.frame().activeView(), viewOf(docs[0]));
}

TEST_F(DocumentWindowsTest, TheCaptureDialogHasTheIconButtons) {
    bool checked = false;
    // The callback runs when the modal Capture dialog appears and has to close it itself, or
    // runCommand would never return; without the buttons it rejects the dialog instead.
    whenShown<DlgCapture>([&](DlgCapture* d) {
        auto* ok = d->findChild<IconButton*>("ok");
        auto* cancel = d->findChild<IconButton*>("cancel");
        EXPECT_NE(ok, nullptr);
        EXPECT_NE(cancel, nullptr);
        if (ok && cancel) {
            EXPECT_FALSE(ok->icon().isNull());
            EXPECT_FALSE(cancel->icon().isNull());
            cancel->click();
        } else {
            d->reject();
        }
        checked = true;
    });
    app_.frame().runCommand(nullptr, ID_IMAGE_CAPTURE);
    pumpEvents();
    // checked proves the callback ran, so a dialog that never opened cannot pass the test.
    EXPECT_TRUE(checked);
    EXPECT_TRUE(app_.documents().empty()) << "Cancel captures nothing";
}

TEST_F(DocumentWindowsTest, AFileWhoseExtensionLiesOpensByItsContent) {
    const fs::path path = app_.folder() / "photo.png";
    // JPEG data under a .png name must open with its size and no message.
    ASSERT_TRUE(makeTestImage(20, 10)->Save(path.string().c_str(), KIT_FORMAT_JPG));
    CDemoDoc* doc = app_.open(path);
    ASSERT_NE(doc, nullptr) << dialogs_.messageTexts().join("; ").toStdString();
    EXPECT_EQ(doc->image->GetWidth(), 20u);
    EXPECT_EQ(doc->image->GetHeight(), 10u);
    EXPECT_TRUE(dialogs_.messages().empty());

    const fs::path junk = app_.folder() / "junk.png";
    {
        FILE* f = std::fopen(junk.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a picture at all", f);
        std::fclose(f);
    }
    // Text under a picture extension that no reader decodes is refused, with exactly one message.
    EXPECT_EQ(app_.open(junk), nullptr);
    ASSERT_EQ(dialogs_.messages().size(), 1u) << "a file that nothing decodes is still refused";
}

}  // namespace
