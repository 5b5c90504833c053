// The Filmdeck dialog's controls, fields and configuration files, without scanning.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "scanner/ui/FilmdeckApp.h"
#include "scanner/ui/tests/support/FilmdeckFixture.h"
#include "scanner/ui/HistogramCtrl.h"

namespace fs = std::filesystem;
using namespace filmdeck;

namespace {

using FilmdeckDlgTest = FilmdeckFixture;

// A control's visible caption: a button's text, a label's text or a group box's title; any other
// widget, such as an edit, gives an empty string.
QString captionOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    return {};
}

TEST_F(FilmdeckDlgTest, EveryControlIsFoundByItsIdWithItsCaption) {
    // Each id must be found by control(), show exactly this caption and be the dialog's child
    // named ctl<id>; the layout test below reports controls by that name.
    const std::vector<std::pair<int, const char*>> captions = {
        {IDC_MEDIUM_GROUP, "Medium"},
        {IDC_POSITIVE, "Positive"},
        {IDC_MONOCHROME, "Monochrome"},
        {IDC_IR_GROUP, "IR Scan"},
        {IDC_IR_ON, "On"},
        {IDC_COMPOSITION_GROUP, "Image Composition"},
        {IDC_COLOR42, "42 bits color"},
        {IDC_BLACKWHITE, "black/white"},
        {IDC_DPI_GROUP, "DPI"},
        {IDC_DPI125, "125"},
        {IDC_DPI4000, "4000"},
        {IDC_FRAMES_GROUP, "Frames"},
        {IDC_COPYRIGHT_LABEL, "Copyright"},
        {IDC_DESCRIPTION_LABEL, "Image Desc."},
        {IDC_SCANNER_ID_LABEL, "Scanner ID"},
        {IDC_LOGVIEWER_LABEL, "Logviewer"},
        {IDC_GAIN_LABEL, "Gain"},
        {IDC_OFFSET_RANGE, "(-255 - 255)"},
        {IDC_SHUTTER_RANGE, "(1-1000)"},
        {IDC_B_LABEL, "B"},
        {IDC_SPEED_LABEL, "Speed"},
        {IDC_ENLARGE_LABEL, "Enlarge Histogram"},
        {IDC_REFRESH_HISTOGRAM, "Refresh Histogram"},
        {IDC_GAMMA_LABEL, "Gamma"},
        {IDC_START_SCAN, "Start Scan"},
        {IDC_CANCEL_SCAN, "Cancel Scan"},
        {IDC_VIEW_LOG, "View Log"},
        {IDC_EJECT, "Eject"},
        {IDC_CALIBRATE_IR, "Calibrate IR"},
        {IDC_OPEN_CONFIG, "Open Config"},
        {IDC_SAVE_CONFIG, "Save Config"},
        {IDC_DEFAULT_CONFIG, "Default Config"},
        {IDOK, "Quit"},
        {IDCANCEL, "Cancel"},
        {IDC_TEST_PURPOSE, "TEST PURPOSE"},
    };
    for (const auto& [id, caption] : captions) {
        ASSERT_NE(dlg_->control(id), nullptr) << id;
        EXPECT_EQ(captionOf(dlg_->control(id)), QString::fromUtf8(caption)) << id;
        EXPECT_EQ(dlg_->findChild<QWidget*>(QStringLiteral("ctl%1").arg(id)), dlg_->control(id));
    }
    EXPECT_EQ(dlg_->windowTitle(), "Filmdeck");
    // Cancel and TEST PURPOSE exist but are hidden from the start.
    EXPECT_FALSE(dlg_->control(IDCANCEL)->isVisible());
    EXPECT_FALSE(dlg_->control(IDC_TEST_PURPOSE)->isVisible());
    // These modes and resolutions are shown but cannot be clicked; the radio test below calls
    // their handlers directly instead.
    for (int id : {IDC_MONOCHROME, IDC_COLOR24, IDC_GRAY14, IDC_GRAY8, IDC_BLACKWHITE, IDC_DPI125,
                   IDC_DPI250})
        EXPECT_FALSE(enabled(id)) << id;
    // The start state: 42-bit colour, infrared on, positive, 500 dpi, the Scan page.
    for (int id : {IDC_COLOR42, IDC_IR_ON, IDC_POSITIVE, IDC_DPI500})
        EXPECT_TRUE(dlg_->controlAs<QRadioButton>(id)->isChecked()) << id;
    // Composition 5 with 14 bits is what 42-bit colour gives, matching the last row of the radio
    // table further down.
    EXPECT_EQ(dlg_->composition(), 5);
    EXPECT_EQ(dlg_->bits(), 14);
    EXPECT_EQ(dlg_->settings().resolution, 500);
}

// Saves the four pages under the build's artefacts folder, and checks that no two controls
// of a page overlap and that all lie inside the dialog.
TEST_F(FilmdeckDlgTest, PagesLayOutWithoutOverlapAndAreSaved) {
    // SUITE_ARTEFACTS_DIR comes from the build; mkpath creates it with any missing parents and
    // succeeds when it already exists.
    const QString folder = QStringLiteral(SUITE_ARTEFACTS_DIR);
    QDir().mkpath(folder);
    type(IDC_DESCRIPTION, "Velvia 40");
    const char* names[4] = {"scan", "settings", "scan_mode", "histogram"};
    // SelectTab shows only the chosen page's controls, so each pass sees one page; the names array
    // must follow the tab order.
    for (int page = 0; page < 4; ++page) {
        dlg_->pages()->SelectTab(page);
        if (page == kPageHistogram) {
            // 5000 samples per channel: red from 8000 by 3, green from 12000 by 4, blue from 20000
            // by 2, ending at 22997, 31996 and 29998, all within uint16_t, so the three ranges
            // differ.
            for (int i = 0; i < 5000; ++i) {
                dlg_->histogramCtrl()->AddSample(0, static_cast<uint16_t>(8000 + i * 3));
                dlg_->histogramCtrl()->AddSample(1, static_cast<uint16_t>(12000 + i * 4));
                dlg_->histogramCtrl()->AddSample(2, static_cast<uint16_t>(20000 + i * 2));
            }
            // The refresh draws the fed samples before the page is saved.
            click(IDC_REFRESH_HISTOGRAM);
        }
        const QString path =
            folder + QStringLiteral("/filmdeck_%1_%2.png").arg(page).arg(names[page]);
        ASSERT_TRUE(dlg_->grab().save(path)) << path.toStdString();

        std::vector<QWidget*> shown;
        // Only visible direct children take part; the controls of the other pages are hidden by
        // the tab bar and drop out.
        for (QWidget* w : dlg_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                shown.push_back(w);
        for (QWidget* w : shown) {
            EXPECT_TRUE(dlg_->rect().contains(w->geometry())) << w->objectName().toStdString();
            for (QWidget* v : shown) {
                // Skipping v <= w by address checks each unordered pair once and never a control
                // against itself.
                if (v <= w)
                    continue;
                // A group box encloses the controls it frames, and pairs with the control named
                // ctl1079 are skipped as well, so neither counts as an overlap.
                const bool boxed = qobject_cast<QGroupBox*>(w) || qobject_cast<QGroupBox*>(v);
                const bool histogram = w->objectName() == "ctl1079" || v->objectName() == "ctl1079";
                if (boxed || histogram)
                    continue;
                EXPECT_FALSE(w->geometry().intersects(v->geometry()))
                    << page << ": " << w->objectName().toStdString() << " "
                    << v->objectName().toStdString();
            }
        }
    }
}

TEST_F(FilmdeckDlgTest, OutOfRangeFieldsAreRefusedNamingTheField) {
    struct Case {
        int id;
        const char* text;
        const char* named;
    };
    // named is a piece the one message must contain; where it is the whole message without its
    // newline, the wording and the range are pinned too. "4294967296" reaches 429496 at its sixth
    // digit, past 100000, so it is refused rather than wrapped to 0.
    const Case cases[] = {
        {IDC_RED_GAIN, "64", "Red Gain \"64\""},
        {IDC_GREEN_GAIN, "-1", "Green Gain"},
        {IDC_BLUE_OFFSET, "256", "Blue Offset"},
        {IDC_RED_OFFSET, "-256", "Red Offset"},
        {IDC_GREEN_SHUTTER, "abc", "Green Shutter \"abc\""},  // no number: 0
        // Never read as 0, which would be in range, nor cut to 32 bits.
        {IDC_RED_GAIN, "abc", "ERROR: Red Gain \"abc\" is outside 0 to 63."},
        {IDC_RED_GAIN, "", "Red Gain \"\""},
        {IDC_GREEN_GAIN, "12abc", "Green Gain"},
        {IDC_BLUE_GAIN, "1.5", "Blue Gain"},
        {IDC_RED_OFFSET, "4294967296", "ERROR: Red Offset \"4294967296\" is outside -255 to 255."},
        {IDC_GREEN_OFFSET, "-99999999999", "Green Offset"},
        {IDC_MODE, "99999999999", "Mode \"99999999999\""},
        {IDC_SPEED, "x", "Speed"},
        {IDC_BLUE_SHUTTER, "1001", "Blue Shutter"},
        {IDC_MODE, "256", "Mode"},
        {IDC_SPEED, "-3", "Speed"},
        {IDC_GAMMA, "0", "Gamma"},
        {IDC_GAMMA, "nan", "Gamma"},
        {IDC_PREFIX, "a/b", "Prefix"},
        {IDC_DIRECTORY, "c:\\scans\\", "Directory"},
    };
    // Default values, an existing Directory and infrared off keep the calibration check out of the
    // way, so each refusal comes from the case's field alone.
    click(IDC_DEFAULT_CONFIG);
    type(IDC_DIRECTORY, out_.string() + "/");
    click(IDC_IR_OFF);
    for (const Case& c : cases) {
        // The field's text is kept and put back after the case, so every case meets only one bad
        // field.
        const QString before = text(c.id);
        type(c.id, c.text);
        scripted_->clear();
        click(IDC_START_SCAN);
        ASSERT_EQ(scripted_->messages().size(), 1u) << c.text;
        EXPECT_TRUE(scripted_->messageTexts()[0].contains(c.named))
            << scripted_->messageTexts()[0].toStdString();
        // After a refusal the job must not run and Start Scan must stay usable.
        EXPECT_FALSE(dlg_->scanJob().IsRunning());
        EXPECT_TRUE(enabled(IDC_START_SCAN));
        type(c.id, before.toStdString());
    }
    // Every case is refused before start-up, so the scanner recorded no command at all.
    EXPECT_TRUE(scanner_->commands().empty());  // the scanner was never started up
}

// Enlarge Histogram is a number like the other fields: text, 0 and below, or beyond the largest
// factor are refused with the range message, and the drawing stays as it was instead of going
// blank. Any positive factor up to that is drawn.
TEST_F(FilmdeckDlgTest, EnlargeHistogramOutOfRangeIsRefusedAndTheDrawingStays) {
    for (int i = 0; i < 5000; ++i) {
        dlg_->histogramCtrl()->AddSample(0, static_cast<uint16_t>(8000 + i * 3));
        dlg_->histogramCtrl()->AddSample(1, static_cast<uint16_t>(12000 + i * 4));
        dlg_->histogramCtrl()->AddSample(2, static_cast<uint16_t>(20000 + i * 2 + i % 7 * 300));
    }
    // 0.8 is accepted and becomes the reference factor and drawing that each refused value below
    // must leave in place.
    type(IDC_ENLARGE, "0.8");
    click(IDC_REFRESH_HISTOGRAM);
    ASSERT_TRUE(scripted_->messages().empty());
    // copy() takes a separate image, so the reference stays as it was while the control redraws.
    const QImage drawn = dlg_->histogramCtrl()->image().copy();
    // "-0.0" reads as 0, which is not above 0; "1e3" has an exponent; "2x" has trailing text;
    // "1001" is above 1000; "" has no digit.
    for (const char* refused : {"zz", "-3", "0", "-0.0", "", "1001", "2x", "1e3", "nan", "inf"}) {
        SCOPED_TRACE(refused);
        type(IDC_ENLARGE, refused);
        scripted_->clear();
        click(IDC_REFRESH_HISTOGRAM);
        // The refused text appears in quotes exactly as typed, the empty one included.
        EXPECT_EQ(scripted_->messageTexts(),
                  QStringList{QStringLiteral("ERROR: Enlarge Histogram \"%1\" must be a number "
                                             "above 0 and at most 1000.\n")
                                  .arg(refused)});
        EXPECT_EQ(dlg_->histogramCtrl()->image(), drawn);
        EXPECT_EQ(dlg_->histogramCtrl()->histogram()->enlarge(), 0.8);
    }
    // The refusal of "zz" is repeated so that the shot and the message saved next show it; nothing
    // is asserted on them.
    type(IDC_ENLARGE, "zz");
    scripted_->clear();
    click(IDC_REFRESH_HISTOGRAM);
    saveShot(dlg_.get(), "filmdeck_enlarge_refused");
    saveLastMessage("filmdeck_enlarge_refused_message");
    // Shapes decimalWithin accepts: a small fraction, blanks around, the upper bound itself, a
    // plus sign, and no digit before the point.
    for (const char* accepted : {"0.05", " 1.5 ", "1000", "+3", ".5"}) {
        SCOPED_TRACE(accepted);
        type(IDC_ENLARGE, accepted);
        scripted_->clear();
        click(IDC_REFRESH_HISTOGRAM);
        EXPECT_TRUE(scripted_->messages().empty());
        // The stored factor must equal decimalOf of the typed text exactly, with no rounding in
        // between.
        EXPECT_EQ(dlg_->histogramCtrl()->histogram()->enlarge(), decimalOf(accepted));
    }
}

// The radios' handlers are members of their own: clicking a radio and calling its handler
// leave the same members.
TEST_F(FilmdeckDlgTest, EachRadioHasItsNamedHandler) {
    using Handler = void (CFilmdeckDlg::*)();
    // The radio's id, its handler, and the medium, infrared, resolution, composition and bits
    // expected after it.
    struct Case {
        int id;
        Handler handler;
        int medium, infrared, resolution, composition, bits;
    };
    // Rows run in order on one dialog, so each expectation carries the earlier rows' effects:
    // Negative sets medium 1 and Positive sets it back to 0 for every later row. Composition and
    // bits: 42-bit colour 5/14, 24-bit 5/8, gray 14-bit 2/14, gray 8-bit 2/8, black/white 0/1.
    const Case cases[] = {
        {IDC_NEGATIVE, &CFilmdeckDlg::OnNegative, 1, 1, 500, 5, 14},
        {IDC_POSITIVE, &CFilmdeckDlg::OnPositive, 0, 1, 500, 5, 14},
        {IDC_IR_OFF, &CFilmdeckDlg::OnIrOff, 0, 0, 500, 5, 14},
        {IDC_IR_ON, &CFilmdeckDlg::OnIrOn, 0, 1, 500, 5, 14},
        {IDC_DPI1000, &CFilmdeckDlg::OnDpi1000, 0, 1, 1000, 5, 14},
        {IDC_DPI2000, &CFilmdeckDlg::OnDpi2000, 0, 1, 2000, 5, 14},
        {IDC_DPI4000, &CFilmdeckDlg::OnDpi4000, 0, 1, 4000, 5, 14},
        {IDC_DPI500, &CFilmdeckDlg::OnDpi500, 0, 1, 500, 5, 14},
        {IDC_COLOR24, &CFilmdeckDlg::OnColor24Bit, 0, 1, 500, 5, 8},
        {IDC_GRAY14, &CFilmdeckDlg::OnGray14Bit, 0, 1, 500, 2, 14},
        {IDC_GRAY8, &CFilmdeckDlg::OnGray8Bit, 0, 1, 500, 2, 8},
        {IDC_BLACKWHITE, &CFilmdeckDlg::OnBlackWhite, 0, 1, 500, 0, 1},
        {IDC_COLOR42, &CFilmdeckDlg::OnColor42Bit, 0, 1, 500, 5, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The disabled radios cannot be clicked: their handlers are called as a click would.
        if (enabled(c.id))
            click(c.id);
        else
            ((*dlg_).*c.handler)();
        EXPECT_EQ(dlg_->settings().medium, c.medium);
        EXPECT_EQ(dlg_->settings().infrared, c.infrared);
        EXPECT_EQ(dlg_->settings().resolution, c.resolution);
        EXPECT_EQ(dlg_->composition(), c.composition);
        EXPECT_EQ(dlg_->bits(), c.bits);
        ((*dlg_).*c.handler)();
        // The handler called a second time just above must leave the same values, so a handler
        // sets its state rather than toggling it.
        EXPECT_EQ(dlg_->settings().resolution, c.resolution);
        EXPECT_EQ(dlg_->composition(), c.composition);
    }
}

// The application object's start: the dialog, run modally; false, so the program ends with it.
TEST(FilmdeckApp, InitInstanceRunsTheDialogAndEndsWithIt) {
    QString shown;
    // The zero timer fires once the modal loop inside InitInstance is running; it records the
    // dialog's title and rejects it so that InitInstance returns.
    QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<CFilmdeckDlg*>(QApplication::activeModalWidget());
        // An ASSERT inside the lambda only leaves the lambda; shown then stays empty and the check
        // after InitInstance fails instead.
        ASSERT_NE(dialog, nullptr);
        shown = dialog->windowTitle();
        dialog->reject();
    });
    CFilmdeckApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(shown, "Filmdeck");
}

TEST_F(FilmdeckDlgTest, InfraredWithoutItsCalibrationScanStartsNothing) {
    click(IDC_DEFAULT_CONFIG);  // 2000 dpi, infrared on
    type(IDC_DIRECTORY, out_.string() + "/");
    // A log file under root_, checked below: the calibration refusal must come before the log is
    // created.
    type(IDC_LOGFILE, (root_ / "filmdeck.log").string());
    click(IDC_START_SCAN);
    ASSERT_EQ(
        scripted_->messageTexts(),
        QStringList{"ERROR: Calibration Files not found.\nPlease calibrate before scanning IR\n"});
    EXPECT_FALSE(fs::exists(root_ / "filmdeck.log"));  // no start-up, log untouched
    EXPECT_TRUE(scanner_->commands().empty());
    EXPECT_FALSE(dlg_->scanJob().IsRunning());
}

// A calibration scan of `lines` lines of 1000 bytes whose ir.raw holds `bytes` bytes.
void writeCalibration(const fs::path& out, int dpi, int lines, size_t bytes) {
    // The folder the calibration check reads, Cal/Cal<dpi> under out, created with its parents.
    const fs::path folder = out / "Cal" / ("Cal" + std::to_string(dpi));
    fs::create_directories(folder);
    // ir.txt holds four numbers, one per line: the line count, 1000, the dpi and 14; 738 lines
    // thus announce 738000 bytes.
    std::ofstream(folder / "ir.txt") << lines << "\n1000\n" << dpi << "\n14\n";
    // Every byte has the same value, so every line of the raw file is alike.
    std::ofstream(folder / "ir.raw", std::ios::binary) << std::string(bytes, '\x40');
}

TEST_F(FilmdeckDlgTest, TheCalibrationCheckLooksWhereTheJobWrites) {
    // A relative Directory: the check and the job both use it from the current folder.
    writeCalibration(out_, 2000, 2, 2000);
    // The calibration written just above is 2 lines of 1000 bytes, 2000 bytes, whole for 2000 dpi;
    // the current folder is kept to be put back below.
    const fs::path cwd = fs::current_path();
    // From root_, the relative "out/" must lead both the check and the job to the folder where
    // that calibration lies.
    fs::current_path(root_);
    click(IDC_DPI2000);
    type(IDC_DIRECTORY, "out/");
    click(IDC_START_SCAN);  // no frame ticked: the job only opens and closes
    EXPECT_TRUE(waitForJobEnd());
    // The folder is put back before any further check; waitForJobEnd is only EXPECTed above, so
    // this line is always reached.
    fs::current_path(cwd);
    for (const QString& shown : scripted_->messageTexts())
        EXPECT_FALSE(shown.contains("Calibration Files not found")) << shown.toStdString();
    // A recorded command shows the scanner was started, so the check found the calibration.
    EXPECT_FALSE(scanner_->commands().empty());
}

// A calibration scan that is not whole would be copied beside every infrared pass as its
// Cal.raw: Start Scan refuses it, says which file is damaged and how, and starts nothing.
TEST_F(FilmdeckDlgTest, ADamagedCalibrationScanStartsNothing) {
    const fs::path folder = out_ / "Cal" / "Cal500";
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string named;
    };
    // A whole scan is 738 lines of 1000 bytes, 738000 bytes; each case breaks it one way: cut to
    // 5000 bytes, no ir.txt, an ir.txt without four numbers, or one of 0 lines.
    const Case cases[] = {
        {"short ir.raw", [&] { fs::resize_file(folder / "ir.raw", 5000); },
         (folder / "ir.raw").string() + " holds 5000 of the 738000 bytes that its description "
                                        "announces"},
        {"no ir.txt", [&] { fs::remove(folder / "ir.txt"); },
         "cannot open " + (folder / "ir.txt").string()},
        {"ir.txt of no numbers", [&] { std::ofstream(folder / "ir.txt") << "lines\n"; },
         (folder / "ir.txt").string() + " does not hold four numbers"},
        {"ir.txt of no pass", [&] { std::ofstream(folder / "ir.txt") << "0\n0\n500\n14\n"; },
         (folder / "ir.txt").string() + ": no data to read"},
    };
    click(IDC_IR_ON);
    tickFrames({1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The calibration is rewritten whole before each case, so only that case's damage is
        // present.
        writeCalibration(out_, 500, 738, 738000);
        c.damage();
        scripted_->clear();
        click(IDC_START_SCAN);
        ASSERT_EQ(scripted_->messages().size(), 1u);
        const QString shown = scripted_->messageTexts()[0];
        EXPECT_TRUE(shown.startsWith("ERROR: Calibration Files damaged: " +
                                     QString::fromStdString(c.named)))
            << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(".\nPlease calibrate before scanning IR\n"))
            << shown.toStdString();
        EXPECT_FALSE(dlg_->scanJob().IsRunning());
        EXPECT_TRUE(scanner_->commands().empty()) << "the scanner was not even started up";
        if (std::string(c.name) == "short ir.raw")
            saveLastMessage("filmdeck_damaged_calibration");
    }
    // A whole calibration scan starts the job.
    writeCalibration(out_, 500, 738, 738000);
    // The calibration was just rewritten whole, and frame 1 is ticked, so Start Scan should pass
    // its checks.
    scripted_->clear();
    click(IDC_START_SCAN);
    EXPECT_TRUE(waitForJobEnd());
    // The job runs to its end without any message.
    EXPECT_TRUE(scripted_->messages().empty()) << scripted_->messageTexts().join("|").toStdString();
}

TEST_F(FilmdeckDlgTest, ConfigRoundTrip) {
    click(IDC_DEFAULT_CONFIG);
    EXPECT_TRUE(dlg_->controlAs<QRadioButton>(IDC_DPI2000)->isChecked());
    type(IDC_DIRECTORY, out_.string() + "/");
    type(IDC_SCANNER_ID, "emu:fs4000");
    type(IDC_LOGFILE, (root_ / "filmdeck.log").string());
    type(IDC_LOGVIEWER, "true");
    type(IDC_DESCRIPTION, "Provia 100");
    type(IDC_RED_SHUTTER, "777");
    type(IDC_GAMMA, "1.8");
    click(IDC_NEGATIVE);
    click(IDC_DPI4000);
    tickFrames({2, 5});
    // The comma operator runs ControlsToData first, so the copy taken is of the settings read from
    // the controls just set.
    const ScanSettings before = (dlg_->ControlsToData(), dlg_->settings());

    // The queued name answers the next file dialog; the file lands as mine.nbxss, the extension
    // added to the name given.
    scripted_->queueFile(QString::fromStdString((out_ / "mine").string()));
    click(IDC_SAVE_CONFIG);
    ASSERT_EQ(scripted_->fileRequests().size(), 1u);
    EXPECT_EQ(scripted_->fileRequests()[0].filters, QStringList{"NBX Scan Setting (*.nbxss)"});
    // The save dialog offers only the settings filter and opens in the Settings folder under
    // Directory.
    EXPECT_EQ(scripted_->fileRequests()[0].directory.toStdString(), (out_ / "Settings").string());
    ASSERT_TRUE(fs::is_regular_file(out_ / "mine.nbxss"));

    // Back to the defaults, with the start-up fields typed again as saved, so the file differs
    // from the dialog in no start-up field and opening asks nothing.
    click(IDC_DEFAULT_CONFIG);
    type(IDC_DIRECTORY, out_.string() + "/");
    type(IDC_SCANNER_ID, "emu:fs4000");
    type(IDC_LOGFILE, (root_ / "filmdeck.log").string());
    type(IDC_LOGVIEWER, "true");
    scripted_->queueFile(QString::fromStdString((out_ / "mine.nbxss").string()));
    click(IDC_OPEN_CONFIG);
    EXPECT_TRUE(scripted_->messages().empty());  // nothing asked: the three fields agree
    dlg_->ControlsToData();
    EXPECT_EQ(dlg_->settings(), before);
    EXPECT_EQ(text(IDC_DESCRIPTION), "Provia 100");
    EXPECT_EQ(text(IDC_RED_SHUTTER), "777");
    EXPECT_TRUE(dlg_->controlAs<QRadioButton>(IDC_NEGATIVE)->isChecked());
    EXPECT_TRUE(dlg_->controlAs<QRadioButton>(IDC_DPI4000)->isChecked());
    // IDC_FRAME1 + 4 is the fifth frame box, ticked with the second before saving; the first box
    // stays clear after opening.
    EXPECT_TRUE(dlg_->controlAs<QCheckBox>(IDC_FRAME1 + 4)->isChecked());
    EXPECT_FALSE(dlg_->controlAs<QCheckBox>(IDC_FRAME1)->isChecked());
}

TEST_F(FilmdeckDlgTest, OpenConfigAsksBeforeChangingTheStartupFields) {
    // Logviewer differs from the "true" typed below, so the question is asked; Prefix and the
    // gains come along with the rest of the file.
    ScanSettings file = scanSettingsDefaults();
    file.scannerId = "emu:fs4000";
    file.logFile = (root_ / "filmdeck.log").string();
    file.logViewer = "/usr/bin/evil-viewer";
    file.prefix = "FromFile_";
    std::string error;
    // 0 means the file was written; error is printed when it was not.
    ASSERT_EQ(saveScanSettings(out_ / "other.nbxss", file, error), 0) << error;

    // No comes first, so the second round still finds the dialog's own values to replace; each
    // round types Logviewer and Red Gain again so the file differs.
    for (DialogAnswer answer : {DialogAnswer::No, DialogAnswer::Yes}) {
        scripted_->clear();
        type(IDC_LOGVIEWER, "true");
        type(IDC_RED_GAIN, "77");
        const QString before = text(IDC_PREFIX), gain = text(IDC_RED_GAIN);
        const QString directory = text(IDC_DIRECTORY);
        auto* frame1 = dlg_->controlAs<QCheckBox>(IDC_FRAME1);
        const bool ticked = frame1->isChecked();
        scripted_->queueAnswer(answer);
        scripted_->queueFile(QString::fromStdString((out_ / "other.nbxss").string()));
        click(IDC_OPEN_CONFIG);
        ASSERT_EQ(scripted_->messages().size(), 1u);
        const QString asked = scripted_->messageTexts()[0];
        EXPECT_TRUE(asked.contains("Logviewer: \"true\" -> \"/usr/bin/evil-viewer\""))
            << asked.toStdString();
        EXPECT_FALSE(asked.contains("Scanner ID"));
        // The question is a Yes/No box whose answer is taken from the queue.
        EXPECT_EQ(scripted_->messages()[0].buttons, MessageButtons::YesNo);
        // No leaves every field as it was; Yes takes the whole file.
        const bool yes = answer == DialogAnswer::Yes;
        EXPECT_EQ(text(IDC_PREFIX), yes ? "FromFile_" : before);
        EXPECT_EQ(text(IDC_LOGVIEWER), yes ? "/usr/bin/evil-viewer" : "true");
        EXPECT_EQ(text(IDC_RED_GAIN), yes ? QString::fromStdString(file.gain[0]) : gain);
        EXPECT_EQ(text(IDC_DIRECTORY), yes ? QString::fromStdString(file.directory) : directory);
        // After Yes frame 1 is ticked as in the file; after No it keeps the state read before.
        EXPECT_EQ(frame1->isChecked(), yes || ticked);
        if (!yes)
            saveShot(dlg_.get(), "filmdeck_open_config_no");
    }
}

// A field as the user sees it: its name and the state of its controls.
struct ShownField {
    // The field's caption, as the question names it.
    QString name;
    // Reads the field's current state from its controls as text.
    std::function<QString()> state;
};

// The question about a file that is no settings file names every field whose control Yes then
// changes, and no other: the controls are read before and after, field by field.
TEST_F(FilmdeckDlgTest, OpenConfigQuestionListsEveryFieldThatYesChanges) {
    // A shell script, not a settings file: its lines land in the fields unexamined.
    std::string script = "#!/bin/sh\n/dev/sg3\nxdg-open\n/tmp/other.log\n";
    for (int line = 5; line <= 40; ++line)
        script += line == 12   ? "echo " + std::string(300, 'x') + "\n"
                  : line == 20 ? "tab\there\n"
                               : "echo line " + std::to_string(line) + "\n";
    const fs::path notSettings = out_ / "setup.sh";
    std::ofstream(notSettings) << script;

    // Frames 1 and 3, infrared on and negative are set so that the file's values differ from them,
    // as the Frames and IR Scan lines checked at the end show.
    tickFrames({1, 3});
    click(IDC_IR_ON);
    click(IDC_NEGATIVE);
    type(IDC_RED_GAIN, "echo line 13");  // the file's own value: no change

    std::vector<ShownField> fields;
    // A field shown in an edit: named by its label's caption, its state the edit's text.
    const auto edit = [&](int labelId, int editId) {
        fields.push_back(
            {captionOf(dlg_->control(labelId)), [this, editId] { return text(editId); }});
    };
    // A group of buttons: named by the group's title, its state the captions of the ticked buttons
    // joined, empty when none is ticked.
    const auto radios = [&](int groupId, std::vector<int> ids) {
        fields.push_back({captionOf(dlg_->control(groupId)), [this, ids] {
                              QString checked;
                              for (int id : ids)
                                  if (dlg_->controlAs<QAbstractButton>(id)->isChecked())
                                      checked += captionOf(dlg_->control(id));
                              return checked;
                          }});
    };
    edit(IDC_SCANNER_ID_LABEL, IDC_SCANNER_ID);
    edit(IDC_LOGVIEWER_LABEL, IDC_LOGVIEWER);
    edit(IDC_LOGFILE_LABEL, IDC_LOGFILE);
    radios(IDC_FRAMES_GROUP, {IDC_FRAME1, IDC_FRAME1 + 1, IDC_FRAME1 + 2, IDC_FRAME1 + 3,
                              IDC_FRAME1 + 4, IDC_FRAME1 + 5});
    edit(IDC_DIRECTORY_LABEL, IDC_DIRECTORY);
    edit(IDC_PREFIX_LABEL, IDC_PREFIX);
    const char* colours[3] = {"Red", "Green", "Blue"};
    const int modeEdits[3][3] = {{IDC_RED_GAIN, IDC_RED_OFFSET, IDC_RED_SHUTTER},
                                 {IDC_GREEN_GAIN, IDC_GREEN_OFFSET, IDC_GREEN_SHUTTER},
                                 {IDC_BLUE_GAIN, IDC_BLUE_OFFSET, IDC_BLUE_SHUTTER}};
    const int columns[3] = {IDC_GAIN_LABEL, IDC_OFFSET_LABEL, IDC_SHUTTER_LABEL};
    // Mode fields are named "<colour> <column caption>", e.g. "Red Gain", as the question names
    // them.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) {
            const int id = modeEdits[c][k];
            fields.push_back(
                {QString("%1 %2").arg(colours[c], captionOf(dlg_->control(columns[k]))),
                 [this, id] { return text(id); }});
        }
    edit(IDC_MODE_LABEL, IDC_MODE);
    edit(IDC_SPEED_LABEL, IDC_SPEED);
    edit(IDC_ENLARGE_LABEL, IDC_ENLARGE);
    edit(IDC_GAMMA_LABEL, IDC_GAMMA);
    // DPI is read through ControlsToData, as the resolution in the settings rather than a caption.
    fields.push_back({captionOf(dlg_->control(IDC_DPI_GROUP)), [this] {
                          dlg_->ControlsToData();
                          return QString::number(dlg_->settings().resolution);
                      }});
    edit(IDC_DESCRIPTION_LABEL, IDC_DESCRIPTION);
    edit(IDC_AUTHOR_LABEL, IDC_AUTHOR);
    edit(IDC_COPYRIGHT_LABEL, IDC_COPYRIGHT);
    radios(IDC_MEDIUM_GROUP, {IDC_POSITIVE, IDC_NEGATIVE, IDC_MONOCHROME});
    radios(IDC_IR_GROUP, {IDC_IR_OFF, IDC_IR_ON});

    // Each field's state before Yes, to compare with afterwards.
    std::vector<QString> before;
    for (const ShownField& f : fields)
        before.push_back(f.state());
    scripted_->queueAnswer(DialogAnswer::Yes);
    scripted_->queueFile(QString::fromStdString(notSettings.string()));
    click(IDC_OPEN_CONFIG);
    ASSERT_EQ(scripted_->messages().size(), 1u);
    saveLastMessage("filmdeck_open_config_question");
    const QString asked = scripted_->messageTexts()[0];
    EXPECT_TRUE(asked.startsWith("Yes replaces the whole configuration with the file\n" +
                                 QString::fromStdString(notSettings.string()) + "\n"))
        << asked.toStdString();
    EXPECT_TRUE(asked.endsWith("\nTake these values?")) << asked.toStdString();

    QStringList changed, listed;
    // changed: the fields whose shown state Yes altered, in the order built above.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].state() != before[i])
            changed << fields[i].name;
    // listed: the fields named at the start of a "name: old -> new" line, in the question's order;
    // comparing the joined lists also checks that both orders agree.
    for (const QString& line : asked.split('\n'))
        for (const ShownField& f : fields)
            if (line.startsWith(f.name + ": ") && line.contains(" -> "))
                listed << f.name;
    EXPECT_EQ(listed.join(", ").toStdString(), changed.join(", ").toStdString())
        << asked.toStdString();
    // The file changes the start-up fields, the folder, the name, every frame tick, the infrared
    // pass and the medium; the red gain it holds is the dialog's already.
    for (const char* name : {"Scanner ID", "Logviewer", "Logfile", "Frames", "Directory", "Prefix",
                             "DPI", "Medium", "IR Scan"})
        EXPECT_TRUE(changed.contains(name)) << name;
    EXPECT_FALSE(changed.contains("Red Gain"));
    // A 300-character line is shown shortened with its length; a tab as '?'.
    EXPECT_TRUE(asked.contains("(305 characters)")) << asked.toStdString();
    EXPECT_TRUE(asked.contains("\"tab?here\"")) << asked.toStdString();
    // Both frames ticked before are cleared by the file.
    EXPECT_TRUE(asked.contains("Frames: 1 3 -> none")) << asked.toStdString();
    EXPECT_TRUE(asked.contains("IR Scan: On -> Off")) << asked.toStdString();
}

// Long values are shortened in the question, but never so that two that differ look alike:
// folders that differ only near their end, or in their middle, show where they differ.
TEST_F(FilmdeckDlgTest, OpenConfigQuestionShowsWhereLongValuesDiffer) {
    // longPath is 11 + 90 + 1 = 102 characters, so every directory built from it exceeds 100 and
    // must be shortened.
    const std::string longPath = "/srv/scans/" + std::string(90, 'a') + "/";
    // Each case: the dialog's and the file's Directory, and the part each side of the line must
    // still show.
    const struct {
        const char* name;
        std::string dialog, file, dialogPart, filePart;
    } cases[] = {
        {"at the end", longPath + "roll12/", longPath + "roll13/", "roll12/", "roll13/"},
        {"in the middle", longPath + "Mai/" + longPath, longPath + "Juni/" + longPath, "/Mai/",
         "/Juni/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanSettings file = scanSettingsDefaults();
        // Logviewer differs from the "true" typed below, so the question comes up; No leaves the
        // fields as they were for the next case.
        file.logViewer = "xdg-open";  // a start-up field: the question is asked
        file.directory = c.file;
        std::string error;
        ASSERT_EQ(saveScanSettings(out_ / "long.nbxss", file, error), 0) << error;
        scripted_->clear();
        type(IDC_LOGVIEWER, "true");
        type(IDC_DIRECTORY, c.dialog);
        scripted_->queueAnswer(DialogAnswer::No);
        scripted_->queueFile(QString::fromStdString((out_ / "long.nbxss").string()));
        click(IDC_OPEN_CONFIG);
        ASSERT_EQ(scripted_->messages().size(), 1u);
        QString line;
        // The last line naming Directory is kept; none at all leaves it empty and fails the size
        // check below.
        for (const QString& l : scripted_->messageTexts()[0].split('\n'))
            if (l.startsWith("Directory: "))
                line = l;
        // Drops the "Directory: " prefix and splits the rest into the dialog's and the file's
        // values.
        const QStringList sides = line.mid(int(strlen("Directory: "))).split(" -> ");
        ASSERT_EQ(sides.size(), 2) << line.toStdString();
        EXPECT_TRUE(sides[0].contains(QString::fromStdString(c.dialogPart))) << line.toStdString();
        EXPECT_TRUE(sides[1].contains(QString::fromStdString(c.filePart))) << line.toStdString();
        // The dialog side is 109 or 208 characters before shortening; as shown, it stays within
        // 100.
        EXPECT_LE(sides[0].size(), 100) << "shortened";
        // c.name[0] picks "end" for "at the end" and "middle" for the other case.
        saveLastMessage(std::string("filmdeck_open_config_long_values_") +
                        (c.name[0] == 'a' ? "end" : "middle"));
    }
}

TEST_F(FilmdeckDlgTest, SaveAndOpenFailuresAreShown) {
    // The folder does not exist, so the save fails and the message names it.
    scripted_->queueFile(QString::fromStdString((root_ / "no-such-folder" / "x").string()));
    click(IDC_SAVE_CONFIG);
    ASSERT_EQ(scripted_->messages().size(), 1u);
    EXPECT_TRUE(scripted_->messageTexts()[0].contains("Cannot save"));
    EXPECT_TRUE(scripted_->messageTexts()[0].contains("no-such-folder"));

    scripted_->clear();
    // A file that does not exist gives Cannot open.
    scripted_->queueFile(QString::fromStdString((root_ / "missing.nbxss").string()));
    click(IDC_OPEN_CONFIG);
    ASSERT_EQ(scripted_->messages().size(), 1u);
    EXPECT_TRUE(scripted_->messageTexts()[0].contains("Cannot open"));

    scripted_->clear();
    click(IDC_SAVE_CONFIG);  // cancelled: nothing more
    EXPECT_TRUE(scripted_->messages().empty());
}

// Every "ERROR: ..." box carries the error icon: a field refused by Start Scan or Refresh
// Histogram, a missing calibration, a configuration that cannot be opened or saved, a log
// viewer that cannot start, a scanner that cannot start.
TEST_F(FilmdeckDlgTest, ErrorBoxesCarryTheErrorIcon) {
    // The steps that raise one box, and the text that box must start with.
    struct Case {
        const char* name;
        std::function<void()> cause;
        const char* start;
    };
    const Case cases[] = {
        {"a field out of range",
         [&] {
             // Infrared off keeps the calibration check from answering first; the gain is put back
             // afterwards so later cases start from valid fields.
             click(IDC_IR_OFF);
             type(IDC_RED_GAIN, "64");
             click(IDC_START_SCAN);
             type(IDC_RED_GAIN, "0");
         },
         "ERROR: Red Gain"},
        {"a histogram factor",
         [&] {
             type(IDC_ENLARGE, "zz");
             click(IDC_REFRESH_HISTOGRAM);
         },
         "ERROR: Enlarge Histogram"},
        {"no calibration",
         [&] {
             // Infrared on with no calibration written in this test, so Start Scan stops at the
             // calibration check.
             click(IDC_IR_ON);
             click(IDC_START_SCAN);
         },
         "ERROR: Calibration Files not found."},
        {"a configuration that cannot be opened",
         [&] {
             scripted_->queueFile(QString::fromStdString((root_ / "missing.nbxss").string()));
             click(IDC_OPEN_CONFIG);
         },
         "ERROR: Cannot open the configuration"},
        {"a configuration that cannot be saved",
         [&] {
             scripted_->queueFile(QString::fromStdString((root_ / "no-such" / "x").string()));
             click(IDC_SAVE_CONFIG);
         },
         "ERROR: Cannot save the configuration"},
        {"a log viewer that cannot start",
         [&] {
             type(IDC_LOGVIEWER, (root_ / "no-such-viewer").string());
             click(IDC_VIEW_LOG);
         },
         "ERROR: Cannot start the log viewer"},
        {"a scanner that cannot start",
         [&] {
             // The Scanner ID is put back after the eject so later steps use the working scanner.
             type(IDC_SCANNER_ID, "emu:nothing-here");
             click(IDC_EJECT);
             type(IDC_SCANNER_ID, "emu:fs4000");
         },
         "ERROR: Cannot init scanner."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted_->clear();
        c.cause();
        ASSERT_EQ(scripted_->messages().size(), 1u)
            << scripted_->messageTexts().join("|").toStdString();
        EXPECT_TRUE(scripted_->messageTexts()[0].startsWith(c.start))
            << scripted_->messageTexts()[0].toStdString();
        EXPECT_EQ(scripted_->messages()[0].icon, MessageIcon::Error);
    }
    saveLastMessage("filmdeck_error_box_icon");
}

TEST_F(FilmdeckDlgTest, ALogfileThatIsNoRegularFileIsRefused) {
    // Infrared off and a ticked frame get past the calibration check, so the Logfile check is the
    // one that answers.
    click(IDC_IR_OFF);
    tickFrames({1});
    // A folder is neither absent nor a regular file.
    type(IDC_LOGFILE, root_.string());  // a folder
    click(IDC_START_SCAN);
    ASSERT_EQ(scripted_->messages().size(), 1u);
    EXPECT_TRUE(scripted_->messageTexts()[0].contains("not a regular file"));
    EXPECT_TRUE(scanner_->commands().empty());
    EXPECT_FALSE(dlg_->scanJob().IsRunning());
}

TEST_F(FilmdeckDlgTest, EjectWithAScannerThatCannotStartStillEjectsCleanly) {
    type(IDC_SCANNER_ID, "emu:nothing-here");
    click(IDC_EJECT);
    // The message joins the heading and the device's reason on a second line.
    EXPECT_TRUE(scripted_->messageTexts().contains(
        "ERROR: Cannot init scanner.\ncannot open the device \"emu:nothing-here\": No such device"))
        << scripted_->messageTexts().join("|").toStdString();
    // Eject stays usable after the failure.
    EXPECT_TRUE(enabled(IDC_EJECT));
}

TEST_F(FilmdeckDlgTest, TestPurposeDisablesTheControls) {
    click(IDC_DEFAULT_CONFIG);
    // Default Config first, then TEST PURPOSE's handler called directly, as its button is hidden.
    dlg_->OnTestPurpose();
    for (int id : {IDC_PREFIX, IDC_SCANNER_ID, IDC_START_SCAN, IDOK, IDC_DPI500, IDC_FRAME1})
        EXPECT_FALSE(enabled(id)) << id;
    // These stay usable: Cancel Scan, the author field, the Positive radio, Refresh Histogram and
    // Gamma.
    for (int id : {IDC_CANCEL_SCAN, IDC_AUTHOR, IDC_POSITIVE, IDC_REFRESH_HISTOGRAM, IDC_GAMMA})
        EXPECT_TRUE(enabled(id)) << id;
    // EnableControls(true) gives Start Scan back.
    dlg_->EnableControls(true);
    EXPECT_TRUE(enabled(IDC_START_SCAN));
}

TEST_F(FilmdeckDlgTest, ViewLogSaysWhenTheViewerCannotStart) {
    // With the viewer "true", which exits at once, no message appears.
    click(IDC_VIEW_LOG);  // "true" starts
    EXPECT_TRUE(scripted_->messages().empty());
    type(IDC_LOGVIEWER, "/nonexistent/viewer");
    click(IDC_VIEW_LOG);
    ASSERT_EQ(scripted_->messages().size(), 1u);
    EXPECT_TRUE(scripted_->messageTexts()[0].contains("/nonexistent/viewer"));
}

TEST_F(FilmdeckDlgTest, TheAboutBoxNamesTheProgramAndItsVersion) {
    QString caption;
    QString texts;
    // As in the InitInstance test, the zero timer reaches the modal About box once OnAbout has
    // opened it, and closes it after reading its title and label texts.
    QTimer::singleShot(0, [&] {
        QWidget* about = QApplication::activeModalWidget();
        ASSERT_NE(about, nullptr);
        caption = about->windowTitle();
        // Every label's text is concatenated without separator, so the labels together must read
        // exactly as expected.
        for (QLabel* label : about->findChildren<QLabel*>())
            texts += label->text();
        about->close();
    });
    dlg_->OnAbout();
    EXPECT_EQ(caption, "About Filmdeck");
    EXPECT_EQ(texts, "Filmdeck Version 1.0");
}

}  // namespace
