// A picture from outside is read by the kit's decode helper under hard limits: a file that
// needs more than the helper may take is refused in words that name the file and the limit,
// while demo, and the unsaved edits of its other windows, go on as they were; Escape kills a
// helper that is slow and opens nothing; no more helpers run at once than the machine holds, and
// none outlives its window or demo.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/document/PictureDecode.h"
#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/framework/ImageCommandIds.h"
#include "demo/ui/framework/KitQImage.h"
#include "demo/ui/tests/support/DecodeScopes.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/tests/support/ModalDialogs.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

// A flat grey 8000 x 8000 RGB PNG of a few hundred kilobytes: 192 MB once decoded.
void writeFlatPng(const fs::path& path) {
    const QString script = R"(
import struct, sys, zlib
w = h = 8000
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
z = zlib.compressobj(9)
row = b'\x00' + b'\x80' * (3 * w)
idat = b''.join(z.compress(row) for _ in range(h)) + z.flush()
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
open(sys.argv[1], 'wb').write(png + chunk(b'IDAT', idat) + chunk(b'IEND', b''))
)";
    const char* python = std::getenv("SUITE_PYTHON");
    ASSERT_EQ(QProcess::execute(python ? python : "/usr/bin/python3",
                                {"-c", script, QString::fromStdString(path.string())}),
              0);
}

// A stand-in helper that notes its process id in `pids` and sleeps: it never answers.
void writeSleepingHelper(const fs::path& helper, const fs::path& pids) {
    {
        std::ofstream script(helper);
        script << "#!/bin/sh\necho $$ >> " << runprogram::shellWord(pids.string())
               << "\nexec sleep 600\n";
    }
    fs::permissions(helper, fs::perms::owner_all);
}

std::vector<std::string> linesOf(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// The processes whose parent is this one, reaped or not: a helper killed but not reaped is
// still one.
int childProcesses() {
    int children = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        // "pid (name) state parent ...": the name may hold blanks and brackets.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        std::string state;
        long parent = 0;
        rest >> state >> parent;
        children += parent == long(::getpid()) ? 1 : 0;
    }
    return children;
}

bool processExists(const std::string& pid) {
    return fs::exists("/proc/" + pid);
}

class PictureOpenLimitsTest : public ::testing::Test {
  protected:
    void TearDown() override { fs::remove_all(temp_.path()); }
    QString shot(const char* name) const {
        return QString::fromStdString((artefactsFolder() / name).string());
    }
    synthetic::TempFolder temp_{"demo_picture_limits_test"};
};

// A picture whose decoding needs more memory than the helper may take, opened while another
// window holds unsaved edits: the box names the file and the limit with the error icon, the
// picture's window goes, the other window keeps its edits, and demo goes on opening pictures.
TEST_F(PictureOpenLimitsTest, AFileOverTheMemoryLimitIsRefusedAndTheOtherWindowKeepsItsEdits) {
    const fs::path hostile = temp_.path() / "flat.png";
    writeFlatPng(hostile);
    KitDecodeLimits limits;
    limits.memoryCapBytes = uint64_t{64} << 20;
    DecodeLimitsFor scope(limits);

    DemoTestApp app(temp_.path());
    CDemoDoc* edited = app.adopt(makeTestImage(40, 30));
    app.frame().runCommand(viewOf(edited), ID_IMAGE_NEGATIVE);
    ASSERT_TRUE(waitUntil([edited] { return !edited->WorkerRunning(); }));
    pumpEvents(200);
    ASSERT_TRUE(edited->IsModified());
    const QImage edits = kitToQImage(*edited->image);

    // What the box said; shared with the watcher, which outlives the test when no box comes.
    struct Seen {
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
    auto seen = std::make_shared<Seen>();
    const QString boxShot = shot("demo_picture_limit_error_box.png");
    const QString windowShot = shot("demo_picture_limit_main_window.png");
    QPointer<QWidget> window = &app.frame();
    whenShown<QMessageBox>([seen, boxShot, windowShot, window](QMessageBox* box) {
        seen->text = box->text();
        seen->icon = box->icon();
        box->grab().save(boxShot);
        if (window)
            window->grab().save(windowShot);
        QTest::keyClick(box, Qt::Key_Return);
    });
    app.app().OpenDocumentFile(QString::fromStdString(hostile.string()));
    ASSERT_TRUE(app.waitForOpens());
    pumpEvents(50);
    const QString text = seen->text;
    const QMessageBox::Icon icon = seen->icon;

    const QRegularExpression said(
        "^Cannot open " + QRegularExpression::escape(QString::fromStdString(hostile.string())) +
        ": decoding needs more than [0-9]+ MB, the most one picture may take here$");
    EXPECT_TRUE(said.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(icon, QMessageBox::Critical);
    ASSERT_EQ(app.documents().size(), 1u) << "the refused picture's window is gone";
    EXPECT_EQ(app.documents().front(), edited);
    EXPECT_TRUE(edited->IsModified());
    EXPECT_EQ(edited->UndoLevel(), 1);
    EXPECT_TRUE(kitToQImage(*edited->image) == edits) << "the edits are intact";
    EXPECT_TRUE(app.app().recentFiles.entries().empty());

    // demo goes on: a sound picture opens.
    const fs::path sound = temp_.path() / "sound.bmp";
    ASSERT_TRUE(makeTestImage(20, 10)->Save(sound.c_str(), KIT_FORMAT_BMP));
    CDemoDoc* next = app.open(sound);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->HasImage());
}

// A file whose extension lies is probed past the format it names; when the probe finds the
// picture but meets a limit reading it, the box gives that limit, not the named format's
// refusal.
TEST_F(PictureOpenLimitsTest, AProbedFileThatMeetsALimitIsRefusedForTheLimit) {
    const fs::path png = temp_.path() / "flat.png";
    writeFlatPng(png);
    const fs::path named = temp_.path() / "flat.bmp";
    fs::rename(png, named);
    KitDecodeLimits limits;
    limits.memoryCapBytes = uint64_t{64} << 20;
    DecodeLimitsFor scope(limits);
    ScriptedDialogs dialogs;
    DemoTestApp app(temp_.path());
    EXPECT_EQ(app.open(named), nullptr);
    EXPECT_EQ(dialogs.messageTexts().join("|").toStdString(),
              "Cannot open " + named.string() +
                  ": decoding needs more than 64 MB, the most one picture may take here");
}

// A helper that never answers (a stand-in that sleeps): Escape kills it, nothing opens, no box
// comes, the status bar says "Cancelled" and names the file, and the open ends long before the helper would.
TEST_F(PictureOpenLimitsTest, EscapeStopsASlowOpenAndOpensNothing) {
    const fs::path sleeper = temp_.path() / "slow-helper";
    {
        std::ofstream script(sleeper);
        script << "#!/bin/sh\nexec sleep 600\n";
    }
    fs::permissions(sleeper, fs::perms::owner_all);
    const fs::path picture = temp_.path() / "small.png";
    ASSERT_TRUE(makeTestImage(20, 10)->Save(picture.c_str(), KIT_FORMAT_PNG));
    KitDecodeLimits limits;
    limits.cpuBaseSeconds = 1000;  // the wall-clock limit is far away: only Escape ends it
    limits.stallSeconds = 1000;
    DecodeLimitsFor scope(limits);
    kitSetDecodeHelper(sleeper.string());

    ScriptedDialogs dialogs;
    DemoTestApp app(temp_.path());
    app.app().OpenDocumentFile(QString::fromStdString(picture.string()));
    ASSERT_EQ(app.documents().size(), 1u);
    CDemoDoc* doc = app.documents().front();
    ASSERT_TRUE(doc->IsOpening());
    pumpEvents(1500);  // the helper has started and sleeps
    ASSERT_TRUE(doc->IsOpening()) << "the stand-in helper answered";
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(viewOf(doc), Qt::Key_Escape);
    EXPECT_EQ(app.frame().paneText(0).toStdString(), "Stopping...");
    ASSERT_TRUE(waitUntil([&] { return app.documents().empty(); }, 60000))
        << "Escape did not end the open";
    std::cout << "the open ended " << clock.elapsed() << " ms after Escape\n";
    pumpEvents(100);
    EXPECT_TRUE(dialogs.messages().empty()) << "a stop is not an error";
    EXPECT_EQ(app.frame().paneText(0).toStdString(), "Cancelled opening small.png");
    EXPECT_TRUE(app.app().recentFiles.entries().empty());
}

// Pictures opened while others are being decoded wait for their turn: no more helpers run at
// once than the machine's memory holds when each takes the most one picture may (here all of
// it: one at a time). A waiting open stops at once when its window closes; closing a window,
// Close All or Exit kill every running helper and reap it.
TEST_F(PictureOpenLimitsTest, NoMoreHelpersRunAtOnceThanTheMachineHoldsAndNoneOutlivesItsWindow) {
    KitDecodeLimits limits;
    limits.memoryCapBytes = uint64_t(::sysconf(_SC_PHYS_PAGES)) * uint64_t(::sysconf(_SC_PAGESIZE));
    limits.cpuBaseSeconds = 1000;  // only closing ends a helper
    limits.stallSeconds = 1000;
    DecodeLimitsFor scope(limits);
    ASSERT_EQ(pictureDecodesAtOnce(), 1);
    std::vector<fs::path> pictures;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        pictures.push_back(temp_.path() / name);
        ASSERT_TRUE(makeTestImage(20, 10)->Save(pictures.back().c_str(), KIT_FORMAT_PNG));
    }
    for (const int ending : {ID_WINDOW_CLOSEALL, ID_APP_EXIT}) {
        SCOPED_TRACE(ending == ID_APP_EXIT ? "Exit" : "Close All");
        const fs::path pids = temp_.path() / "helpers";
        fs::remove(pids);
        writeSleepingHelper(temp_.path() / "slow-helper", pids);
        kitSetDecodeHelper((temp_.path() / "slow-helper").string());
        ScriptedDialogs dialogs;
        auto app = std::make_unique<DemoTestApp>(temp_.path());
        auto* first = static_cast<CDemoDoc*>(
            app->app().OpenDocumentFile(QString::fromStdString(pictures[0].string())));
        waitUntil([&] { return linesOf(pids).size() == 1u || !first->IsOpening(); }, 60000);
        ASSERT_EQ(linesOf(pids).size(), 1u) << "the stand-in helper did not start";
        app->frame().openDroppedFiles(
            {QUrl::fromLocalFile(QString::fromStdString(pictures[1].string())),
             QUrl::fromLocalFile(QString::fromStdString(pictures[2].string()))});
        ASSERT_EQ(app->documents().size(), 3u);
        pumpEvents(1000);  // time enough for the dropped files' helpers to start, were they let
        EXPECT_EQ(linesOf(pids).size(), 1u) << "the dropped files wait for their turn";
        EXPECT_EQ(childProcesses(), 1);
        // The last dropped file's window closes while its open waits.
        CDemoDoc* waiting = app->findByTitle("c.png");
        ASSERT_NE(waiting, nullptr);
        viewOf(waiting)->GetParentFrame()->close();
        pumpEvents(50);
        EXPECT_EQ(app->documents().size(), 2u);
        // The first window closes: its helper is killed and reaped, and the next one starts.
        const std::string firstHelper = linesOf(pids).at(0);
        ASSERT_TRUE(processExists(firstHelper));
        viewOf(first)->GetParentFrame()->close();
        EXPECT_FALSE(processExists(firstHelper)) << "killed and reaped with its window";
        ASSERT_TRUE(waitUntil([&] { return linesOf(pids).size() == 2u; }, 60000));
        const std::string secondHelper = linesOf(pids).at(1);
        EXPECT_TRUE(app->findByTitle("b.png")->IsOpening());
        EXPECT_EQ(childProcesses(), 1);
        // Close All or Exit while it runs.
        app->frame().runCommand(nullptr, ending);
        pumpEvents(50);
        EXPECT_TRUE(app->documents().empty());
        EXPECT_FALSE(processExists(secondHelper)) << "killed and reaped";
        EXPECT_EQ(childProcesses(), 0);
        EXPECT_TRUE(dialogs.messages().empty()) << dialogs.messageTexts().join("|").toStdString();
    }
}

// Close All or Exit chosen while a large picture is being opened, with other windows holding
// unsaved edits: the picture being opened is among "all". Its helper is killed and its window
// gone before the first "Save changes to ...?" comes up, and while the user reads the
// questions nothing appears behind them: no picture, no box, no word in the status bar.
TEST_F(PictureOpenLimitsTest, CloseAllAndExitStopAnOpenBeforeTheirQuestions) {
    const fs::path large = temp_.path() / "large.png";
    writeFlatPng(large);
    const QString largeName = QString::fromStdString(large.string());
    struct Ending {
        const char* name;
        int command;
        int edited;          // windows with unsaved edits
        DialogAnswer answer; // to each question
    };
    const Ending endings[] = {{"Close All", ID_WINDOW_CLOSEALL, 1, DialogAnswer::Cancel},
                              {"Exit", ID_APP_EXIT, 3, DialogAnswer::No}};
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        LookingDialogs dialogs;
        auto app = std::make_unique<DemoTestApp>(temp_.path());
        for (int i = 0; i < ending.edited; ++i) {
            CDemoDoc* edited = app->adopt(makeTestImage(40, 30));
            edited->TouchImage();
            ASSERT_TRUE(edited->IsModified());
            dialogs.queueAnswer(ending.answer);
        }
        dialogs.queueFile(largeName);
        app->frame().runCommand(nullptr, ID_FILE_OPEN);
        CDemoDoc* opening = app->findByTitle("large.png");
        ASSERT_NE(opening, nullptr);
        ASSERT_TRUE(waitUntil([] { return childProcesses() == 1; }, 60000))
            << "the helper did not start";
        ASSERT_TRUE(opening->IsOpening()) << "the picture opened before the command";

        struct AtQuestion {
            QString text;
            bool opening;        // a document was still being opened
            int helpers;         // helpers still running
            bool pictureWindow;  // a window of the picture, when asked
            bool pictureBehind;  // a window of the picture once the question had been read
            QString typePane;    // the status bar's picture words then
        };
        std::vector<AtQuestion> questions;
        const QString windowShot = shot(ending.command == ID_APP_EXIT
                                            ? "demo_exit_during_open.png"
                                            : "demo_close_all_during_open.png");
        QElapsedTimer clock;
        dialogs.look = [&](const MessageRequest& request) {
            if (questions.empty())
                std::cout << ending.name << ": the first question came " << clock.elapsed()
                          << " ms after the command\n";
            AtQuestion seen{request.text, false, childProcesses(), false, false, {}};
            for (CDemoDoc* d : app->documents()) {
                seen.opening = seen.opening || d->IsOpening();
                seen.pictureWindow = seen.pictureWindow || d->GetTitle() == "large.png";
            }
            // The user reads the question while the event loop runs, as under a modal box,
            // until no helper is left.
            waitUntil([] { return childProcesses() == 0; }, 60000);
            pumpEvents(300);
            seen.pictureBehind = app->findByTitle("large.png") != nullptr;
            seen.typePane = app->frame().paneText(3);
            if (questions.empty())
                app->frame().grab().save(windowShot);
            questions.push_back(seen);
        };
        clock.start();
        app->frame().runCommand(nullptr, ending.command);
        dialogs.look = nullptr;
        pumpEvents(50);

        ASSERT_EQ(questions.size(), size_t(ending.edited));
        for (const AtQuestion& seen : questions) {
            SCOPED_TRACE(seen.text.toStdString());
            EXPECT_TRUE(seen.text.startsWith("Save changes to Test "));
            EXPECT_FALSE(seen.opening) << "the open goes on behind the question";
            EXPECT_EQ(seen.helpers, 0) << "the helper goes on behind the question";
            EXPECT_FALSE(seen.pictureWindow) << "the picture's window is still there";
            EXPECT_FALSE(seen.pictureBehind) << "the picture appeared behind the question";
            EXPECT_FALSE(seen.typePane.contains("8000x8000")) << seen.typePane.toStdString();
        }
        EXPECT_EQ(dialogs.messages().size(), size_t(ending.edited))
            << dialogs.messageTexts().join("|").toStdString();
        EXPECT_EQ(app->documents().size(),
                  size_t(ending.answer == DialogAnswer::Cancel ? ending.edited : 0));
        EXPECT_EQ(app->findByTitle("large.png"), nullptr);
        EXPECT_EQ(childProcesses(), 0);
        EXPECT_TRUE(app->app().recentFiles.entries().empty());
    }
}

}  // namespace
