// A save never silently throws away depth: saving over a file that holds more than the picture
// (16-bit samples, more colour samples, an alpha channel the format keeps) asks first, says
// what would be lost and offers Save As as the default answer, on Close, Close All and Exit
// alike; Save As of such a document under a new name says what the copy lacks. The files are
// made and read back by numpy, tifffile and PIL.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/framework/ImageCommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/tests/support/ModalDialogs.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

// Python lines that write the picture file named by sys.argv[1]; `a` is a 30 x 40 ramp.
const std::string kRamp =
    "import sys, numpy as np, tifffile; from PIL import Image; f = sys.argv[1]; "
    "a = np.indices((30, 40)).sum(0) * 700; ";
const std::string kRgb16Tiff =
    kRamp +
    "tifffile.imwrite(f, np.dstack([a, a // 2, a // 3]).astype(np.uint16), "
    "photometric='rgb')";
const std::string kRgb8Tiff =
    kRamp + "tifffile.imwrite(f, np.dstack([a, a, a]).astype(np.uint8), photometric='rgb')";
const std::string kCmykTiff = kRamp +
                              "tifffile.imwrite(f, np.dstack([a, a, a, a]).astype(np.uint8), "
                              "photometric='separated')";
// 16-bit grey in the format of the file's extension (PNG, JPEG-2000).
const std::string kGrey16Png = kRamp + "Image.fromarray(a.astype(np.uint16)).save(f)";
const std::string kRgbaPng =
    kRamp + "Image.fromarray(np.dstack([a, a, a, a]).astype(np.uint8), 'RGBA').save(f)";

// Bits a sample and samples a pixel of the file as tifffile or PIL read it.
std::string depthOf(const fs::path& path) {
    return pythonOutput(
        "import sys; f = sys.argv[1]\n"
        "if f.endswith('.tif'):\n"
        "    import tifffile; p = tifffile.TiffFile(f).pages[0]\n"
        "    print(p.bitspersample, p.samplesperpixel)\n"
        "else:\n"
        "    from PIL import Image; m = Image.open(f).mode\n"
        "    print({'I;16': '16 1', 'I': '16 1', 'RGBA': '8 4', 'RGB': '8 3', 'L': '8 1', 'P': '8 "
        "1',"
        " 'LA': '8 2'}[m])",
        path);
}

class SaveDepthTest : public ::testing::Test {
  protected:
    // The picture file `name` in a scan folder, written by `script`, opened and changed by
    // `command`.
    CDemoDoc* openChanged(const std::string& name, const std::string& script,
                          int command = ID_IMAGE_NEGATIVE) {
        const fs::path folder = app_.folder() / "Roll_1";
        fs::create_directories(folder);
        const fs::path path = folder / name;
        EXPECT_EQ(pythonOutput(script, path), "");
        CDemoDoc* doc = app_.open(path);
        if (doc) {
            app_.frame().runCommand(viewOf(doc), command);
            waitUntil([doc] { return !doc->WorkerRunning(); });
            pumpEvents(150);
            EXPECT_TRUE(doc->IsModified());
        }
        return doc;
    }
    // The questions and notices about depth asked so far.
    std::vector<MessageRequest> depthMessages() const {
        std::vector<MessageRequest> found;
        for (const MessageRequest& m : dialogs_.messages())
            if (m.text.contains(" holds "))
                found.push_back(m);
        return found;
    }

    ScriptedDialogs dialogs_;
    DemoTestApp app_;
};

// Each kind of file that holds more: Cancel keeps document and file, Overwrite writes the
// picture as it is; a file that holds no more is saved without a question.
TEST_F(SaveDepthTest, SavingOverADeeperFileAsksSayingWhatWouldBeLost) {
    struct Case {
        std::string name, script;
        int command;
        QString loss;               // the lines of the question before the question itself
        std::string before, after;  // depthOf the file
    };
    const Case cases[] = {
        {"vs.tif", kRgb16Tiff, ID_IMAGE_NEGATIVE, "vs.tif holds 16 bits a sample; saving writes 8.",
         "16 3", "8 3"},
        {"grey.png", kGrey16Png, ID_IMAGE_NEGATIVE,
         "grey.png holds 16 bits a sample; saving writes 8.", "16 1", "8 1"},
        {"grey.jp2", kGrey16Png, ID_IMAGE_NEGATIVE,
         "grey.jp2 holds 16 bits a sample; saving writes 8.", "16 1", "8 1"},
        {"cmyk.tif", kCmykTiff, ID_IMAGE_NEGATIVE,
         "cmyk.tif holds 4 colour samples a pixel; saving writes 3.", "8 4", "8 3"},
        {"alpha.png", kRgbaPng, ID_ALPHA_REMOVE,
         "alpha.png holds an alpha channel; saving writes none.", "8 4", "8 3"},
        {"plain.tif", kRgb8Tiff, ID_IMAGE_NEGATIVE, "", "8 3", "8 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.clear();
        CDemoDoc* doc = openChanged(c.name, c.script, c.command);
        ASSERT_NE(doc, nullptr);
        const fs::path path = app_.folder() / "Roll_1" / c.name;
        EXPECT_EQ(depthOf(path), c.before);
        if (!c.loss.isEmpty()) {
            const std::string bytes = synthetic::readFile(path);
            dialogs_.queueAnswer(DialogAnswer::Yes);  // Save changes to ...?
            dialogs_.queueAnswer(DialogAnswer::Cancel);
            app_.frame().action(ID_FILE_CLOSE)->trigger();
            pumpEvents();
            const std::vector<MessageRequest> messages = depthMessages();
            ASSERT_EQ(messages.size(), 1u);
            const MessageRequest& asked = messages.front();
            EXPECT_EQ(asked.text.toStdString(), c.loss.toStdString() +
                                                    "\n\nSave under another name, or overwrite " +
                                                    c.name + " all the same?");
            EXPECT_EQ(asked.buttons, MessageButtons::SaveAsOverwriteCancel);
            EXPECT_EQ(asked.icon, MessageIcon::Warning);
            EXPECT_EQ(app_.documents().size(), 1u) << "Cancel keeps the document";
            EXPECT_EQ(synthetic::readFile(path), bytes) << "and the file";
            dialogs_.queueAnswer(DialogAnswer::Yes);
            dialogs_.queueAnswer(DialogAnswer::Overwrite);
        } else {
            dialogs_.queueAnswer(DialogAnswer::Yes);
        }
        app_.frame().action(ID_FILE_CLOSE)->trigger();
        pumpEvents();
        EXPECT_TRUE(app_.documents().empty());
        EXPECT_EQ(depthOf(path), c.after);
        EXPECT_EQ(depthMessages().size(), c.loss.isEmpty() ? 0u : 2u);
    }
}

// Close All and Exit ask as Close does; cancelling the question stops them.
TEST_F(SaveDepthTest, CloseAllAndExitAskToo) {
    CDemoDoc* doc = openChanged("vs.tif", kRgb16Tiff);
    ASSERT_NE(doc, nullptr);
    for (int command : {ID_WINDOW_CLOSEALL, ID_APP_EXIT}) {
        SCOPED_TRACE(command);
        dialogs_.clear();
        dialogs_.queueAnswer(DialogAnswer::Yes);
        dialogs_.queueAnswer(DialogAnswer::Cancel);
        app_.frame().action(command)->trigger();
        pumpEvents();
        ASSERT_EQ(depthMessages().size(), 1u);
        EXPECT_TRUE(depthMessages().front().text.startsWith(
            "vs.tif holds 16 bits a sample; saving writes 8."));
        EXPECT_EQ(app_.documents().size(), 1u);
        EXPECT_TRUE(app_.frame().isVisible());
    }
    EXPECT_EQ(depthOf(app_.folder() / "Roll_1" / "vs.tif"), "16 3");
}

// Save As: to a new name it says what the copy lacks, as the true-colour GIF notice does, and
// leaves the deep file as it was; onto another deep file it asks, and Save As there picks a
// third name.
TEST_F(SaveDepthTest, SaveAsWarnsForANewNameAndAsksForADeeperFile) {
    CDemoDoc* doc = openChanged("vs.tif", kRgb16Tiff);
    ASSERT_NE(doc, nullptr);
    const fs::path folder = app_.folder() / "Roll_1";
    const std::string deep = synthetic::readFile(folder / "vs.tif");
    dialogs_.queueFile(QString::fromStdString((folder / "copy.tif").string()));
    app_.frame().action(ID_FILE_SAVE_AS)->trigger();
    pumpEvents();
    ASSERT_EQ(depthMessages().size(), 1u);
    EXPECT_EQ(depthMessages().front().text.toStdString(),
              "vs.tif holds 16 bits a sample; saving writes 8.");
    EXPECT_EQ(depthMessages().front().buttons, MessageButtons::Ok);
    EXPECT_EQ(depthMessages().front().icon, MessageIcon::Information);
    EXPECT_EQ(depthOf(folder / "copy.tif"), "8 3");
    EXPECT_EQ(synthetic::readFile(folder / "vs.tif"), deep);
    EXPECT_EQ(doc->GetPathName().toStdString(), (folder / "copy.tif").string());

    dialogs_.clear();
    ASSERT_EQ(pythonOutput(kRgb16Tiff, folder / "other.tif"), "");
    const std::string other = synthetic::readFile(folder / "other.tif");
    dialogs_.queueFile(QString::fromStdString((folder / "other.tif").string()));
    dialogs_.queueAnswer(DialogAnswer::SaveAs);
    dialogs_.queueFile(QString::fromStdString((folder / "third.tif").string()));
    app_.frame().action(ID_FILE_SAVE_AS)->trigger();
    pumpEvents();
    ASSERT_EQ(depthMessages().size(), 1u) << "no notice after the question";
    EXPECT_TRUE(depthMessages().front().text.startsWith(
        "other.tif holds 16 bits a sample; saving writes 8.\n"));
    EXPECT_EQ(synthetic::readFile(folder / "other.tif"), other);
    EXPECT_EQ(depthOf(folder / "third.tif"), "8 3");
    EXPECT_EQ(doc->GetPathName().toStdString(), (folder / "third.tif").string());
    EXPECT_FALSE(doc->IsModified());
}

// The program's own boxes: after "Save changes to vs.tif?" answered Yes, the question names
// the loss, Save As is its default button, Escape cancels, and Return (Save As) leads to the
// file dialog, whose new file gets the picture while vs.tif keeps its 16 bits. Save As under a
// new name shows the notice.
TEST(SaveDepthQuestion, TheRealBoxDefaultsToSaveAs) {
    DemoTestApp app;
    const fs::path folder = app.folder() / "Roll_1";
    fs::create_directories(folder);
    const fs::path path = folder / "vs.tif";
    ASSERT_EQ(pythonOutput(kRgb16Tiff, path), "");
    CDemoDoc* doc = app.open(path);
    ASSERT_NE(doc, nullptr);
    app.frame().runCommand(viewOf(doc), ID_IMAGE_NEGATIVE);
    ASSERT_TRUE(waitUntil([doc] { return !doc->WorkerRunning(); }));
    pumpEvents(150);

    QString text, defaultButton;
    QStringList buttons;
    auto answerDepth = [&](Qt::Key key, bool screenshot) {
        whenShown<QMessageBox>([&, key, screenshot](QMessageBox* box) {
            box->button(QMessageBox::Yes)->click();  // Save changes to vs.tif?
            whenShown<QMessageBox>([&, key, screenshot](QMessageBox* depth) {
                text = depth->text();
                buttons.clear();
                for (QAbstractButton* b : depth->buttons())
                    buttons << b->text().remove(QLatin1Char('&'));
                defaultButton = depth->defaultButton()
                                    ? depth->defaultButton()->text().remove(QLatin1Char('&'))
                                    : QString();
                if (screenshot) {
                    EXPECT_TRUE(
                        saveWithDialog(app.frame(), *depth, "demo_save_depth_question.png"));
                }
                QTest::keyClick(depth, key);
            });
        });
    };
    answerDepth(Qt::Key_Escape, true);
    app.frame().action(ID_FILE_CLOSE)->trigger();
    pumpEvents();
    EXPECT_EQ(text.toStdString(),
              "vs.tif holds 16 bits a sample; saving writes 8.\n\nSave under another name, or "
              "overwrite vs.tif all the same?");
    EXPECT_EQ(buttons.size(), 3);
    EXPECT_TRUE(buttons.contains("Overwrite"));
    EXPECT_EQ(defaultButton.toStdString(), "Save As...");
    EXPECT_EQ(app.documents().size(), 1u) << "Escape cancels the close";
    EXPECT_EQ(depthOf(path), "16 3");

    const fs::path copy = folder / "vs-8bit.tif";
    text.clear();
    answerDepth(Qt::Key_Return, false);
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        // Only once the question is answered: the file dialog comes after it.
        typeFileName(dialog, copy);
    });
    app.frame().action(ID_FILE_CLOSE)->trigger();
    pumpEvents();
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(app.documents().empty());
    EXPECT_EQ(depthOf(copy), "8 3");
    EXPECT_EQ(depthOf(path), "16 3");

    // Save As of the deep file under a new name: the notice, with the information icon.
    doc = app.open(path);
    ASSERT_NE(doc, nullptr);
    const fs::path second = folder / "second.tif";
    QString notice;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        whenShown<QMessageBox>([&](QMessageBox* box) {
            notice = box->text();
            icon = box->icon();
            EXPECT_TRUE(saveWithDialog(app.frame(), *box, "demo_save_as_depth_notice.png"));
            QTest::keyClick(box, Qt::Key_Return);
        });
        typeFileName(dialog, second);
    });
    app.frame().action(ID_FILE_SAVE_AS)->trigger();
    pumpEvents();
    EXPECT_EQ(notice.toStdString(), "vs.tif holds 16 bits a sample; saving writes 8.");
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(depthOf(second), "8 3");
    EXPECT_EQ(depthOf(path), "16 3");
}

}  // namespace
