/*
 * Drives the demo's document layer through its main frame's commands, the way a user would, and
 * checks the results on disk, in the dialogs and in the documents. ScriptedDialogs stands in for
 * the file and message dialogs: answers and file names are queued before a command runs, and the
 * texts shown are read back afterwards. DemoTestApp owns the documents, the temporary folder and
 * the frame, and both fixture members are rebuilt for every test. Two worker commands are
 * registered once per suite and run on each document's worker, with waitUntil polling for their
 * end. DemoPairTest adds scans written to disk as a descriptor with visible and infrared halves,
 * and covers how those halves link, load, refuse damage and clean up their reload copies.
 */
#include <gtest/gtest.h>

#include <QScrollBar>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include "demo/rawscan/RawScanError.h"
#include "demo/ui/framework/CChildFrame.h"

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "platform/ui/ScriptedDialogs.h"
#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/framework/WorkerCommands.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBumpCommand = 40001;  // adds 1 to the red of pixel (0, 0)
constexpr int kSlowCommand = 40002;  // runs until cancelled, 1 % per 20 ms
std::atomic<bool> slowCommandRanOut{false};  // the slow command ended without being cancelled

// Width and height of an image file as PIL reads it, or what PIL said when it cannot.
std::string pilSize(const fs::path& path) {
    // im.load() makes PIL decode the pixel data as well as the header, so a file with a sound
    // header but broken data still yields an error text rather than a size.
    return pythonOutput(
        "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
        "im.load(); print(im.size[0], im.size[1])",
        path);
}

// Reads the whole file in binary; a file that cannot be opened gives an empty string, which then
// fails any comparison with expected contents.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fixture for every test in this file; the registered commands outlive each test because they are
// set up once per suite.
class DemoDocumentTest : public ::testing::Test {
  protected:
    // Both ids are registered before any test runs, so StartImageCommand can find them by number.
    static void SetUpTestSuite() {
        registerWorkerCommand(kBumpCommand, {[](CDemoDoc& doc) {
                                                 KitRGBQuad c =
                                                     doc.image->GetPixelColor(0, 0, false);
                                                 // The cast wraps 255 to 0; the tests bump a pixel
                                                 // whose red starts at 0, so it counts 1, 2, 3 and so
                                                 // on.
                                                 c.red = uint8_t(c.red + 1);
                                                 doc.image->SetPixelColor(0, 0, c);
                                             },
                                             true});
        registerWorkerCommand(kSlowCommand,
                              {[](CDemoDoc& doc) {
                                   // A minute at the most, so that a stop never asked for
                                   // cannot hold the test for ever; it says so.
                                   for (int i = 0; i < 3000 && doc.image->GetEscape() == 0; ++i) {
                                       // Progress climbs one point per round and is held at 99, so
                                       // it never reports completion while the command is still
                                       // looping.
                                       doc.image->SetProgress(std::min(99, i + 1));
                                       std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                   }
                                   // A set escape flag ends the loop early, and the throw marks
                                   // the run as cancelled rather than finished.
                                   if (doc.image->GetEscape() != 0)
                                       throw std::runtime_error("Cancelled");
                                   // Reached only when all 3000 rounds ran, about 60 seconds at 20
                                   // ms each, with no stop asked for.
                                   slowCommandRanOut = true;
                               },
                               false});
    }

    // Starts a worker command and blocks until the document's worker has stopped, so the next step
    // sees the finished image and undo state.
    void runToEnd(CDemoDoc* doc, int id) {
        ASSERT_TRUE(doc->StartImageCommand(id));
        ASSERT_TRUE(waitUntil([doc] { return !doc->WorkerRunning(); }));
    }

    ScriptedDialogs dialogs_;
    DemoTestApp app_;
};

// Each format is saved through Save As with the path queued as the dialog's answer, then reopened
// by the demo and, independently, by PIL.
TEST_F(DemoDocumentTest, EveryWrittenFormatSurvivesSaveAsAndOpenAndPilReadsIt) {
    const char* names[] = {"a.bmp", "a.gif", "a.jpg", "a.png", "a.tif"};
    for (const char* name : names) {
        CDemoDoc* doc = app_.adopt(makeTestImage(21, 13));
        const fs::path path = app_.folder() / name;
        dialogs_.queueFile(QString::fromStdString(path.string()));
        app_.frame().runCommand(viewOf(doc), ID_FILE_SAVE_AS);
        // On failure the messages the demo showed are printed, which usually say why the save did
        // not happen.
        ASSERT_TRUE(fs::exists(path)) << name << dialogs_.messageTexts().join("|").toStdString();
        // After Save As the title is the bare file name, not the full path.
        EXPECT_EQ(doc->GetTitle().toStdString(), name);
        CDemoDoc* again = app_.open(path);
        ASSERT_NE(again, nullptr) << name;
        EXPECT_EQ(again->image->GetWidth(), 21u);
        EXPECT_EQ(again->image->GetHeight(), 13u);
        EXPECT_EQ(pilSize(path), "21 13") << name;
    }
}

// One TIFF file holding three pages of different sizes: 10, 12 and 4 pixels wide.
TEST_F(DemoDocumentTest, ThreeTiffPagesOpenAsThreeDocuments) {
    auto p1 = makeTestImage(10, 10), p2 = makeTestImage(12, 8), p3 = makeTestImage(4, 4);
    KitImage* pages[] = {p1.get(), p2.get(), p3.get()};
    const fs::path path = app_.folder() / "x.tif";
    ASSERT_TRUE(p1->Save(path.c_str(), pages, 3, KIT_FORMAT_TIF)) << p1->GetLastError();
    // The queued Ok answers the "Read all?" question, so each extra page opens as its own
    // document.
    dialogs_.queueAnswer(DialogAnswer::Ok);
    ASSERT_NE(app_.open(path), nullptr);
    EXPECT_TRUE(dialogs_.messageTexts().contains("File with 3 images. Read all?"));
    // Extra pages are titled with the file name and a page number in brackets; the first page
    // keeps the plain name.
    ASSERT_NE(app_.findByTitle("x.tif (2)"), nullptr);
    ASSERT_NE(app_.findByTitle("x.tif (3)"), nullptr);
    EXPECT_EQ(app_.findByTitle("x.tif (2)")->image->GetWidth(), 12u);
    EXPECT_EQ(app_.findByTitle("x.tif (3)")->image->GetWidth(), 4u);
}

// An icon whose directory lists 300 entries (all naming one small bitmap): the first 256 are
// offered, and the user is told that the rest are left out.
TEST_F(DemoDocumentTest, IconDirectoryOfHundredsOffersTheFirst256AndSaysSo) {
    std::vector<uint8_t> one;
    ASSERT_TRUE(makeTestImage(6, 4)->Encode(one, KIT_FORMAT_ICO));
    // An ICO file is a 6-byte header followed by one 16-byte entry per image, so the image data
    // starts at 6 + 16 × 300 = 4806.
    const uint32_t count = 300, directory = 6 + 16 * count;
    std::vector<uint8_t> bytes(one.begin(), one.begin() + 6);
    // The entry count sits little-endian at bytes 4 and 5 of the header: 300 is stored as 44 and
    // 1.
    bytes[4] = uint8_t(count), bytes[5] = uint8_t(count >> 8);
    for (uint32_t i = 0; i < count; ++i) {
        // Bytes 6 to 17 of the one-image file are its entry's size and colour fields; every copy
        // reuses them unchanged.
        bytes.insert(bytes.end(), one.begin() + 6, one.begin() + 18);
        // Each entry ends in a 4-byte little-endian offset; all 300 point at 4806, and the two
        // high bytes are zero because 4806 fits in 16 bits.
        bytes.insert(bytes.end(), {uint8_t(directory), uint8_t(directory >> 8), 0, 0});
    }
    // The single bitmap follows the one-image file's 6-byte header and its one 16-byte entry,
    // which end at byte 22.
    bytes.insert(bytes.end(), one.begin() + 22, one.end());
    const fs::path path = app_.folder() / "many.ico";
    synthetic::writeFile(path, std::string(bytes.begin(), bytes.end()));
    // Two answers in the order the dialogs appear: Ok for the notice about entries left out, then
    // Cancel for the question about reading every image.
    dialogs_.queueAnswer(DialogAnswer::Ok);      // the notice
    dialogs_.queueAnswer(DialogAnswer::Cancel);  // "Read all?"
    ASSERT_NE(app_.open(path), nullptr) << dialogs_.messageTexts().join("|").toStdString();
    EXPECT_TRUE(dialogs_.messageTexts().contains(
        "ICO: the file lists 300 images; only the first 256 are read"));
    EXPECT_TRUE(dialogs_.messageTexts().contains("File with 256 images. Read all?"));
}

// Each name must fail to save: the file already there keeps its bytes, exactly one message
// explains the failure, and the document keeps its old title.
TEST_F(DemoDocumentTest, FailedSaveAsReportsAndLeavesTheTargetAlone) {
    CDemoDoc* doc = app_.adopt(makeTestImage(8, 8));
    for (const char* name : {"x.nbx", "x.wbm", "noextension"}) {
        const fs::path path = app_.folder() / name;
        synthetic::writeFile(path, "precious bytes");
        // Clearing the dialogs each round makes the single-message check apply to that name alone.
        dialogs_.clear();
        dialogs_.queueFile(QString::fromStdString(path.string()));
        app_.frame().runCommand(viewOf(doc), ID_FILE_SAVE_AS);
        EXPECT_EQ(fileBytes(path), "precious bytes") << name;
        ASSERT_EQ(dialogs_.messages().size(), 1u) << name;
        EXPECT_FALSE(dialogs_.messages()[0].text.isEmpty());
        EXPECT_NE(doc->GetTitle().toStdString(), name);
        if (std::string(name) == "x.nbx") {
            // The kit's own text for a format it cannot write.
            EXPECT_EQ(dialogs_.messages()[0].text,
                      "cannot encode: image format 16 cannot be written");
        }
    }
}

// BMP content under an extension the reader does not treat as BMP must still open, with its width
// of 6 read back.
TEST_F(DemoDocumentTest, AnUnknownExtensionOpensByProbing) {
    const fs::path path = app_.folder() / "picture.cur";
    ASSERT_TRUE(makeTestImage(6, 5)->Save(path.c_str(), KIT_FORMAT_BMP));
    CDemoDoc* doc = app_.open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->image->GetWidth(), 6u);
}

// The undo stack holds 8 states, so a ninth command drops the oldest one.
TEST_F(DemoDocumentTest, NineCommandsKeepEightUndoStatesAndANewCommandClearsRedo) {
    CDemoDoc* doc = app_.adopt(makeTestImage(4, 4));
    for (int i = 0; i < 9; ++i)
        runToEnd(doc, kBumpCommand);
    EXPECT_EQ(doc->undoLevel, 8);
    // Nine bumps from a red of 0 leave 9; the kept states hold reds 1 to 8, saved before the
    // second to ninth bumps, and the state with red 0 is gone.
    EXPECT_EQ(doc->image->GetPixelColor(0, 0).red, 9);
    EXPECT_EQ(doc->undoImages[0]->GetPixelColor(0, 0).red, 1) << "the first state is gone";
    app_.frame().runCommand(viewOf(doc), ID_EDIT_UNDO);
    app_.frame().runCommand(viewOf(doc), ID_EDIT_UNDO);
    // Two undos step the level from 8 to 6 and the red from 9 to 7, and leave two states to redo.
    EXPECT_EQ(doc->undoLevel, 6);
    EXPECT_EQ(doc->image->GetPixelColor(0, 0).red, 7);
    EXPECT_TRUE(doc->HasRedo());
    app_.frame().updateCommands();
    // The Undo menu text shows the current undo level in brackets beside its shortcut.
    EXPECT_EQ(app_.frame().action(ID_EDIT_UNDO)->text(), "Undo (6)\tCtrl+Z");
    EXPECT_TRUE(app_.frame().action(ID_EDIT_REDO)->isEnabled());
    // A new command after undoing pushes a state at level 7 and drops both redo states.
    runToEnd(doc, kBumpCommand);
    EXPECT_EQ(doc->undoLevel, 7);
    EXPECT_FALSE(doc->HasRedo());
    EXPECT_EQ(doc->image->GetPixelColor(0, 0).red, 8);
}

// ZoomIn steps 0.5 to 0.75 to 1 to 1.5 to 2, then doubles up to 16, where it stays; ZoomOut from 1
// goes 0.75, 0.5, then halves down to 0.125.
TEST_F(DemoDocumentTest, ZoomSequences) {
    CDemoDoc* doc = app_.adopt(makeTestImage(4, 4));
    doc->zoom = 0.5f;
    std::vector<float> in;
    for (int i = 0; i < 8; ++i) {
        doc->ZoomIn();
        in.push_back(doc->zoom);
    }
    EXPECT_EQ(in, (std::vector<float>{0.75f, 1, 1.5f, 2, 4, 8, 16, 16}));
    // Status pane 2 shows the zoom as a percentage: 16 is "1600 %" and 0.125 is "12.5 %".
    EXPECT_EQ(app_.frame().paneText(2), "1600 %");
    doc->NormalViewing();
    std::vector<float> out;
    for (int i = 0; i < 4; ++i) {
        doc->ZoomOut();
        out.push_back(doc->zoom);
    }
    EXPECT_EQ(out, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(app_.frame().paneText(2), "12.5 %");
    app_.frame().updateCommands();
    // At 0.125 Zoom Out is disabled while Normal Viewing, which returns to 1:1, stays enabled.
    EXPECT_FALSE(app_.frame().action(ID_VIEW_ZOOMOUT)->isEnabled()) << "enabled down to 0.125";
    EXPECT_TRUE(app_.frame().action(ID_VIEW_NORMALVIEWING11)->isEnabled());
}

// Adds scans written to the test folder, each a descriptor with a visible picture and an infrared
// picture beside it.
class DemoPairTest : public DemoDocumentTest {
  protected:
    synthetic::ScanFiles writePair(bool withInfrared) {
        // Pictures of 40 by 30 pixels: three channels for the visible half and one for the
        // infrared.
        vis_ = synthetic::Picture(40, 30, 3, 5000);
        ir_ = synthetic::Picture(40, 30, 1, 12000);
        // Without infrared the infrared slot is null, but ir_ is still passed as the last picture
        // either way.
        return synthetic::writeScan(
            {app_.folder(), "Roll_", 1, 1000, false, &vis_, withInfrared ? &ir_ : nullptr, &ir_});
    }
    synthetic::Picture vis_, ir_;
};

TEST_F(DemoPairTest, ADescriptorOpensTheLinkedPair) {
    const auto files = writePair(true);
    // Opening the descriptor returns the infrared document and opens the visible one beside it.
    CDemoDoc* infrared = app_.open(files.descriptor);
    ASSERT_NE(infrared, nullptr);
    const QString descriptor = QString::fromStdString(files.descriptor.string());
    // The visible document is titled "IMAGE of " followed by the descriptor's full path, and is
    // found by that title.
    CDemoDoc* visible = app_.findByTitle("IMAGE of " + descriptor);
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(infrared->GetTitle().toStdString(), files.infraredTxt.string());
    EXPECT_EQ(infrared->linkedDoc, visible);
    EXPECT_EQ(visible->linkedDoc, infrared);
    // Role 2 marks the infrared half and role 1 the visible half.
    EXPECT_EQ(infrared->rawScanRole, 2);
    EXPECT_EQ(visible->rawScanRole, 1);
    EXPECT_EQ(visible->image->GetWidth(), 40u);

    // Zoom goes to both.
    app_.frame().runCommand(viewOf(visible), ID_VIEW_ZOOMIN);
    // Zooming the visible view from 1 to 1.5 also moves its infrared partner to 1.5.
    EXPECT_EQ(infrared->zoom, 1.5f);

    // A duplicate is a plain document and outlives the pair; closing either closes both.
    app_.frame().runCommand(viewOf(infrared), ID_WINDOW_DUPLICATE);
    ASSERT_EQ(app_.documents().size(), 3u);
    app_.frame().runCommand(viewOf(infrared), ID_FILE_CLOSE);
    // Pending events are processed first, so the counts are checked after the closing has actually
    // taken place.
    pumpEvents();
    ASSERT_EQ(app_.documents().size(), 1u);
    CDemoDoc* copy = app_.documents()[0];
    EXPECT_TRUE(copy->GetTitle().startsWith("Copy 1 of "));
    EXPECT_EQ(copy->image->GetWidth(), 40u);
    EXPECT_FALSE(copy->isRawScan);
}

TEST_F(DemoPairTest, ScrollingOneHalfScrollsTheOther) {
    // A 300 by 200 scan shown in 150 by 120 windows, so both views get scroll bars.
    vis_ = synthetic::Picture(300, 200, 3, 5000);
    ir_ = synthetic::Picture(300, 200, 1, 12000);
    const auto files =
        synthetic::writeScan({app_.folder(), "Roll_", 2, 1000, false, &vis_, &ir_, &ir_});
    CDemoDoc* infrared = app_.open(files.descriptor);
    ASSERT_NE(infrared, nullptr);
    CDemoView* a = viewOf(infrared);
    CDemoView* b = viewOf(infrared->linkedDoc);
    for (CDemoView* v : {a, b})
        v->GetParentFrame()->resize(150, 120);
    pumpEvents();
    // A page step across and a single step down move the first view; the second must end at the
    // same offset.
    a->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    a->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    pumpEvents();
    ASSERT_GT(a->scrollPosition().x(), 0);
    ASSERT_GT(a->scrollPosition().y(), 0);
    EXPECT_EQ(b->scrollPosition(), a->scrollPosition())
        << "the end of the scroll passes the final place";
}

TEST_F(DemoPairTest, ClosingTheVisibleWindowClosesTheInfraredToo) {
    const auto files = writePair(true);
    CDemoDoc* infrared = app_.open(files.descriptor);
    ASSERT_NE(infrared, nullptr);
    ASSERT_EQ(app_.documents().size(), 2u);
    viewOf(infrared->linkedDoc)->GetParentFrame()->close();
    pumpEvents();
    EXPECT_TRUE(app_.documents().empty());
}

TEST_F(DemoPairTest, WithoutInfraredOneVisibleDocument) {
    const auto files = writePair(false);
    CDemoDoc* doc = app_.open(files.descriptor);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(app_.documents().size(), 1u);
    EXPECT_EQ(doc->GetTitle(), "IMAGE of " + QString::fromStdString(files.descriptor.string()));
    EXPECT_EQ(doc->linkedDoc, nullptr);
    EXPECT_EQ(doc->rawScanRole, 1);
    ASSERT_TRUE(doc->HasImage());
}

// With the visible description deleted, the open fails, the infrared half already opened is closed
// again, and the message names the missing file.
TEST_F(DemoPairTest, AMissingVisibleHalfClosesBoth) {
    const auto files = writePair(true);
    fs::remove(files.visibleTxt);
    EXPECT_EQ(app_.open(files.descriptor), nullptr);
    pumpEvents();
    EXPECT_TRUE(app_.documents().empty());
    EXPECT_TRUE(dialogs_.messageTexts().contains(
        "Could not load " + QString::fromStdString(files.visibleTxt.string())));
}

// A sample file shorter than its description is a damaged scan: refused with a message that
// names the file and the lines it holds against the lines it should, and no window opens. The
// calibration copy is read with the infrared description: a short one damages that half.
TEST_F(DemoPairTest, ADamagedHalfIsRefusedNamingItsLinesAndOpensNothing) {
    // Each pair is a description read for the line count and the samples file that gets cut short;
    // the calibration samples are measured with the infrared description.
    const std::pair<std::string, std::string> halves[] = {
        {"vs.txt", "vs.raw"}, {"ir.txt", "ir.raw"}, {"ir.txt", "Cal.raw"}};
    for (const auto& [description, samples] : halves) {
        SCOPED_TRACE(samples);
        dialogs_.clear();
        const auto files = writePair(true);
        const fs::path txt = files.folder / description;
        const fs::path raw = files.folder / samples;
        int lines = 0, bytesPerLine = 0;
        // The description begins with the number of lines, then the bytes per line.
        std::ifstream(txt) >> lines >> bytesPerLine;
        ASSERT_GT(lines, 2);
        // The samples keep lines / 2 whole lines plus one stray byte; with 30 lines, 15 whole
        // lines remain, and the message must report 15 held against 30 expected.
        fs::resize_file(raw, uintmax_t(bytesPerLine) * uintmax_t(lines / 2) + 1);
        EXPECT_EQ(app_.open(files.descriptor), nullptr);
        pumpEvents();
        EXPECT_TRUE(app_.documents().empty());
        const QString expected = QString::fromStdString(
            "Could not load " + txt.string() + "\n" +
            keptErrorText(damagedRawScanText(raw.string(), lines / 2, lines)));
        EXPECT_EQ(dialogs_.messageTexts(), QStringList{expected});
        // A refused scan leaves none of its reload copies behind.
        EXPECT_FALSE(fs::exists(files.folder / "vs.tmp"));
        EXPECT_FALSE(fs::exists(files.folder / "ir.tmp"));
    }
}

// The reload copies serve while the scan is open; closing it leaves only the scanner's files.
TEST_F(DemoPairTest, ClosingTheScanRemovesItsReloadCopies) {
    const auto files = writePair(true);
    CDemoDoc* infrared = app_.open(files.descriptor);
    ASSERT_NE(infrared, nullptr);
    app_.frame().runCommand(viewOf(infrared), ID_FILE_CLOSE);
    pumpEvents();
    EXPECT_TRUE(app_.documents().empty());
    EXPECT_FALSE(fs::exists(files.folder / "vs.tmp"));
    EXPECT_FALSE(fs::exists(files.folder / "ir.tmp"));
    EXPECT_TRUE(fs::exists(files.folder / "vs.raw"));
}

// Opening the same descriptor twice gives a second, separate pair rather than reusing the first.
TEST_F(DemoPairTest, AScanOpenTwiceKeepsItsReloadCopiesUntilTheLastCloses) {
    const auto files = writePair(true);
    CDemoDoc* first = app_.open(files.descriptor);
    ASSERT_NE(first, nullptr);
    CDemoDoc* second = app_.open(files.descriptor);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    app_.frame().runCommand(viewOf(first), ID_FILE_CLOSE);
    pumpEvents();
    // Two documents are left, the second pair's halves, and the copies they reload from must
    // survive.
    EXPECT_EQ(app_.documents().size(), 2u) << "the second pair stays open";
    EXPECT_TRUE(fs::exists(files.folder / "vs.tmp")) << "the open pair reloads from it";
    EXPECT_TRUE(fs::exists(files.folder / "ir.tmp"));
    app_.frame().runCommand(viewOf(second), ID_FILE_CLOSE);
    pumpEvents();
    EXPECT_TRUE(app_.documents().empty());
    EXPECT_FALSE(fs::exists(files.folder / "vs.tmp"));
    EXPECT_FALSE(fs::exists(files.folder / "ir.tmp"));
}

// One half opened by its own file (File > Open of "vs.raw" or "ir.txt") writes a reload copy
// as a pair does, and takes it along when its window closes; a pair of the same scan open
// beside it keeps the copy it reloads from until the pair closes.
TEST_F(DemoPairTest, AHalfOpenedAloneLeavesNoReloadCopyWhenItCloses) {
    const std::pair<std::string, std::string> halves[] = {{"vs.raw", "vs.tmp"},
                                                          {"ir.txt", "ir.tmp"}};
    for (const auto& [file, copyName] : halves) {
        for (const bool pairOpen : {false, true}) {
            SCOPED_TRACE(file + (pairOpen ? " beside its pair" : " alone"));
            const auto files = writePair(true);
            const fs::path copy = files.folder / copyName;
            CDemoDoc* pair = pairOpen ? app_.open(files.descriptor) : nullptr;
            CDemoDoc* half = app_.open(files.folder / file);
            ASSERT_NE(half, nullptr);
            ASSERT_TRUE(half->HasImage());
            EXPECT_EQ(half->image->GetWidth(), 40u);
            EXPECT_TRUE(fs::exists(copy)) << "opening a half writes its copy";
            app_.frame().runCommand(viewOf(half), ID_FILE_CLOSE);
            pumpEvents();
            // Closing the half removes the copy only when no pair still needs it.
            EXPECT_EQ(fs::exists(copy), pairOpen) << "only the open pair still holds the copy";
            if (pair) {
                app_.frame().runCommand(viewOf(pair), ID_FILE_CLOSE);
                pumpEvents();
            }
            EXPECT_TRUE(app_.documents().empty());
            EXPECT_FALSE(fs::exists(copy));
            // The scanner's own samples file is never removed by any close.
            EXPECT_TRUE(fs::exists(files.folder / "vs.raw"));
            // None of these opens or closes shows a message.
            EXPECT_TRUE(dialogs_.messageTexts().isEmpty())
                << dialogs_.messageTexts().join("\n").toStdString();
        }
    }
}

TEST_F(DemoPairTest, ASlowCommandShowsProgressBlocksThePairAndClosingIsQuick) {
    const auto files = writePair(true);
    CDemoDoc* infrared = app_.open(files.descriptor);
    ASSERT_NE(infrared, nullptr);
    CDemoDoc* visible = infrared->linkedDoc;
    // The slow command keeps running until it is stopped, so both halves stay busy for the rest of
    // the test.
    ASSERT_TRUE(visible->StartImageCommand(kSlowCommand));
    EXPECT_TRUE(visible->IsBusy());
    EXPECT_TRUE(infrared->IsBusy()) << "the partner is busy too";
    // The partner refuses a second command while the first one runs.
    EXPECT_FALSE(infrared->StartImageCommand(kBumpCommand));
    ASSERT_TRUE(waitUntil(
        [&] {
            // Waits until status pane 2 shows a percentage other than "0 %", proving progress
            // reaches the frame while the command runs.
            return app_.frame().paneText(2).endsWith(" %") && app_.frame().paneText(2) != "0 %";
        },
        60000));
    app_.frame().updateCommands();
    EXPECT_FALSE(app_.frame().action(ID_WINDOW_DUPLICATE)->isEnabled());
    EXPECT_TRUE(infrared->RefuseWhileBusy());

    // Quick: the close stops the command rather than wait for its end.
    slowCommandRanOut = false;
    app_.frame().runCommand(viewOf(infrared), ID_FILE_CLOSE);
    pumpEvents();
    // Still false after the close means the loop was stopped by its escape check and did not run
    // its full 3000 rounds.
    EXPECT_FALSE(slowCommandRanOut) << "the close waited for the command to end by itself";
    EXPECT_TRUE(app_.documents().empty());
}

}  // namespace
