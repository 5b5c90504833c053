// No lost edits: a command that changes the picture marks the document modified, undoing
// back to the saved state clears the mark, and Close, Close All and Exit ask "Save changes to
// %s?" (Yes / No / Cancel) for modified documents; Save writes the document's own file, read
// back by PIL. Raw scans keep their own save rule and are never asked about.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <cstdio>

#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/framework/ImageCommandIds.h"
#include "platform/kit/KitImage.h"
#include "demo/ui/tests/support/ModalDialogs.h"
#include "platform/ui/ScriptedDialogs.h"
#include "demo/tests/support/SyntheticScan.h"

namespace fs = std::filesystem;

namespace {

// The RGB of pixel (x, y) (top-down) as PIL reads the file, or what PIL said when it cannot.
std::string pilPixel(const fs::path& path, int x, int y) {
    return pythonOutput(
        "import sys; from PIL import Image; im = "
        "Image.open(sys.argv[1]).convert('RGB'); print(*im.getpixel((" +
            std::to_string(x) + ", " + std::to_string(y) + ")))",
        path);
}

class ModifiedDocumentsTest : public ::testing::Test {
  protected:
    // A BMP file of the test picture, opened as a document.
    CDemoDoc* openPicture(const std::string& name) {
        const fs::path path = app_.folder() / name;
        auto image = makeTestImage(40, 30);
        EXPECT_TRUE(image->Save(path.string().c_str(), KIT_FORMAT_BMP));
        return app_.open(path);
    }
    void run(CDemoDoc* doc, int id) {
        app_.frame().runCommand(viewOf(doc), id);
        waitUntil([doc] { return !doc->WorkerRunning(); });
        pumpEvents(150);  // the worker's last refresh
    }
    QStringList questions() const {
        QStringList texts;
        for (const MessageRequest& m : dialogs_.messages())
            if (m.text.startsWith("Save changes to "))
                texts << m.text;
        return texts;
    }

    ScriptedDialogs dialogs_;
    DemoTestApp app_;
};

TEST_F(ModifiedDocumentsTest, ChangesMarkTheDocumentAndUndoBackToTheSavedStateClearsIt) {
    CDemoDoc* doc = openPicture("a.bmp");
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->IsModified());
    app_.frame().updateCommands();
    EXPECT_TRUE(app_.frame().action(ID_FILE_SAVE)->isEnabled());
    run(doc, ID_IMAGE_NEGATIVE);  // worker command
    EXPECT_TRUE(doc->IsModified());
    run(doc, ID_IMAGE_PSEUDOCOLORS);  // command on the user-interface thread
    EXPECT_TRUE(doc->IsModified());
    run(doc, ID_EDIT_UNDO);
    EXPECT_TRUE(doc->IsModified());
    run(doc, ID_EDIT_UNDO);
    EXPECT_FALSE(doc->IsModified()) << "back at the state of the file";
    run(doc, ID_EDIT_REDO);
    EXPECT_TRUE(doc->IsModified());

    // Saved in the middle of the undo list: that state is the clean one now.
    app_.frame().action(ID_FILE_SAVE)->trigger();
    pumpEvents();
    EXPECT_FALSE(doc->IsModified());
    run(doc, ID_EDIT_UNDO);
    EXPECT_TRUE(doc->IsModified());
    run(doc, ID_EDIT_REDO);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(questions().isEmpty());
}

TEST_F(ModifiedDocumentsTest, SaveWritesTheDocumentsOwnFile) {
    CDemoDoc* doc = openPicture("b.bmp");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(pilPixel(app_.folder() / "b.bmp", 5, 0), "5 0 7");
    run(doc, ID_IMAGE_NEGATIVE);
    // Ctrl+S, by its key sequence on the main window's action.
    QAction* save = app_.frame().action(ID_FILE_SAVE);
    ASSERT_TRUE(save->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_S)));
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    pumpEvents();
    EXPECT_TRUE(dialogs_.fileRequests().empty()) << "no file dialog for a document with a file";
    EXPECT_EQ(pilPixel(app_.folder() / "b.bmp", 5, 0), "250 255 248");
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ModifiedDocumentsTest, CloseAsksAndEachAnswerDoesWhatItSays) {
    CDemoDoc* doc = openPicture("c.bmp");
    ASSERT_NE(doc, nullptr);
    run(doc, ID_IMAGE_NEGATIVE);

    dialogs_.queueAnswer(DialogAnswer::Cancel);
    app_.frame().action(ID_FILE_CLOSE)->trigger();
    pumpEvents();
    ASSERT_EQ(questions(), QStringList{"Save changes to c.bmp?"});
    const MessageRequest& asked = dialogs_.messages().back();
    EXPECT_EQ(asked.buttons, MessageButtons::YesNoCancel);
    ASSERT_EQ(app_.documents().size(), 1u) << "Cancel keeps the document";

    dialogs_.queueAnswer(DialogAnswer::Yes);
    viewOf(doc)->GetParentFrame()->close();  // the window's close button
    pumpEvents();
    EXPECT_TRUE(app_.documents().empty()) << "Yes saves and closes";
    EXPECT_EQ(pilPixel(app_.folder() / "c.bmp", 5, 0), "250 255 248");

    CDemoDoc* again = app_.open(app_.folder() / "c.bmp");
    ASSERT_NE(again, nullptr);
    run(again, ID_IMAGE_NEGATIVE);
    dialogs_.queueAnswer(DialogAnswer::No);
    app_.frame().action(ID_FILE_CLOSE)->trigger();
    pumpEvents();
    EXPECT_TRUE(app_.documents().empty());
    EXPECT_EQ(pilPixel(app_.folder() / "c.bmp", 5, 0), "250 255 248") << "No leaves the file";
}

TEST_F(ModifiedDocumentsTest, CloseAllAndExitAskForEveryModifiedDocument) {
    CDemoDoc* a = openPicture("d.bmp");
    CDemoDoc* b = openPicture("e.bmp");
    CDemoDoc* clean = openPicture("f.bmp");
    ASSERT_TRUE(a && b && clean);
    run(a, ID_IMAGE_NEGATIVE);
    run(b, ID_IMAGE_NEGATIVE);

    dialogs_.queueAnswer(DialogAnswer::No);
    dialogs_.queueAnswer(DialogAnswer::Cancel);
    app_.frame().action(ID_WINDOW_CLOSEALL)->trigger();
    pumpEvents();
    EXPECT_EQ(questions(), (QStringList{"Save changes to d.bmp?", "Save changes to e.bmp?"}));
    EXPECT_EQ(app_.documents().size(), 3u) << "Cancel stops Close All";

    dialogs_.clear();
    dialogs_.queueAnswer(DialogAnswer::Cancel);
    app_.frame().action(ID_APP_EXIT)->trigger();
    pumpEvents();
    EXPECT_EQ(questions(), QStringList{"Save changes to d.bmp?"});
    EXPECT_TRUE(app_.frame().isVisible()) << "Cancel keeps the program running";
    EXPECT_EQ(app_.documents().size(), 3u);

    dialogs_.clear();
    dialogs_.queueAnswer(DialogAnswer::No);
    dialogs_.queueAnswer(DialogAnswer::No);
    app_.frame().action(ID_APP_EXIT)->trigger();
    pumpEvents();
    EXPECT_EQ(questions().size(), 2);
    EXPECT_TRUE(app_.documents().empty());
}

TEST_F(ModifiedDocumentsTest, RawScansAreNotAsked) {
    synthetic::Picture vis(40, 30, 3, 5000), ir(40, 30, 1, 12000);
    const auto files =
        synthetic::writeScan({app_.folder(), "Roll_", 1, 1000, false, &vis, &ir, &ir});
    CDemoDoc* infrared = app_.open(files.descriptor);
    ASSERT_NE(infrared, nullptr);
    CDemoDoc* visible = infrared->linkedDoc;
    ASSERT_NE(visible, nullptr);
    run(visible, ID_IMAGE_NEGATIVE);
    EXPECT_FALSE(visible->IsModified());
    app_.frame().updateCommands();
    EXPECT_FALSE(app_.frame().action(ID_FILE_SAVE)->isEnabled()) << "Save 48-bits Tiff saves";
    app_.frame().action(ID_WINDOW_CLOSEALL)->trigger();
    pumpEvents();
    EXPECT_TRUE(questions().isEmpty());
    EXPECT_TRUE(app_.documents().empty());
}

// The program's own question box (no scripted answers): shown over the main window, Cancel
// keeps the document, No closes it.
TEST(SaveQuestion, TheRealQuestionBoxAnswersAsItSays) {
    DemoTestApp app;
    const fs::path path = app.folder() / "g.bmp";
    ASSERT_TRUE(makeTestImage(120, 90)->Save(path.string().c_str(), KIT_FORMAT_BMP));
    CDemoDoc* doc = app.open(path);
    ASSERT_NE(doc, nullptr);
    app.frame().runCommand(viewOf(doc), ID_IMAGE_NEGATIVE);
    ASSERT_TRUE(waitUntil([doc] { return !doc->WorkerRunning(); }));
    pumpEvents(150);
    ASSERT_TRUE(doc->IsModified());

    QString text;
    QStringList buttons;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        for (QAbstractButton* b : box->buttons())
            buttons << QString::number(int(box->buttonRole(b))) + ":" +
                           b->text().remove(QLatin1Char(0x26));
        QPixmap shot = app.frame().grab();
        QPainter painter(&shot);
        const QPoint at = app.frame().mapFromGlobal(box->mapToGlobal(QPoint()));
        painter.drawPixmap(at.x() > 0 ? at
                                      : QPoint((shot.width() - box->width()) / 2,
                                               (shot.height() - box->height()) / 2),
                           box->grab());
        painter.end();
        EXPECT_TRUE(shot.save(
            QString::fromStdString((artefactsFolder() / "demo_save_question.png").string())));
        box->button(QMessageBox::Cancel)->click();
    });
    app.frame().action(ID_FILE_CLOSE)->trigger();
    pumpEvents();
    EXPECT_EQ(text, "Save changes to g.bmp?");
    EXPECT_EQ(buttons.size(), 3);
    EXPECT_EQ(app.documents().size(), 1u);

    whenShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    viewOf(doc)->GetParentFrame()->close();
    pumpEvents();
    EXPECT_TRUE(app.documents().empty());
}

// At Exit each question is asked with its window in front, and names the window as its title
// does: two files of one name in two folders are told apart by their folders, and a copy of a
// raw scan's window is named by its caption, not by the whole path in its title.
TEST(SaveQuestion, EachQuestionBringsItsWindowForwardAndNamesItAsItsTitleDoes) {
    DemoTestApp app;
    app.app().startFolder = app.folder().string();
    auto edit = [&](CDemoDoc* doc) {
        app.frame().runCommand(viewOf(doc), ID_IMAGE_NEGATIVE);
        ASSERT_TRUE(waitUntil([doc] { return !doc->WorkerRunning(); }));
        pumpEvents(150);
        ASSERT_TRUE(doc->IsModified());
    };
    std::vector<CDemoDoc*> docs;
    for (const char* folder : {"File_Prefix_3", "File_Prefix_4"}) {
        const fs::path path = app.folder() / folder / "vs.tif";
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(makeTestImage(240, 120)->Save(path.string().c_str(), KIT_FORMAT_TIF));
        CDemoDoc* doc = app.open(path);
        ASSERT_NE(doc, nullptr);
        edit(doc);
        docs.push_back(doc);
    }
    synthetic::Picture vis(40, 30, 3, 5000), ir(40, 30, 1, 12000);
    const auto scan = synthetic::writeScan({app.folder(), "Roll_", 1, 1000, false, &vis, &ir, &ir});
    CDemoDoc* infrared = app.open(scan.descriptor);  // its Defaults dialog is cancelled
    ASSERT_NE(infrared, nullptr);
    app.frame().runCommand(viewOf(infrared), ID_WINDOW_DUPLICATE);
    pumpEvents(50);
    CDemoDoc* copy = app.documents().back();
    ASSERT_TRUE(copy->GetTitle().startsWith("Copy ")) << copy->GetTitle().toStdString();
    edit(copy);
    const QString copyCaption = viewOf(copy)->GetParentFrame()->windowTitle();
    ASSERT_EQ(copyCaption.toStdString(), "Copy 1 of Roll_1/ir.txt");
    // The first question is about a window behind others.
    app.frame().mdiArea()->setActiveSubWindow(viewOf(docs[1])->GetParentFrame());
    pumpEvents();

    struct Asked {
        QString text;
        QString windowInFront;
        QString size;  // the status bar's size pane
    };
    std::vector<Asked> asked;
    std::function<void(QMessageBox*)> answer = [&](QMessageBox* box) {
        QMdiSubWindow* front = app.frame().mdiArea()->activeSubWindow();
        asked.push_back(
            {box->text(), front ? front->windowTitle() : QString(), app.frame().paneText(4)});
        if (asked.size() == 1) {
            EXPECT_TRUE(
                saveWithDialog(app.frame(), *box, "demo_save_question_names_its_window.png"));
        }
        if (asked.size() < 3)
            whenShown<QMessageBox>(answer);
        box->button(QMessageBox::No)->click();
    };
    whenShown<QMessageBox>(answer);
    app.frame().action(ID_APP_EXIT)->trigger();
    pumpEvents(50);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].text.toStdString(), "Save changes to File_Prefix_3/vs.tif?");
    EXPECT_EQ(asked[0].windowInFront.toStdString(), "File_Prefix_3/vs.tif");
    EXPECT_EQ(asked[0].size.toStdString(), "(240x120x24)");
    EXPECT_EQ(asked[1].text.toStdString(), "Save changes to File_Prefix_4/vs.tif?");
    EXPECT_EQ(asked[1].windowInFront.toStdString(), "File_Prefix_4/vs.tif");
    EXPECT_EQ(asked[2].text.toStdString(), "Save changes to Copy 1 of Roll_1/ir.txt?");
    EXPECT_EQ(asked[2].windowInFront.toStdString(), "Copy 1 of Roll_1/ir.txt");
    EXPECT_EQ(asked[2].size.toStdString(), "(40x30x24)");
    EXPECT_TRUE(app.documents().empty());
}

}  // namespace
