/*
 * Tests of the demo app's image commands, driven by command id rather than by clicks on the menu.
 * The fixture installs a ParamDialog runner that presses OK, so every parameter dialog is accepted
 * with its defaults unless a test installs its own runner. run() routes the id to a document,
 * waits up to 20 s for the document's worker, then pumps events. The checks cover the values
 * handed to the worker, the documents and titles commands create, exact undo at each depth, the
 * text tool, files read by Python tools, numeric limits and menu contents.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/framework/CommandRouting.h"
#include "demo/ui/commands/DemoFileCommands.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/app/DlgDocuments.h"
#include "demo/ui/dialogs/DlgGeometry.h"
#include "demo/ui/dialogs/DlgLevels.h"
#include "demo/ui/framework/ImageCommandIds.h"
#include "demo/ui/commands/ImageCommandSupport.h"
#include "demo/ui/commands/ImageUiCommands.h"
#include "demo/ui/commands/ImageWorkerCommands.h"
#include "platform/kit/KitImage.h"
#include "demo/ui/dialogs/ParamDialog.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

// Read by the runner lambda each time a dialog runs, so setting it before a run picks the JPEG
// format for that run.
bool jpeg2000 = false;

class ImageCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        ParamDialog::setRunner([](ParamDialog& d) {
            d.pressOk();
            return d.result();
        });
    }
    // Resets the runner so later suites do not inherit this fixture's automatic OK.
    void TearDown() override { ParamDialog::setRunner({}); }

    // An ASSERT failing inside this helper returns only from the helper, and the calling test then
    // continues. settleMs of 0 skips the pause for loops that run many commands.
    void run(CDemoDoc* doc, int id, int settleMs = 150) {
        CommandRoute route{doc};
        ASSERT_TRUE(routeCommand(route, id)) << id;
        ASSERT_TRUE(waitUntil([doc] { return !doc->WorkerRunning(); }, 20000)) << id;
        pumpEvents(settleMs);
    }

    DemoTestApp app;
    ScriptedDialogs scripted;
};

// The default angle 12.345 is packed as 12345, as packReal shows below. Slots 1 and 3 are only
// checked for their default values.
TEST_F(ImageCommands, RotateHandsTheDefaultAngleTimesAThousandToTheWorker) {
    CDemoDoc* doc = app.adopt(makeTestImage(40, 30));
    run(doc, ID_IMAGE_ROTATE);
    EXPECT_EQ(doc->commandId, ID_IMAGE_ROTATE);
    EXPECT_EQ(doc->commandParams[0], 12345);
    EXPECT_EQ(doc->commandParams[1], 1);
    EXPECT_EQ(doc->commandParams[3], 1);
}

// The factor handler is called directly after setText. The expected width of 100 shows that half
// of 201 is rounded down.
TEST_F(ImageCommands, ResampleByHalfOf201x100Gives100x50) {
    CDemoDoc* doc = app.adopt(makeTestImage(201, 100));
    ParamDialog::setRunner([](ParamDialog& d) {
        auto* resample = dynamic_cast<DlgResample*>(&d);
        if (resample) {
            resample->factor->edit()->setText("0.5");
            resample->onFactorEdited();
        }
        d.pressOk();
        return d.result();
    });
    run(doc, ID_IMAGE_RESAMPLE);
    EXPECT_EQ(doc->image->GetWidth(), 100u);
    EXPECT_EQ(doc->image->GetHeight(), 50u);
}

// All three channel documents share the number read before the run, and the counter moves on by
// exactly one.
TEST_F(ImageCommands, SplitToRgbOpensThreeDocumentsWithOneNumber) {
    CDemoDoc* doc = app.adopt(makeTestImage(8, 8));
    const int number = app.app().m_nextImageNumber;
    const QString title = doc->GetTitle();
    run(doc, ID_IMAGE_SPLIT_RGB);
    for (const char* name : {"Red", "Green", "Blue"})
        EXPECT_NE(
            app.findByTitle(QString("%1 Channel %2 from %3").arg(name).arg(number).arg(title)),
            nullptr)
            << name;
    EXPECT_EQ(app.app().m_nextImageNumber, number + 1);
}

// The command must add an alpha channel without keeping an undo copy, so UndoLevel stays 0.
TEST_F(ImageCommands, CreateFromLightnessTakesNoUndoCopy) {
    CDemoDoc* doc = app.adopt(makeTestImage(8, 8));
    run(doc, ID_ALPHA_CREATE_FROM_LIGHTNESS);
    EXPECT_EQ(doc->UndoLevel(), 0);
    EXPECT_TRUE(doc->image->AlphaIsValid());
}

// A 12x9 test picture, reduced to 1, 4 or 8 bits per pixel; 24 is left as made.
std::unique_ptr<KitImage> pictureOfDepth(int bpp) {
    auto image = makeTestImage(12, 9);
    if (bpp < 24)
        image->DecreaseBpp(uint32_t(bpp), false);
    return image;
}

// Covers every worker command plus six UI commands, at each of four depths: 4 depths times the ids
// gives the number of documents. Each run starts from a fresh document with a rectangular
// selection. A command that kept an undo copy must restore depth, size and every byte. Each
// document is closed, and events pumped, before the next is made.
TEST_F(ImageCommands, EveryCommandWithAnUndoCopyIsUndoneExactly) {
    std::vector<int> ids;
    for (const ImageWorkerCommand& c : imageWorkerCommands())
        ids.push_back(c.id);
    for (int id : {int(ID_IMAGE_ELLIPSE_TRANSFORM), int(ID_IMAGE_PSEUDOCOLORS), int(ID_IMAGE_CROP),
                   int(ID_ALPHA_OPACITY), int(ID_ALPHA_STRIP), int(ID_IMAGE_REPAIR)})
        ids.push_back(id);
    for (int bpp : {1, 4, 8, 24}) {
        for (int id : ids) {
            CDemoDoc* doc = app.adopt(pictureOfDepth(bpp));
            ASSERT_EQ(doc->image->GetBpp(), uint32_t(bpp));
            doc->image->SelectionCreate();
            doc->image->SelectionAddRect(KitRect{2, 8, 10, 3});
            const KitImage before(*doc->image);
            scripted.clear();
            run(doc, id, 0);
            // Every command takes every depth, but widening a 24-bit picture to 24 bits.
            if (!(id == ID_IMAGE_INCREASEBPP && bpp == 24)) {
                EXPECT_TRUE(scripted.messageTexts().isEmpty() && doc->WorkerError().empty())
                    << id << " at " << bpp << ": " << doc->WorkerError()
                    << scripted.messageTexts().join("|").toStdString();
            }
            // An undo level of 0 means no copy was kept, so there is nothing to undo and compare.
            if (doc->UndoLevel() == 0)
                continue;  // the command declined (no selection, depth it does not take)
            doc->Undo();
            const KitImage& after = *doc->image;
            ASSERT_EQ(after.GetBpp(), before.GetBpp()) << id << " at " << bpp;
            ASSERT_EQ(after.GetWidth(), before.GetWidth()) << id;
            ASSERT_EQ(after.GetHeight(), before.GetHeight()) << id;
            EXPECT_EQ(0, std::memcmp(after.GetBits(), before.GetBits(), before.GetSize()))
                << id << " at " << bpp;
            doc->OnCloseDocument();
            pumpEvents();
        }
    }
}

// Alpha is created first so the alpha split has a channel to split. The custom runner chooses the
// second FFT option and, when jpeg2000 is set, the second JPEG format. Each title's %1 is filled
// with the counter read just before its run. Both JPEG runs must each add exactly one
// 32-pixel-wide document, and none of these commands may keep an undo copy on the source.
TEST_F(ImageCommands, DocumentMakingCommandsOpenTheirDocuments) {
    CDemoDoc* doc = app.adopt(makeTestImage(32, 16));
    ASSERT_TRUE(doc->image->AlphaCreate());
    ParamDialog::setRunner([](ParamDialog& d) {
        if (auto* fft = dynamic_cast<DlgFFT*>(&d))
            fft->real->setCurrentIndex(1);
        if (auto* jpeg = dynamic_cast<DlgJpegCompression*>(&d); jpeg && jpeg2000)
            jpeg->format->button(1)->setChecked(true);
        d.pressOk();
        return d.result();
    });
    struct Case {
        int id;
        bool j2k;
        QString title;  // %1: the counter
    };
    const Case cases[] = {
        {ID_IMAGE_COMBINE, false, "NewImage%1"},
        {ID_IMAGE_FFT, false, "FFT Real %1"},
        {ID_IMAGE_MIX, false, "Mix %1"},
        {ID_ALPHA_SPLIT, false, "Alpha Channel %1 from " + doc->GetTitle()},
    };
    for (const Case& c : cases) {
        const int number = app.app().m_nextImageNumber;
        run(doc, c.id);
        EXPECT_NE(app.findByTitle(c.title.arg(number)), nullptr) << c.id;
        EXPECT_TRUE(scripted.messageTexts().isEmpty())
            << scripted.messageTexts().join("|").toStdString();
    }
    for (bool j2k : {false, true}) {
        jpeg2000 = j2k;
        const size_t before = app.documents().size();
        run(doc, ID_IMAGE_JPEG_COMPRESSION);
        ASSERT_EQ(app.documents().size(), before + 1)
            << scripted.messageTexts().join("|").toStdString();
        CDemoDoc* made = app.documents().back();
        EXPECT_TRUE(made->GetTitle().contains(", q = 50, size = "))
            << made->GetTitle().toStdString();
        EXPECT_EQ(made->image->GetWidth(), 32u);
    }
    EXPECT_EQ(doc->UndoLevel(), 0);
}

// The text command sets tool 3. The first click draws "Ab", keeps one undo level and resets the
// tool to -1. The second click must leave the pixels and the undo level unchanged.
TEST_F(ImageCommands, TextToolDrawsOnOneClickAndNotOnTheNext) {
    CDemoDoc* doc = app.adopt(makeTestImage(120, 60));
    std::strcpy(app.app().textInfo.text, "Ab");
    app.app().textInfo.opaque = 1;
    app.app().textInfo.b_opacity = 1.0f;
    run(doc, ID_TOOLS_TEXT);
    EXPECT_EQ(doc->tool, 3);
    CDemoView* view = viewOf(doc);
    ASSERT_NE(view, nullptr);
    auto click = [view] {
        sendMouse(view, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
        sendMouse(view, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
        pumpEvents();
    };
    const KitImage before(*doc->image);
    click();
    EXPECT_NE(0, std::memcmp(before.GetBits(), doc->image->GetBits(), before.GetSize()));
    EXPECT_EQ(doc->tool, -1);
    EXPECT_EQ(doc->UndoLevel(), 1);
    const KitImage drawn(*doc->image);
    click();
    EXPECT_EQ(0, std::memcmp(drawn.GetBits(), doc->image->GetBits(), drawn.GetSize()));
    EXPECT_EQ(doc->UndoLevel(), 1);
}

// An empty string from the save functions means success. The Python tools must read 3 TIFF pages,
// and the GIF's 7 frame durations, loop count and comment.
TEST_F(ImageCommands, DemonstrationFilesAreReadByOutsideTools) {
    const fs::path folder = app.folder();
    const fs::path tif = folder / "multipage.tif";
    const fs::path gif = folder / "ani.gif";
    ASSERT_EQ(saveDemoMultiPageTiff(tif.string()), "");
    ASSERT_EQ(saveDemoAnimatedGif(gif.string()), "");
    EXPECT_EQ(
        pythonOutput("import sys, tifffile; print(len(tifffile.TiffFile(sys.argv[1]).pages))", tif),
        "3");
    EXPECT_EQ(
        pythonOutput(
            "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
            "d = []\nfor i in range(im.n_frames):\n im.seek(i); d.append(im.info.get('duration'))\n"
            "print(im.n_frames, d, im.info.get('loop'), im.info.get('comment'))",
            gif),
        "7 [220, 220, 220, 440, 220, 220, 220] 3 b'demo'");
}

}  // namespace

namespace {

// packReal multiplies by 1000 and truncates toward zero, so -12.3456 gives -12345 and 0.0009 gives
// 0. It limits the result to plus or minus 2147483000 and maps NaN to 0. clampSize truncates and
// limits to the range 0 to 2147483647.
TEST(ImageCommandValues, RealsAndSizesAreLimitedBeforeTheyBecomeIntegers) {
    struct Case {
        double value;
        int packed;
    };
    for (const Case& c : {Case{12.345, 12345}, Case{-12.3456, -12345}, Case{0.0009, 0},
                          Case{1e30, 2147483000}, Case{-1e30, -2147483000}, Case{std::nan(""), 0}})
        EXPECT_EQ(packReal(c.value), c.packed) << c.value;
    EXPECT_EQ(clampSize(1e12), 2147483647);
    EXPECT_EQ(clampSize(-3.0), 0);
    EXPECT_EQ(clampSize(100.9), 100);
}

// A typed angle of 1e30 reaches the worker as the packed limit, not as an overflowed integer.
TEST_F(ImageCommands, AHugeRotateAngleReachesTheWorkerLimited) {
    CDemoDoc* doc = app.adopt(makeTestImage(20, 10));
    ParamDialog::setRunner([](ParamDialog& d) {
        if (auto* rotate = dynamic_cast<DlgRotate*>(&d))
            rotate->angle->edit()->setText("1e30");
        d.pressOk();
        return d.result();
    });
    run(doc, ID_IMAGE_ROTATE);
    EXPECT_EQ(doc->commandParams[0], 2147483000);
}

// The folder is named after the process id, so parallel runs do not share files.
TEST(DemonstrationFiles, AnOlderLongerFileIsReplacedAndAFailedCreateIsReported) {
    const fs::path folder =
        fs::temp_directory_path() / ("demo_files_replace_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* name : {"multipage.tif", "ani.gif"}) {
        const fs::path path = folder / name;
        const bool tiff = std::string(name) == "multipage.tif";
        auto save = [tiff](const fs::path& p) {
            return tiff ? saveDemoMultiPageTiff(p.string()) : saveDemoAnimatedGif(p.string());
        };
        ASSERT_EQ(save(path), "") << name;
        const auto fresh = fs::file_size(path);
        // Growing the file pads it with zeros. The save that follows must leave exactly the fresh
        // size, so an old tail is never kept. A save into a folder that does not exist must return
        // an error and leave no file.
        fs::resize_file(path, fresh + 100000);  // an older, longer file
        ASSERT_EQ(save(path), "") << name;
        EXPECT_EQ(fs::file_size(path), fresh) << name;
        const std::string error = save(folder / "missing" / name);
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_FALSE(fs::exists(folder / "missing" / name));
    }
    fs::remove_all(folder);
}

}  // namespace

namespace {

// "Menu/Submenu/Text" of every command action under the menu, by command id.
void collectMenu(QMenu* menu, const QString& path, std::multimap<int, QString>& out) {
    // Submenu titles are added to the path. Separators are skipped. Each other action is keyed by
    // the integer in its data.
    for (QAction* a : menu->actions()) {
        if (a->menu() != nullptr)
            collectMenu(a->menu(), path + "/" + a->menu()->title(), out);
        else if (!a->isSeparator())
            out.emplace(a->data().toInt(), path + "/" + a->text());
    }
}

// Every worker and UI command must appear exactly once under Image or Filters. The linear and
// non-linear edge commands both end in "/Edge", so only their submenu paths can tell them apart.
TEST_F(ImageCommands, TheImageAndFiltersMenusHoldEveryEditingCommandAndTellTheEdgesApart) {
    app.adopt(makeTestImage(8, 8));
    pumpEvents();
    std::multimap<int, QString> items;
    for (QAction* top : app.frame().menuBar()->actions())
        if (top->menu() != nullptr &&
            (top->menu()->title() == "Image" || top->menu()->title() == "Filters"))
            collectMenu(top->menu(), top->menu()->title(), items);
    for (const ImageWorkerCommand& c : imageWorkerCommands())
        EXPECT_EQ(items.count(c.id), 1u) << c.id;
    for (const ImageUiCommand& c : imageUiCommands())
        EXPECT_EQ(items.count(c.id), 1u) << c.id;
    ASSERT_EQ(items.count(ID_FILTERS_EDGE), 1u);
    ASSERT_EQ(items.count(ID_FILTERS_EDGE_NONLINEAR), 1u);
    const QString linear = items.find(ID_FILTERS_EDGE)->second;
    const QString nonLinear = items.find(ID_FILTERS_EDGE_NONLINEAR)->second;
    EXPECT_TRUE(linear.endsWith("/Edge")) << linear.toStdString();
    EXPECT_TRUE(nonLinear.endsWith("/Edge")) << nonLinear.toStdString();
    EXPECT_NE(linear, nonLinear);
}

}  // namespace
