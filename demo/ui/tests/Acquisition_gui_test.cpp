// Scanners through SANE's test backend, window capture and the clipboard.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/acquire/CaptureClip.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/acquire/DlgAcquireProgress.h"
#include "demo/ui/acquire/DlgCapture.h"
#include "demo/ui/acquire/DlgSelectSource.h"
#include "demo/ui/acquire/ImageAcquisition.h"
#include "platform/acquire/testing/KeepSaneTestBackend.h"
#include "demo/ui/framework/KitQImage.h"
#include "demo/ui/tests/support/ModalDialogs.h"
#include "platform/acquire/SaneHelperSession.h"
#include "platform/acquire/testing/SaneBackendPace.h"
#include "platform/acquire/testing/ScanimageOutput.h"
#include "platform/ui/ScriptedDialogs.h"
#include "demo/tests/support/SyntheticScan.h"

namespace fs = std::filesystem;

namespace {

// One SANE configuration for the whole program, which each of demo's SANE helpers reads as it
// starts: only the test backend with two devices.
class SaneEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        keepSaneTestBackend();
        dir_ = fs::temp_directory_path() / ("demo_sane_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "dll.conf") << "test\n";
        std::ofstream(dir_ / "test.conf") << "number_of_devices 2\n";
        ::setenv("SANE_CONFIG_DIR", dir_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};
const auto* const kSaneEnvironment = ::testing::AddGlobalTestEnvironment(new SaneEnvironment);

class AcquisitionTest : public ::testing::Test {
  protected:
    synthetic::TempFolder temp_{"demo_acquire_test"};
    ScriptedDialogs dialogs_;
};

bool runCommand(DemoTestApp& app, int id) {
    return app.frame().runCommand(nullptr, id);
}

bool enabled(DemoTestApp& app, int id) {
    app.frame().updateCommands();
    return app.frame().action(id)->isEnabled();
}

}  // namespace

TEST_F(AcquisitionTest, SelectSourceListsTheDevicesAndKeepsTheChoice) {
    DemoTestApp app(temp_.path());
    ASSERT_TRUE(app.frame().acquisition()->available());
    QStringList shown;
    QString current;
    whenShown<DlgSelectSource>([&](DlgSelectSource* d) {
        for (int i = 0; i < d->list()->count(); ++i)
            shown << d->list()->item(i)->text();
        current = d->list()->currentItem()->text();
        d->list()->setCurrentRow(1);
        d->accept();
    });
    runCommand(app, ID_IMAGE_SELECT_SOURCE);
    // The devices are listed off the window's thread, with a word meanwhile.
    DlgAcquireProgress* window = app.frame().acquisition()->progressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->deviceText(), "Looking for scanners...");
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }, 30000));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(shown, (QStringList{"test:0", "test:1"}));
    EXPECT_EQ(current, "test:0");
    EXPECT_EQ(app.frame().acquisition()->selectedSource(), "test:1");
}

TEST_F(AcquisitionTest, AcquireGivesAnAcquiredImageDocument) {
    DemoTestApp app(temp_.path());
    app.frame().acquisition()->extraOptions = {
        {"resolution", "127"}, {"test-picture", "Color pattern"}, {"br-x", "4"}, {"br-y", "2"}};
    runCommand(app, ID_IMAGE_ACQUIRE);
    ASSERT_TRUE(waitUntil([&] { return !app.frame().acquisition()->running(); }, 30000));
    pumpEvents();
    CDemoDoc* doc = app.findByTitle("Acquired Image 1");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->HasImage());
    EXPECT_EQ(doc->image->GetBpp(), 24u) << "colour at 8 bits where offered";
    EXPECT_EQ(doc->image->GetWidth(), 20u);
    EXPECT_EQ(doc->image->GetHeight(), 10u);
    EXPECT_TRUE(dialogs_.messageTexts().isEmpty());
    // The same pixels as scanimage writes, top row first.
    const Pnm expected = readPnm(runScanimage(
        "--mode Color --depth 8 --resolution 127 --test-picture 'Color pattern' -x 4 -y 2"));
    ASSERT_EQ(expected.width, 20);
    ASSERT_EQ(expected.height, 10);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const KitRGBQuad c = doc->image->GetPixelColor(x, doc->image->GetHeight() - 1 - y);
            const uint8_t* want = &expected.pixels[size_t((y * expected.width + x) * 3)];
            ASSERT_EQ((std::array<int, 3>{c.red, c.green, c.blue}),
                      (std::array<int, 3>{want[0], want[1], want[2]}))
                << x << "," << y;
        }
}

TEST_F(AcquisitionTest, AGreyScanBecomesAGreyImage) {
    DemoTestApp app(temp_.path());
    app.frame().acquisition()->extraOptions = {
        {"mode", "Gray"}, {"depth", "16"}, {"resolution", "127"}, {"test-picture", "Color pattern"},
        {"br-x", "4"},    {"br-y", "2"}};
    runCommand(app, ID_IMAGE_ACQUIRE);
    ASSERT_TRUE(waitUntil([&] { return !app.frame().acquisition()->running(); }, 30000));
    pumpEvents();
    CDemoDoc* doc = app.findByTitle("Acquired Image 1");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->HasImage());
    EXPECT_EQ(doc->image->GetBpp(), 8u);
    EXPECT_TRUE(doc->image->IsGrayScale());
}

TEST_F(AcquisitionTest, FeederGivesTenDocumentsAndAJamNone) {
    DemoTestApp app(temp_.path());
    app.frame().acquisition()->extraOptions = {{"source", "Automatic Document Feeder"},
                                               {"resolution", "10"},
                                               {"br-x", "10"},
                                               {"br-y", "10"}};
    runCommand(app, ID_IMAGE_ACQUIRE);
    ASSERT_TRUE(waitUntil([&] { return !app.frame().acquisition()->running(); }, 30000));
    pumpEvents();
    EXPECT_EQ(app.documents().size(), 10u);
    EXPECT_NE(app.findByTitle("Acquired Image 10"), nullptr);
    EXPECT_EQ(app.frame().paneText(0), "The document feeder is empty: 10 pages acquired");
    EXPECT_TRUE(dialogs_.messageTexts().isEmpty());

    app.frame().acquisition()->extraOptions = {{"read-return-value", "SANE_STATUS_JAMMED"},
                                               {"resolution", "10"}};
    runCommand(app, ID_IMAGE_ACQUIRE);
    ASSERT_TRUE(waitUntil([&] { return !app.frame().acquisition()->running(); }, 30000));
    pumpEvents();
    EXPECT_EQ(app.documents().size(), 10u) << "no half picture";
    EXPECT_EQ(dialogs_.messageTexts(),
              QStringList{"Document feeder jammed\nThe acquisition ended with no page kept."});
}

// The limits of the scanner's helper for the sessions made while this lives (a program's
// window makes its session as it opens).
class HelperLimits {
  public:
    explicit HelperLimits(const std::function<void(SaneHelperLimits&)>& change)
        : saved_(saneHelperLimits()) {
        SaneHelperLimits limits = saved_;
        change(limits);
        saneSetHelperLimits(limits);
    }
    ~HelperLimits() { saneSetHelperLimits(saved_); }
    HelperLimits(const HelperLimits&) = delete;
    HelperLimits& operator=(const HelperLimits&) = delete;

  private:
    SaneHelperLimits saved_;
};

// SANE's configuration while it lives: only the tests' backend "hang" (see
// platform/acquire/tests/programs/sane_hang_backend.c), hanging where SANE_HANG_AT says.
class HangingBackend {
  public:
    HangingBackend(const fs::path& dir, const char* at) {
        fs::create_directories(dir);
        std::ofstream(dir / "dll.conf") << "hang\n";
        for (const char* name : kNames)
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
        const char* path = std::getenv("LD_LIBRARY_PATH");
        ::setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
        ::setenv("LD_LIBRARY_PATH",
                 (std::string(SANE_HANG_BACKEND_DIR) + (path ? std::string(":") + path : "")).c_str(),
                 1);
        hangAt(at);
    }
    ~HangingBackend() {
        for (const char* name : kNames)
            ::unsetenv(name);
        for (const auto& [name, value] : saved_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    void hangAt(const char* at) { ::setenv("SANE_HANG_AT", at, 1); }
    // A document feeder of `pages` pages, or "endless"; "" a flatbed.
    void feed(const char* pages) { ::setenv("SANE_HANG_FEED", pages, 1); }
    // The feeder jams in page `page`.
    void jamAt(int page) { ::setenv("SANE_HANG_JAM", std::to_string(page).c_str(), 1); }

  private:
    static constexpr const char* kNames[] = {"SANE_CONFIG_DIR", "LD_LIBRARY_PATH", "SANE_HANG_AT",
                                             "SANE_HANG_FEED", "SANE_HANG_JAM"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

// The processes this one started that still exist (reaped or not).
std::vector<std::string> childProcesses() {
    std::vector<std::string> children;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        for (std::string pid; in >> pid;)
            children.push_back(pid);
    }
    return children;
}

// A backend that hangs (in its cancel after a jam, or in a read) costs only its acquisition:
// demo's window goes on handling events meanwhile, says what happened in words, leaves no
// process behind, and the next Acquire scans.
TEST_F(AcquisitionTest, AHangingBackendCostsOnlyItsAcquisition) {
    using namespace std::chrono_literals;
    // The limit without progress is short only where the backend's hang in a read, which never
    // ends, reaches it; a jam is said in its own words however slow the helper's start.
    struct Case {
        const char* at;
        std::chrono::milliseconds stall;
        QString words;
    };
    const Case cases[] = {{"cancel", 600s, "Document feeder jammed"},
                          {"read", 1500ms, QString::fromStdString(saneStallWords(1500ms))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        auto quick = std::make_unique<HelperLimits>([&c](SaneHelperLimits& limits) {
            limits.stall = c.stall;
            limits.stop = 500ms;
        });
        HangingBackend backend(temp_.path() / "hang", c.at);
        DemoTestApp app(temp_.path());
        // The message box as the user sees it.
        setDialogs(nullptr);
        QString said;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            said = box->text();
            EXPECT_TRUE(saveWithDialog(app.frame(), *box,
                                       std::string("demo_acquire_hang_at_") + c.at + ".png"));
            box->button(QMessageBox::Ok)->click();
        });
        // The window's thread goes on while the backend hangs: the command returns before the
        // acquisition has ended (its end is handled on this thread, which has not turned yet).
        runCommand(app, ID_IMAGE_ACQUIRE);
        EXPECT_TRUE(app.frame().acquisition()->running()) << "the window was held up";
        EXPECT_TRUE(app.frame().acquisition()->progressWindow()->isVisible());
        EXPECT_TRUE(waitUntil([&] { return !said.isEmpty(); }, 30000));
        setDialogs(&dialogs_);
        ASSERT_TRUE(waitUntil([&] { return !app.frame().acquisition()->running(); }, 30000));
        EXPECT_EQ(said, c.words + "\nThe acquisition ended with no page kept.");
        EXPECT_TRUE(app.documents().empty());
        EXPECT_TRUE(waitUntil([] { return childProcesses().empty(); }, 30000))
            << "the hanging helper is gone";

        // The next acquisition, with the usual limits, scans.
        quick.reset();
        backend.hangAt("");
        runCommand(app, ID_IMAGE_ACQUIRE);
        ASSERT_TRUE(waitUntil([&] { return !app.frame().acquisition()->running(); }, 30000));
        pumpEvents();
        CDemoDoc* doc = app.findByTitle("Acquired Image 1");
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->HasImage());
        ASSERT_EQ(doc->image->GetWidth(), 4u);
        ASSERT_EQ(doc->image->GetHeight(), 3u);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(doc->image->GetPixelColor(x, 2 - y).red, 20 * (4 * y + x)) << x << "," << y;
        EXPECT_TRUE(dialogs_.messageTexts().isEmpty());
    }
}

// A listing that hangs is ended and said in words, by Select Source and by Acquire (which lists
// to find its device), rather than looking like a system without devices.
TEST_F(AcquisitionTest, AListingThatHangsIsSaidInWords) {
    using namespace std::chrono_literals;
    const HelperLimits quick([](SaneHelperLimits& limits) { limits.listing = 500ms; });
    {
        HangingBackend backend(temp_.path() / "hang", "list");
        DemoTestApp app(temp_.path());
        const QString words =
            "The scanner's helper did not list the devices within 0.5 s; it was ended";
        // The message box as the user sees it.
        setDialogs(nullptr);
        QString said;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            said = box->text();
            EXPECT_TRUE(saveWithDialog(app.frame(), *box, "demo_acquire_listing_hangs.png"));
            box->button(QMessageBox::Ok)->click();
        });
        runCommand(app, ID_IMAGE_SELECT_SOURCE);
        EXPECT_TRUE(waitUntil([&] { return !said.isEmpty(); }, 30000));
        setDialogs(&dialogs_);
        EXPECT_EQ(said, words);
        runCommand(app, ID_IMAGE_ACQUIRE);
        EXPECT_TRUE(waitUntil([&] { return !app.frame().acquisition()->running(); }, 30000));
        EXPECT_EQ(dialogs_.messageTexts(), QStringList{words});
        EXPECT_FALSE(app.frame().acquisition()->running());
        EXPECT_TRUE(app.documents().empty());
        EXPECT_TRUE(app.frame().acquisition()->selectedSource().empty());
        EXPECT_TRUE(childProcesses().empty()) << "the hanging helper is gone";
    }
}

// Without devices Select Source and Acquire do nothing (run in a process of its own, as SANE
// keeps its configuration for the process).
TEST_F(AcquisitionTest, NoDevicesNothingHappens) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const fs::path empty = temp_.path() / "sane";
            fs::create_directories(empty);
            std::ofstream(empty / "dll.conf").flush();
            ::setenv("SANE_CONFIG_DIR", empty.c_str(), 1);
            DemoTestApp app(temp_.path());
            const auto idle = [&] { return !app.frame().acquisition()->running(); };
            runCommand(app, ID_IMAGE_SELECT_SOURCE);
            waitUntil(idle, 30000);
            runCommand(app, ID_IMAGE_ACQUIRE);
            waitUntil(idle, 30000);
            pumpEvents(50);
            const bool nothing = !app.frame().acquisition()->running() && app.documents().empty() &&
                                 dialogs_.messageTexts().isEmpty();
            std::_Exit(nothing ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CaptureClip, ClipsToTheScreen) {
    struct Case {
        int left, top, right, bottom;
        bool some;
        CaptureArea want;
    };
    const Case cases[] = {
        {10, 20, 110, 70, true, {10, 20, 100, 50, 0, 0}},
        {-30, 20, 70, 70, true, {0, 20, 70, 50, 30, 0}},
        {10, -5, 110, 70, true, {10, 0, 100, 70, 0, 5}},
        {700, 500, 900, 700, true, {700, 500, 100, 100, 0, 0}},
        {-200, 10, -10, 50, false, {}},
        {10, 650, 50, 700, false, {}},
        {10, 10, 10, 50, false, {}},
    };
    for (const Case& c : cases) {
        const auto area = clipCaptureRect(c.left, c.top, c.right, c.bottom, 800, 600);
        ASSERT_EQ(area.has_value(), c.some) << c.left << "," << c.top;
        if (!area)
            continue;
        EXPECT_EQ(area->left, c.want.left);
        EXPECT_EQ(area->top, c.want.top);
        EXPECT_EQ(area->width, c.want.width);
        EXPECT_EQ(area->height, c.want.height);
        EXPECT_EQ(area->sourceX, c.want.sourceX);
        EXPECT_EQ(area->sourceY, c.want.sourceY);
    }
}

// A window of one known colour.
class ColourWindow : public QWidget {
  public:
    ColourWindow() {
        setWindowTitle("Colour window");
        setGeometry(40, 50, 64, 48);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(10, 140, 230));
    }
};

// Runs Capture on the window titled "Colour window".
void captureColourWindow(DemoTestApp& app) {
    whenShown<DlgCapture>([](DlgCapture* d) {
        for (int i = 0; i < d->list()->count(); ++i)
            if (d->list()->item(i)->text() == "Colour window")
                d->list()->setCurrentRow(i);
        d->accept();
    });
    runCommand(app, ID_IMAGE_CAPTURE);
}

TEST_F(AcquisitionTest, CaptureCopiesTheChosenWindow) {
    DemoTestApp app(temp_.path());
    ColourWindow window;
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    pumpEvents(20);
    QStringList listed;
    whenShown<DlgCapture>([&](DlgCapture* d) {
        for (int i = 0; i < d->list()->count(); ++i)
            listed << d->list()->item(i)->text();
        d->list()->setCurrentRow(int(listed.indexOf("Colour window")));
        d->accept();
    });
    runCommand(app, ID_IMAGE_CAPTURE);
    ASSERT_GE(listed.size(), 2);
    EXPECT_EQ(listed.front(), "Desktop");
    EXPECT_TRUE(listed.contains("demo"));
    CDemoDoc* doc = app.findByTitle("Captured Image 1");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->HasImage());
    EXPECT_EQ(doc->image->GetWidth(), 64u);
    EXPECT_EQ(doc->image->GetHeight(), 48u);
    const QImage copy = kitToQImage(*doc->image);
    for (QPoint p : {QPoint(0, 0), QPoint(63, 47), QPoint(30, 20)})
        EXPECT_EQ(copy.pixelColor(p), QColor(10, 140, 230)) << p.x() << "," << p.y();
}

// A window on a second screen, right of the first: its rectangle is clipped on its own
// screen. Run in a process of its own, started on two screens side by side.
TEST_F(AcquisitionTest, CaptureCopiesAWindowOnASecondScreen) {
    const fs::path config = temp_.path() / "screens.json";
    std::ofstream(config)
        << R"({"windowFrameMargins": false, "screens": [)"
        << R"({"name": "left", "x": 0, "y": 0, "width": 800, "height": 600},)"
        << R"({"name": "right", "x": 800, "y": 0, "width": 800, "height": 600}]})";
    const std::string before = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    // Qt reads QT_QPA_PLATFORM as Latin-1: the child names the file by a descriptor it inherits
    // open, so that no letter of the checkout's path passes through the variable.
    const int configFd = ::open(config.c_str(), O_RDONLY);  // inherited across the exec
    ASSERT_GE(configFd, 0);
    ::setenv("QT_QPA_PLATFORM",
             ("offscreen:configfile=/proc/self/fd/" + std::to_string(configFd)).c_str(), 1);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DemoTestApp app(temp_.path());
            ColourWindow window;
            window.move(900, 50);
            window.show();
            pumpEvents(20);
            captureColourWindow(app);
            CDemoDoc* doc = app.findByTitle("Captured Image 1");
            const bool copied = QGuiApplication::screens().size() == 2 &&
                                window.screen()->name() == "right" && doc != nullptr &&
                                doc->HasImage() && doc->image->GetWidth() == 64 &&
                                doc->image->GetHeight() == 48 &&
                                kitToQImage(*doc->image).pixelColor(30, 20) == QColor(10, 140, 230);
            std::_Exit(copied ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ::close(configFd);
    ::setenv("QT_QPA_PLATFORM", before.c_str(), 1);
}

TEST_F(AcquisitionTest, CaptureCancelledGivesNothing) {
    DemoTestApp app(temp_.path());
    whenShown<DlgCapture>([](DlgCapture* d) { d->reject(); });
    runCommand(app, ID_IMAGE_CAPTURE);
    EXPECT_TRUE(app.documents().empty());
}

TEST_F(AcquisitionTest, PasteAfterCopyEqualsTheSourceAndIsDisabledWithoutAnImage) {
    DemoTestApp app(temp_.path());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    pumpEvents();
    EXPECT_FALSE(enabled(app, ID_EDIT_PASTE)) << "empty clipboard";
    clipboard->setText("some text");
    pumpEvents();
    EXPECT_FALSE(enabled(app, ID_EDIT_PASTE)) << "text";

    CDemoDoc* source = app.adopt(makeTestImage(23, 17));
    ASSERT_TRUE(app.frame().runCommand(nullptr, ID_EDIT_COPY));
    pumpEvents();
    EXPECT_TRUE(enabled(app, ID_EDIT_PASTE));
    runCommand(app, ID_EDIT_PASTE);
    CDemoDoc* pasted = nullptr;
    for (CDemoDoc* d : app.documents())
        if (d->GetTitle().startsWith("Clipboard Image "))
            pasted = d;
    ASSERT_NE(pasted, nullptr);
    ASSERT_TRUE(pasted->HasImage());
    EXPECT_EQ(kitToQImage(*pasted->image), kitToQImage(*source->image));

    // The clipboard's own change notice refreshes the command, without any other update.
    clipboard->setText("text again");
    pumpEvents();
    EXPECT_FALSE(app.frame().action(ID_EDIT_PASTE)->isEnabled());
    clipboard->setImage(QImage(4, 4, QImage::Format_RGB32));
    pumpEvents();
    EXPECT_TRUE(app.frame().action(ID_EDIT_PASTE)->isEnabled());
}

// The scanner's own window, with the tests' backend as an endless feeder paced line by line by
// the test: it shows the device, the page and how far it has got, and the pages taken; the
// commands that cannot run meanwhile say so; Escape stops the acquisition and keeps the pages
// taken.
TEST_F(AcquisitionTest, TheScannersWindowShowsThePageAndEscapeKeepsThePagesTaken) {
    HangingBackend backend(temp_.path() / "hang", "");
    backend.feed("endless");
    SaneBackendPace pace(temp_.path() / "pace");
    ASSERT_TRUE(pace.ready());
    DemoTestApp app(temp_.path());
    ImageAcquisition& acquisition = *app.frame().acquisition();
    runCommand(app, ID_IMAGE_ACQUIRE);
    DlgAcquireProgress* window = acquisition.progressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->deviceText(), "Looking for scanners...") << "no source chosen yet";
    ASSERT_TRUE(waitUntil([&] { return window->pageText() == "Page 1: 0%"; }, 30000));
    EXPECT_EQ(window->deviceText(), "Acquiring from hang:0");
    ASSERT_TRUE(pace.lines(1));
    ASSERT_TRUE(waitUntil([&] { return window->pageText() == "Page 1: 33%"; }, 30000));
    EXPECT_EQ(window->percent(), 33);
    EXPECT_EQ(window->takenText(), "0 pages taken");
    // The rest of page 1 and a line of page 2.
    ASSERT_TRUE(pace.lines(3));
    ASSERT_TRUE(waitUntil([&] { return window->pageText() == "Page 2: 33%"; }, 30000));
    EXPECT_EQ(window->takenText(), "1 page taken");
    EXPECT_NE(app.findByTitle("Acquired Image 1"), nullptr) << "a page opens as it comes";
    EXPECT_TRUE(saveWithDialog(app.frame(), *window, "demo_acquire_window.png"));

    runCommand(app, ID_IMAGE_ACQUIRE);
    runCommand(app, ID_IMAGE_SELECT_SOURCE);
    const QString rest =
        " cannot run while the scanner works: wait for it to end, or stop it with Cancel in its "
        "window.";
    EXPECT_EQ(dialogs_.messageTexts(), (QStringList{"Acquire" + rest, "Select Source" + rest}));
    EXPECT_TRUE(acquisition.running());

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(window->pageText(), "Stopping...");
    EXPECT_TRUE(saveWithDialog(app.frame(), *window, "demo_acquire_window_stopping.png"));
    ASSERT_TRUE(waitUntil([&] { return !acquisition.running(); }, 30000));
    pumpEvents();
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(app.documents().size(), 1u);
    CDemoDoc* doc = app.findByTitle("Acquired Image 1");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->HasImage());
    EXPECT_EQ(doc->image->GetPixelColor(3, 0).red, 220) << "page 1's last sample";
    EXPECT_EQ(dialogs_.messageTexts().size(), 2) << "a cancel is no failure";
    EXPECT_EQ(app.frame().paneText(0), "Acquisition cancelled, 1 page kept");
    EXPECT_TRUE(waitUntil([] { return childProcesses().empty(); }, 30000));
}

// Escape in the main window (here in the view of a page already taken, which passes it on)
// stops an acquisition as its window's Cancel does; Exit stops it before its questions, so
// that the pages taken are asked about and none comes after them.
TEST_F(AcquisitionTest, EscapeInTheMainWindowAndExitStopAnAcquisition) {
    for (const bool exiting : {false, true}) {
        SCOPED_TRACE(exiting ? "Exit" : "Escape");
        HangingBackend backend(temp_.path() / "hang", "");
        backend.feed("endless");
        SaneBackendPace pace(temp_.path() / "pace");
        ASSERT_TRUE(pace.ready());
        DemoTestApp app(temp_.path());
        dialogs_.clear();
        ImageAcquisition& acquisition = *app.frame().acquisition();
        runCommand(app, ID_IMAGE_ACQUIRE);
        DlgAcquireProgress* window = acquisition.progressWindow();
        // Page 1 and a line of page 2; the backend then waits for the test for ever.
        ASSERT_TRUE(waitUntil([&] { return window->pageText() == "Page 1: 0%"; }, 30000));
        ASSERT_TRUE(pace.lines(4));
        ASSERT_TRUE(waitUntil([&] { return window->pageText() == "Page 2: 33%"; }, 30000));
        CDemoDoc* page = app.findByTitle("Acquired Image 1");
        ASSERT_NE(page, nullptr);
        if (exiting) {
            dialogs_.queueAnswer(DialogAnswer::No);
            app.frame().action(ID_APP_EXIT)->trigger();
            EXPECT_FALSE(acquisition.running()) << "stopped before the questions";
            pumpEvents();
            EXPECT_EQ(dialogs_.messageTexts(), QStringList{"Save changes to Acquired Image 1?"});
            EXPECT_TRUE(app.documents().empty());
        } else {
            QTest::keyClick(viewOf(page), Qt::Key_Escape);
            EXPECT_EQ(window->pageText(), "Stopping...");
            ASSERT_TRUE(waitUntil([&] { return !acquisition.running(); }, 30000));
            pumpEvents();
            EXPECT_EQ(app.documents().size(), 1u);
            EXPECT_EQ(app.frame().paneText(0), "Acquisition cancelled, 1 page kept");
            EXPECT_TRUE(dialogs_.messageTexts().isEmpty());
        }
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(waitUntil([] { return childProcesses().empty(); }, 30000));
    }
}

// Listing the devices runs off the window's thread, and its Cancel stops it: a listing that
// hangs (its limit far away) costs nothing more than the click, for Select Source and for
// Acquire without a chosen source.
TEST_F(AcquisitionTest, AListingRunsOffTheWindowsThreadAndCancelStopsIt) {
    using namespace std::chrono_literals;
    const HelperLimits far([](SaneHelperLimits& limits) { limits.listing = 600s; });
    {
        HangingBackend backend(temp_.path() / "hang", "list");
        DemoTestApp app(temp_.path());
        ImageAcquisition& acquisition = *app.frame().acquisition();
        // A choice of source offered after the cancel is taken away and counted.
        bool chosen = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&chosen] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<DlgSelectSource*>(w); d && d->isVisible()) {
                    chosen = true;
                    d->reject();
                }
        });
        watch.start(5);
        for (const int command : {ID_IMAGE_SELECT_SOURCE, ID_IMAGE_ACQUIRE}) {
            SCOPED_TRACE(command);
            runCommand(app, command);
            ASSERT_TRUE(acquisition.running());
            DlgAcquireProgress* window = acquisition.progressWindow();
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->deviceText(), "Looking for scanners...");
            if (command == ID_IMAGE_SELECT_SOURCE) {
                EXPECT_TRUE(saveWithDialog(app.frame(), *window, "demo_acquire_looking.png"));
            }
            window->cancelButton()->click();
            ASSERT_TRUE(waitUntil([&] { return !acquisition.running(); }, 30000));
            pumpEvents();
            EXPECT_FALSE(window->isVisible());
            EXPECT_TRUE(dialogs_.messageTexts().isEmpty());
            EXPECT_TRUE(app.documents().empty());
            EXPECT_TRUE(waitUntil([] { return childProcesses().empty(); }, 30000));
        }
        EXPECT_FALSE(chosen);
    }
}

// How a feeder's acquisition ends, in words: its end on the status bar; a jam, or a feeder
// that never runs out reaching the bound on bytes (here three pages), in a box that says how
// many pages were kept, which stay open.
TEST_F(AcquisitionTest, AFeedersAcquisitionEndsInWordsWithThePagesKept) {
    const uint64_t memory = saneHelperLimits().bytes;
    struct Case {
        const char* feed;
        int jam;  // the page that jams, 0: none
        uint64_t bytes;
        std::size_t pages;
        QString box;
        QString status;
    };
    const Case cases[] = {
        {"2", 0, memory, 2, "", "The document feeder is empty: 2 pages acquired"},
        {"endless", 3, memory, 2,
         "Document feeder jammed\nThe acquisition ended with 2 pages kept.", ""},
        {"endless", 0, 3 * 12, 3,
         "More pages would not fit in this machine's memory\nThe acquisition ended with 3 pages "
         "kept.",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.feed) + " jam " + std::to_string(c.jam));
        const HelperLimits bounded([&c](SaneHelperLimits& limits) { limits.bytes = c.bytes; });
        HangingBackend backend(temp_.path() / "hang", "");
        backend.feed(c.feed);
        if (c.jam > 0)
            backend.jamAt(c.jam);
        DemoTestApp app(temp_.path());
        dialogs_.clear();
        if (c.jam > 0) {
            // The box as the user sees it.
            setDialogs(nullptr);
            whenShown<QMessageBox>([&](QMessageBox* box) {
                EXPECT_EQ(box->text(), c.box);
                EXPECT_TRUE(saveWithDialog(app.frame(), *box, "demo_acquire_jammed.png"));
                box->button(QMessageBox::Ok)->click();
            });
        }
        runCommand(app, ID_IMAGE_ACQUIRE);
        ASSERT_TRUE(waitUntil([&] { return !app.frame().acquisition()->running(); }, 30000));
        pumpEvents();
        setDialogs(&dialogs_);
        EXPECT_EQ(app.documents().size(), c.pages);
        for (std::size_t page = 1; page <= c.pages; ++page) {
            CDemoDoc* doc = app.findByTitle(QString("Acquired Image %1").arg(page));
            ASSERT_NE(doc, nullptr) << page;
            EXPECT_EQ(doc->image->GetPixelColor(1, 2).red, int(20 + page - 1)) << page;
        }
        if (c.jam == 0) {
            EXPECT_EQ(dialogs_.messageTexts(), c.box.isEmpty() ? QStringList{} : QStringList{c.box});
        }
        EXPECT_EQ(app.frame().paneText(0), c.status);
    }
}

// A picture that exists in no file, scanned, copied from the screen or pasted, is asked about
// by Close and Exit as an edited one is, until it is saved; a picture opened from a file is
// not.
TEST_F(AcquisitionTest, PicturesInNoFileAreAskedAboutOnCloseAndExit) {
    HangingBackend backend(temp_.path() / "hang", "");
    DemoTestApp app(temp_.path());
    runCommand(app, ID_IMAGE_ACQUIRE);
    ASSERT_TRUE(waitUntil([&] { return !app.frame().acquisition()->running(); }, 30000));
    pumpEvents();
    CDemoDoc* scanned = app.findByTitle("Acquired Image 1");
    ASSERT_NE(scanned, nullptr);
    EXPECT_TRUE(scanned->IsModified());

    ColourWindow window;
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    captureColourWindow(app);
    ASSERT_NE(app.findByTitle("Captured Image 2"), nullptr);

    // Another program's PNG on the clipboard, read through a temporary copy as a download is.
    const fs::path png = temp_.path() / "paste.png";
    QImage(5, 4, QImage::Format_RGB32).save(QString::fromStdString(png.string()));
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* data = new QMimeData;
    data->setData("image/png", QByteArray(bytes.data(), qsizetype(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(data);
    pumpEvents();
    runCommand(app, ID_EDIT_PASTE);
    ASSERT_TRUE(waitUntil([&] {
        CDemoDoc* pasted = app.findByTitle("Clipboard Image 3");
        return pasted != nullptr && pasted->HasImage();
    }, 30000));
    // A picture opened from its file is no unsaved picture.
    CDemoDoc* opened = app.open(png.string());
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(waitUntil([&] { return opened->HasImage(); }, 30000));
    EXPECT_FALSE(opened->IsModified());

    // Saved, the scan is no longer asked about.
    const fs::path saved = temp_.path() / "scan.bmp";
    dialogs_.queueFile(QString::fromStdString(saved.string()));
    scanned->DoSave(QString(), true);
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_FALSE(scanned->IsModified());
    EXPECT_EQ(dialogs_.messageTexts(), QStringList{});

    for (int answer = 0; answer < 2; ++answer)
        dialogs_.queueAnswer(DialogAnswer::No);
    app.frame().action(ID_APP_EXIT)->trigger();
    pumpEvents();
    QStringList asked = dialogs_.messageTexts();
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"Save changes to Captured Image 2?",
                                  "Save changes to Clipboard Image 3?"}));
    EXPECT_TRUE(app.documents().empty());
}
