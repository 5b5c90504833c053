/*
 * Tests the image dialogs without showing them modally. Each test sets a dialog's members, and
 * showFields copies them into the widgets. The test then edits the widgets the way a user would
 * and accepts through pressOkOn. It checks either the members written back or the refusal message
 * that ScriptedDialogs records. Dialogs that list open documents run inside the DocumentDialogs
 * fixture, whose DemoTestApp holds adopted pictures. Other tests save screenshots into
 * artefactsFolder or check how palettes are loaded from and saved to files.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/dialogs/DlgDepth.h"
#include "demo/ui/app/DlgDocuments.h"
#include "demo/ui/dialogs/DlgGeometry.h"
#include "demo/ui/dialogs/DlgLevels.h"
#include "demo/ui/dialogs/DlgOptions.h"
#include "demo/ui/dialogs/DlgPalette.h"
#include "demo/ui/dialogs/DlgPlaceText.h"
#include "platform/kit/KitImage.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

// Runs the dialog without showing it: OK pressed at once; the result says whether it closed.
bool pressOkOn(ParamDialog& dlg) {
    // The runner stands in for the dialog's modal loop. result() is false when the entry was
    // refused and the dialog stayed open, which the bad-entry test relies on.
    ParamDialog::setRunner([](ParamDialog& d) {
        d.pressOk();
        return d.result();
    });
    const bool accepted = dlg.run();
    // The runner is static and shared, so it is cleared after every run; otherwise a later dialog
    // in any test would also be pressed at once.
    ParamDialog::setRunner({});
    return accepted;
}

// With 4 bits per pixel the count is 16. Without the limit box, any typed value leaves 16. With
// the box, 200 is cut to 16, while 7 fits and is kept.
TEST(ImageDialogs, DecreaseBppCorrectsTheColourCount) {
    struct Case {
        bool limit;
        const char* typed;
        int expected;
    };
    for (const Case& c : {Case{false, "200", 16}, Case{false, "9999", 16}, Case{true, "200", 16},
                          Case{true, "7", 7}}) {
        DlgDecreaseBpp dlg(nullptr, 4);
        // Fields come first, so the typed values below overwrite what showFields put in.
        dlg.showFields();
        dlg.limitColors->box()->setChecked(c.limit);
        dlg.maxColors->edit()->setText(c.typed);
        ASSERT_TRUE(pressOkOn(dlg)) << c.typed;
        EXPECT_EQ(dlg.bitsPerPixel, 4);
        EXPECT_EQ(dlg.colors, c.expected) << c.limit << " " << c.typed;
    }
}

// Non-numbers and values on either side of 0..255 all get the same range message. Each refusal
// leaves pressOkOn false.
TEST(ImageDialogs, ABadEntryKeepsTheDialogOpenWithAMessage) {
    ScriptedDialogs scripted;
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c : {Case{"abc", "Please enter an integer between 0 and 255."},
                          Case{"300", "Please enter an integer between 0 and 255."},
                          Case{"-1", "Please enter an integer between 0 and 255."}}) {
        DlgThreshold dlg;
        dlg.showFields();
        dlg.level->edit()->setText(c.text);
        EXPECT_FALSE(pressOkOn(dlg)) << c.text;
        ASSERT_FALSE(scripted.messageTexts().isEmpty());
        EXPECT_EQ(scripted.messageTexts().last(), c.message);
    }
    DlgRotate rotate;
    rotate.showFields();
    // A comma and a letter make the angle text fail as a number.
    rotate.angle->edit()->setText("12,x");
    EXPECT_FALSE(pressOkOn(rotate));
    EXPECT_EQ(scripted.messageTexts().last(), "Please enter a number.");
    DlgRepair repair;
    repair.showFields();
    // 51 is one past the 1..50 range.
    repair.iterations->edit()->setText("51");
    EXPECT_FALSE(pressOkOn(repair));
    EXPECT_EQ(scripted.messageTexts().last(), "Please enter an integer between 1 and 50.");
}

// Option 3 is shown as the Fax button but comes back as 4 after OK. The jpeg value 24 and the gif
// value 2 come back unchanged.
TEST(ImageDialogs, OptionsMapsTiffOptionThreeToFaxAndReturnsFour) {
    DlgOptions dlg;
    dlg.tiffOption = 3;
    dlg.jpegOption = 16 + 8;
    dlg.gifOption = 2;
    dlg.showFields();
    EXPECT_EQ(dlg.tiff->checkedButton()->text(), "Fax");
    EXPECT_EQ(dlg.jpeg->checkedButton()->text(), "progressive");
    EXPECT_TRUE(dlg.optimize->box()->isChecked());
    EXPECT_FALSE(dlg.exifButton->isEnabled());
    ASSERT_TRUE(pressOkOn(dlg));
    EXPECT_EQ(dlg.tiffOption, 4u);
    EXPECT_EQ(dlg.jpegOption, 24u);
    EXPECT_EQ(dlg.gifOption, 2u);
}

// The aspect 2.01 equals 201 / 100. A factor of 0.5 gives 100.5, shown as 100, and height 50.
// Width 402 gives 402 / 2.01 = 200, and height 10 gives 20.1, shown as 20. sizeMode is 1 after a
// factor edit and 0 after a width edit.
TEST(ImageDialogs, ResampleLinksItsFields) {
    DlgResample dlg;
    dlg.imageWidth = 201;
    dlg.imageHeight = 100;
    dlg.aspect = 2.01f;
    dlg.showFields();
    dlg.factor->edit()->setText("0.5");
    dlg.onFactorEdited();
    EXPECT_EQ(dlg.width->edit()->text(), "100");
    EXPECT_EQ(dlg.height->edit()->text(), "50");
    EXPECT_EQ(dlg.sizeMode(), 1);
    dlg.factor->edit()->setText("1.50");  // decimals being typed: left alone
    dlg.onFactorEdited();
    EXPECT_EQ(dlg.width->edit()->text(), "100");
    dlg.width->edit()->setText("402");
    dlg.onWidthEdited();
    EXPECT_EQ(dlg.height->edit()->text(), "200");
    EXPECT_EQ(dlg.sizeMode(), 0);
    dlg.height->edit()->setText("10");
    dlg.onHeightEdited();
    EXPECT_EQ(dlg.width->edit()->text(), "20");
}

// For a 1000 x 500 picture the default slopes are 0.0055 and -0.01, and each angle field shows the
// atan of its slope in degrees. Typing 10 gives the slope 0.01, the value of 10 / 1000 for this
// width.
TEST(ImageDialogs, SkewShowsSlopesAndAnglesOfTheDefaults) {
    DlgSkew dlg;
    dlg.imageWidth = 1000;
    dlg.imageHeight = 500;
    dlg.showFields();
    const double degrees = 180.0 / M_PI;
    EXPECT_NEAR(dlg.angleX->edit()->text().toDouble(), std::atan(0.0055) * degrees, 1e-5);
    EXPECT_NEAR(dlg.angleY->edit()->text().toDouble(), std::atan(-0.01) * degrees, 1e-5);
    EXPECT_EQ(dlg.slopeX->edit()->text(), "0.0055");
    dlg.skewX->edit()->setText("10");
    dlg.recompute();
    EXPECT_EQ(dlg.slopeX->edit()->text(), "0.01");
}

// A fresh DemoTestApp for each test keeps documents adopted by one test out of the lists of the
// next.
class DocumentDialogs : public ::testing::Test {
  protected:
    DemoTestApp app;
};

// With both selectors on "(None)" the dialog refuses silently. Picking index 1, the adopted
// picture, lets it close.
TEST_F(DocumentDialogs, FFTWithBothNoneStaysOpenWithoutMessage) {
    ScriptedDialogs scripted;
    app.adopt(makeTestImage(8, 8));
    DlgFFT dlg;
    EXPECT_EQ(dlg.real->currentText(), "(None)");
    EXPECT_FALSE(pressOkOn(dlg));
    EXPECT_TRUE(scripted.messageTexts().isEmpty());
    dlg.real->setCurrentIndex(1);
    EXPECT_TRUE(pressOkOn(dlg));
}

// The new document has no image and is left out of every list. The lone picture therefore fills
// both destination and source. After OK the preview is 200 x 80, two thirds of the 300 x 120
// picture.
TEST_F(DocumentDialogs, MixWithOneDocumentUsesItTwiceAndIgnoresDocumentsWithoutImage) {
    CDemoDoc* doc = app.adopt(makeTestImage(300, 120));
    app.app().OpenDocumentFile(QString());  // a new document: no image
    DlgMix dlg;
    EXPECT_EQ(dlg.destination->count(), 1);
    EXPECT_EQ(dlg.source->count(), 1);
    EXPECT_EQ(dlg.destinationDoc(), doc);
    EXPECT_EQ(dlg.sourceDoc(), doc);
    EXPECT_EQ(dlg.operation->currentText(), "OpAnd");
    ASSERT_TRUE(pressOkOn(dlg));
    ASSERT_FALSE(dlg.preview->pixmap().isNull());
    EXPECT_EQ(dlg.preview->pixmap().width(), 200);
    EXPECT_EQ(dlg.preview->pixmap().height(), 80);
    DlgCombine combine;
    EXPECT_EQ(combine.sources[0]->count(), 1);
    // The fourth source may be empty, so its list has two entries while the first has only the
    // picture.
    EXPECT_EQ(combine.sources[3]->count(), 2);  // "(None)" first
    EXPECT_EQ(combine.channels[3]->currentText(), "gray");
}

}  // namespace

namespace {

TEST(ImageDialogs, ScreenshotsOfTheLargerDialogs) {
    // The folder is created first so that the saves below cannot fail on a missing folder.
    const std::filesystem::path folder = artefactsFolder();
    std::filesystem::create_directories(folder);
    DlgOptions options;
    options.showFields();
    options.adjustSize();
    EXPECT_TRUE(options.grab().save(QString::fromStdString((folder / "dlg_options.png").string())));
    DlgPlaceText text;
    // record.text is a fixed char array, filled in place before the fields are built from it.
    std::strcpy(text.record.text, "Sample");
    text.showFields();
    text.adjustSize();
    EXPECT_TRUE(text.grab().save(QString::fromStdString((folder / "dlg_place_text.png").string())));
    DlgPalette palette;
    // Cell 17 holds the values 17, 238 and 8 in the order written here. The readout lists them as
    // 8, 238, 17, 255.
    for (int i = 0; i < 256; ++i)
        palette.palette.push_back(KitRGBQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 255});
    palette.showFields();
    palette.adjustSize();
    palette.showCell(17);
    EXPECT_EQ(palette.readout->text(), " I : 17, RGBA : 8, 238, 17, 255");
    // Cells are 12 pixels wide and start at 14. The point lies in column 3 of row 2, and 35 = 2 *
    // 16 + 3 matches 16 cells per row. x = 13 lies left of the grid, giving -1.
    EXPECT_EQ(palette.grid->cellAt(QPoint(14 + 12 * 3 + 5, 14 + 12 * 2 + 10)), 35);
    EXPECT_EQ(palette.grid->cellAt(QPoint(13, 20)), -1);
    EXPECT_TRUE(palette.grab().save(QString::fromStdString((folder / "dlg_palette.png").string())));
}

}  // namespace

namespace {

// align 2 shows as "to right", and opaque 0 leaves the radius disabled. An opacity of 0.29 shows
// as 29 and "29%". lfHeight -30 becomes a 30-pixel font, weight 700 becomes bold, and lfItalic 1
// becomes italic.
TEST(ImageDialogs, PlaceTextEditsItsCopyOfTheRecord) {
    DlgPlaceText dlg;
    KitImage::InitTextInfo(&dlg.record);
    std::strcpy(dlg.record.text, "old");
    std::strcpy(dlg.record.lfont.lfFaceName, "DejaVu Sans");
    dlg.record.lfont.lfHeight = -30;
    dlg.record.lfont.lfWeight = 700;
    dlg.record.lfont.lfItalic = 1;
    dlg.record.align = 2;
    dlg.record.opaque = 0;
    dlg.record.b_opacity = 0.29f;
    dlg.record.b_round = 25;
    dlg.showFields();
    EXPECT_EQ(dlg.alignment->checkedButton()->text(), "to right");
    EXPECT_FALSE(dlg.radius->isEnabled());
    EXPECT_EQ(dlg.opacity->value(), 29);
    EXPECT_EQ(dlg.opacityLabel->text(), "29%");
    EXPECT_EQ(dlg.radiusLabel->text(), "25%");
    const QFont font = dlg.text->font();
    EXPECT_EQ(font.family(), "DejaVu Sans");
    EXPECT_EQ(font.pixelSize(), 30);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    KitLogFont back;
    // The charset is preset because the font carries none, so the round trip must leave 238
    // untouched.
    back.lfCharSet = 238;
    logFontFromFont(font, back);
    EXPECT_STREQ(back.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(back.lfHeight, -30);
    EXPECT_EQ(back.lfWeight, 700);
    EXPECT_EQ(back.lfItalic, 1);
    EXPECT_EQ(back.lfCharSet, 238);
    dlg.text->setText("new text");
    // Checking the background enables the radius and, after OK, sets opaque to 1. Button 0 is
    // stored as align 1.
    dlg.background->setChecked(true);
    EXPECT_TRUE(dlg.radius->isEnabled());
    dlg.radius->setValue(40);
    dlg.alignment->button(0)->click();
    ASSERT_TRUE(pressOkOn(dlg));
    EXPECT_STREQ(dlg.record.text, "new text");
    EXPECT_EQ(dlg.record.opaque, 1);
    EXPECT_EQ(dlg.record.b_round, 40);
    EXPECT_EQ(dlg.record.align, 1);
    EXPECT_EQ(dlg.radiusLabel->text(), "40%");
}

}  // namespace

namespace {

// Two adopted pictures give every document-listing dialog entries to show.
TEST_F(DocumentDialogs, ScreenshotsOfTheSmallerDialogs) {
    app.adopt(makeTestImage(300, 120));
    app.adopt(makeTestImage(64, 64));
    const std::filesystem::path folder = artefactsFolder();
    std::filesystem::create_directories(folder);
    // The lambda fills the fields before sizing, so the screenshot shows the filled-in dialog at
    // its fitted size.
    auto save = [&folder](ParamDialog& dlg, const char* name) {
        dlg.showFields();
        dlg.adjustSize();
        EXPECT_TRUE(dlg.grab().save(QString::fromStdString((folder / name).string()))) << name;
    };
    DlgRotate rotate;
    save(rotate, "dlg_rotate.png");
    DlgResample resample;
    save(resample, "dlg_resample.png");
    DlgDecreaseBpp decrease;
    save(decrease, "dlg_decrease_bpp.png");
    DlgIncreaseBpp increase;
    save(increase, "dlg_increase_bpp.png");
    DlgDither dither;
    save(dither, "dlg_dither.png");
    DlgColorize colorize;
    save(colorize, "dlg_colorize.png");
    DlgSkew skew;
    skew.imageWidth = 1000;
    skew.imageHeight = 500;
    save(skew, "dlg_skew.png");
    DlgCombine combine;
    save(combine, "dlg_combine.png");
    DlgFFT fft;
    save(fft, "dlg_fft.png");
    DlgMix mix;
    save(mix, "dlg_mix.png");
    DlgRepair repair;
    save(repair, "dlg_repair.png");
    DlgJpegCompression jpeg;
    save(jpeg, "dlg_jpeg_compression.png");
    DlgThreshold threshold;
    save(threshold, "dlg_threshold.png");
    DlgGamma gamma;
    save(gamma, "dlg_gamma.png");
}

}  // namespace

namespace {

// Palette files: only the start of a regular file is read (a FIFO or a device is ignored at
// once), and a save replaces the file safely: a read-only one is refused and kept, a linked one
// stays linked, the mode stays.
TEST(ImageDialogs, PaletteFilesAreReadBoundedAndReplacedSafely) {
    namespace fs = std::filesystem;
    // The process id keeps parallel runs apart, and remove_all clears whatever a crashed run left
    // behind.
    const fs::path folder =
        fs::temp_directory_path() / ("palette_files_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Each dialog starts with a two-entry palette, so changed is true only when a load actually
    // replaced it.
    const auto fresh = [] {
        auto dialog = std::make_unique<DlgPalette>();
        dialog->palette.assign(2, KitRGBQuad{1, 2, 3, 255});
        return dialog;
    };
    // A palette at the start of a file of many megabytes of line feeds.
    {
        // Two palette entries are followed by 2 << 20 = 2,097,152 line feeds. The second entry's
        // red must still read 40.
        std::ofstream(folder / "big.pal", std::ios::binary)
            << "JASC-PAL\n0100\n2\n10 20 30\n40 50 60\n" << std::string(2 << 20, '\n');
        auto dialog = fresh();
        dialog->loadFile(QString::fromStdString((folder / "big.pal").string()));
        EXPECT_TRUE(dialog->changed);
        EXPECT_EQ(dialog->palette[1].red, 40);
    }
    ASSERT_EQ(mkfifo((folder / "fifo.pal").c_str(), 0600), 0);
    alarm(20);  // a load that waited on the FIFO would end the test here
    // /dev/zero never ends, and nothing ever writes to the FIFO. Neither may change the palette.
    for (const fs::path& path : {folder / "fifo.pal", fs::path("/dev/zero")}) {
        auto dialog = fresh();
        dialog->loadFile(QString::fromStdString(path.string()));
        EXPECT_FALSE(dialog->changed) << path;
    }
    // Cancels the pending alarm once both loads have returned.
    alarm(0);

    auto dialog = fresh();
    std::ofstream(folder / "real.pal") << "old";
    fs::permissions(folder / "real.pal", fs::perms(0600));
    // The link target is relative, so it resolves inside the same folder.
    fs::create_symlink("real.pal", folder / "link.pal");
    EXPECT_TRUE(dialog->saveFile(QString::fromStdString((folder / "link.pal").string())));
    EXPECT_TRUE(fs::is_symlink(folder / "link.pal"));
    EXPECT_EQ(fs::status(folder / "real.pal").permissions(), fs::perms(0600));
    // The link still exists, the target keeps mode 0600 and has grown past the three bytes of
    // "old".
    EXPECT_GT(fs::file_size(folder / "real.pal"), 3u);
    std::ofstream(folder / "locked.pal") << "old";
    fs::permissions(folder / "locked.pal", fs::perms(0444));
    // The file is read-only, so the save fails and the old three bytes stay.
    EXPECT_FALSE(dialog->saveFile(QString::fromStdString((folder / "locked.pal").string())));
    EXPECT_EQ(fs::file_size(folder / "locked.pal"), 3u);
    fs::remove_all(folder);
}

}  // namespace
