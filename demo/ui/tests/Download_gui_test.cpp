// "Download from URL ..." against a local HTTP server.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <fstream>
#include <functional>

#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/acquire/DlgDownloadFromUrl.h"
#include "platform/net/HttpDownload.h"
#include "platform/kit/KitImage.h"
#include "demo/ui/tests/support/ModalDialogs.h"
#include "platform/ui/ScriptedDialogs.h"
#include "demo/tests/support/SyntheticScan.h"
#include "platform/net/testing/TestHttpServer.h"

namespace fs = std::filesystem;

namespace {

// Fixture shared by the download tests. Each test gets its own temporary folder whose "www"
// subfolder is served over HTTP, plus the captured message boxes in dialogs_. initialUrl_ and
// statuses_ are filled by download() from inside the dialog. Members are destroyed in reverse
// order of declaration, so server_ goes before temp_ removes the folder it serves.
class DownloadTest : public ::testing::Test {
  protected:
    // Writes the served files before the server starts: three.gif with three palette frames whose
    // entries 1, 2 and 3 are red, green and blue, and "noext". A failed ASSERT here ends the test
    // before its body runs.
    void SetUp() override {
        const fs::path folder = temp_.path() / "www";
        fs::create_directories(folder);
        // Three frames of different colours, written by PIL.
        const QString script =
            "from PIL import Image\n"
            "import sys\n"
            "frames = [Image.new('P', (8, 6), c) for c in (1, 2, 3)]\n"
            "for f in frames: f.putpalette([0,0,0, 255,0,0, 0,255,0, 0,0,255] + [0]*756)\n"
            "frames[0].save(sys.argv[1], save_all=True, append_images=frames[1:])\n";
        // SUITE_PYTHON picks the interpreter; without it /usr/bin/python3 is used.
        // QProcess::execute returns the exit code, or a negative value if the program cannot start
        // or crashes, so only a script that ran and exited with 0 passes.
        const char* python = std::getenv("SUITE_PYTHON");
        ASSERT_EQ(QProcess::execute(
                      python ? python : "/usr/bin/python3",
                      {"-c", script, QString::fromStdString((folder / "three.gif").string())}),
                  0);
        // 300 bytes of 'n' that are no picture, for the extensionless-address test. The temporary
        // stream is closed at the end of this statement, so the file is complete before the server
        // starts.
        std::ofstream(folder / "noext", std::ios::binary) << std::string(300, 'n');
        // port() greater than zero is taken as proof that the server is listening; every url()
        // below depends on it.
        server_ = std::make_unique<TestHttpServer>(QString::fromStdString(folder.string()));
        ASSERT_GT(server_->port(), 0);
    }
    // Runs the command; the dialog downloads `url` (with `prepare` applied first).
    void download(DemoTestApp& app, const QString& url,
                  std::function<void(DlgDownloadFromUrl*)> prepare = {}) {
        // The handler runs when the command shows the dialog. It records the address the dialog
        // offered, logs the status text at each progress signal, and applies prepare before
        // setting the address, so a size cap is already set when the transfer starts. accept()
        // starts the download. Because the dialog is the context object of the connection, Qt
        // drops the connection when the dialog is destroyed.
        whenShown<DlgDownloadFromUrl>([this, url, prepare](DlgDownloadFromUrl* d) {
            initialUrl_ = d->urlEdit()->text();
            QObject::connect(&d->transfer(), &HttpDownload::progress, d,
                             [this, d] { statuses_ << d->statusText()->text(); });
            if (prepare)
                prepare(d);
            d->urlEdit()->setText(url);
            d->accept();
            statuses_ << d->statusText()->text();
        });
        // The dialog handler above runs inside this call. The wait uses EXPECT, so a case that
        // opens nothing still reaches the caller's own checks.
        app.frame().runCommand(nullptr, ID_IMAGE_DOWNLOAD_FROM_URL);
        // The bytes received are decoded on the document's worker.
        EXPECT_TRUE(app.waitForOpens());
    }
    // Named per suite and used as each DemoTestApp's folder, so downloaded documents and the
    // served files share one tree.
    synthetic::TempFolder temp_{"demo_download_test"};
    ScriptedDialogs dialogs_;
    std::unique_ptr<TestHttpServer> server_;
    // The address the dialog showed before download() replaced it.
    QString initialUrl_;
    // Status texts in the order seen: one at each progress signal, then the one shown when
    // accept() returns.
    QStringList statuses_;
};

}  // namespace

// The status must hold "n/n", with n the served file's size in bytes: a 500-byte file would log
// "500/500". The frames become documents titled url, "url (2)" and "url (3)". Pixel (2,2) lies
// inside the 8x6 frames, so each document shows its frame's single colour.
TEST_F(DownloadTest, AThreeFrameGifGivesThreeDocuments) {
    DemoTestApp app(temp_.path());
    const QString url = server_->url("/file/three.gif");
    download(app, url);
    EXPECT_EQ(initialUrl_, "http://localhost/sample.jp2");
    EXPECT_EQ(statuses_.front(), "Connecting to site...");
    EXPECT_TRUE(
        statuses_.contains(QString("%1/%1").arg(fs::file_size(temp_.path() / "www/three.gif"))));
    EXPECT_EQ(dialogs_.messageTexts(), QStringList{"File with 3 images. Read all?"});
    ASSERT_EQ(app.documents().size(), 3u);
    const QString titles[3] = {url, url + " (2)", url + " (3)"};
    const QColor colours[3] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        CDemoDoc* doc = app.findByTitle(titles[i]);
        ASSERT_NE(doc, nullptr) << titles[i].toStdString();
        ASSERT_TRUE(doc->HasImage());
        const KitRGBQuad c = doc->image->GetPixelColor(2, 2);
        EXPECT_EQ(QColor(c.red, c.green, c.blue), colours[i]) << i;
    }
}

// The queued Cancel answers the "Read all?" question, so only the first frame becomes a document.
TEST_F(DownloadTest, CancellingTheFramesQuestionKeepsTheFirst) {
    DemoTestApp app(temp_.path());
    dialogs_.queueAnswer(DialogAnswer::Cancel);
    download(app, server_->url("/file/three.gif"));
    EXPECT_EQ(app.documents().size(), 1u);
}

// /nolength serves the same bytes without a declared length. The last status then ends in "/0",
// yet all three frames still open.
TEST_F(DownloadTest, WithoutLengthTheTotalIsZero) {
    DemoTestApp app(temp_.path());
    download(app, server_->url("/nolength/three.gif"));
    ASSERT_FALSE(statuses_.isEmpty());
    EXPECT_TRUE(statuses_.back().endsWith("/0")) << statuses_.back().toStdString();
    EXPECT_EQ(app.documents().size(), 3u);
}

// Each case gets a new app and a cleared message list, so every case must show exactly its own
// single box. The cap is set through prepare, before the transfer starts. A cap of 100 bytes turns
// the otherwise good three.gif into a download error. Port 1 on the loopback address has no
// listener here, so that case gives the connect text instead.
TEST_F(DownloadTest, FailuresShowTheirTextAndGiveNoDocument) {
    struct Case {
        QString url;
        QString text;
        int64_t cap;
    };
    const QString connectText = "cannot connect to remote server";
    const QString downloadText = "An error occurred while downloading the file";
    const Case cases[] = {
        {server_->url("/missing.gif"), downloadText, HttpDownload::kDefaultSizeCap},
        {server_->url("/truncated"), downloadText, HttpDownload::kDefaultSizeCap},
        {server_->url("/file/three.gif"), downloadText, 100},
        {server_->url("/redirect-file"), downloadText, HttpDownload::kDefaultSizeCap},
        {"http://127.0.0.1:1/x.gif", connectText, HttpDownload::kDefaultSizeCap},
    };
    for (const Case& c : cases) {
        DemoTestApp app(temp_.path());
        dialogs_.clear();
        download(app, c.url, [&c](DlgDownloadFromUrl* d) { d->transfer().setSizeCap(c.cap); });
        EXPECT_EQ(dialogs_.messageTexts(), QStringList{c.text}) << c.url.toStdString();
        EXPECT_TRUE(app.documents().empty()) << c.url.toStdString();
    }
}

// The first progress signal of the slow body schedules one close. singleShot(0) moves the close
// out of the signal emission and into the event loop. The status is read right after close() and
// must say the transfer is aborting. closedOnce keeps later progress signals from scheduling more
// closes. An aborted transfer opens nothing and shows no message.
TEST_F(DownloadTest, ClosingDuringASlowBodyAborts) {
    DemoTestApp app(temp_.path());
    QString afterClose;
    bool closedOnce = false;
    download(app, server_->url("/slow"), [&](DlgDownloadFromUrl* d) {
        QObject::connect(&d->transfer(), &HttpDownload::progress, d, [&, d] {
            if (closedOnce)
                return;
            closedOnce = true;
            QTimer::singleShot(0, d, [&, d] {
                d->close();
                afterClose = d->statusText()->text();
            });
        });
    });
    EXPECT_TRUE(closedOnce);
    EXPECT_EQ(afterClose, "Aborting transfer...");
    EXPECT_TRUE(app.documents().empty());
    EXPECT_TRUE(dialogs_.messageTexts().isEmpty());
}

// A picture that the decode helper refuses goes as a refused file does: once the box naming the
// address is answered, no window of it is left, the Window menu lists only what was open before,
// and that picture is active again with its own words in the status bar.
TEST_F(DownloadTest, ARefusedPictureLeavesNoWindow) {
    // The served junk.png holds text, not a picture. other.png is a real 400x300 picture, opened
    // first so the test can check that it is restored afterwards.
    synthetic::writeFile(temp_.path() / "www/junk.png", "no picture at all");
    const fs::path other = temp_.path() / "other.png";
    ASSERT_TRUE(makeTestImage(400, 300)->Save(other.c_str(), KIT_FORMAT_PNG));

    DemoTestApp app(temp_.path());
    CDemoDoc* shown = app.open(other);
    ASSERT_NE(shown, nullptr);
    // Status bar panes 3 and 4 together give the format and size words, for example "PNG
    // (400x300x24)".
    const QString otherWords = app.frame().paneText(3) + " " + app.frame().paneText(4);
    EXPECT_EQ(otherWords.toStdString(), "PNG (400x300x24)");
    const QString url = server_->url("/file/junk.png");
    download(app, url);
    // Lets the refused document's window be removed before the checks run.
    pumpEvents(50);

    ASSERT_EQ(dialogs_.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs_.messageTexts().front().startsWith("Cannot open " + url + ": "))
        << dialogs_.messageTexts().front().toStdString();
    EXPECT_EQ(app.documents(), std::vector<CDemoDoc*>{shown});
    EXPECT_EQ(app.findByTitle(url), nullptr);
    EXPECT_EQ(app.frame().mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(app.frame().activeView(), viewOf(shown));
    EXPECT_EQ(app.frame().paneText(3) + " " + app.frame().paneText(4), otherWords);
    QMenu* menu = app.frame().windowMenu();
    ASSERT_NE(menu, nullptr);
    // The Window menu's numbered entries, whose text is "&" followed by a digit, list the open
    // windows; only other.png may remain.
    menu->popup(app.frame().mapToGlobal(QPoint(200, 30)));
    pumpEvents(50);
    QStringList entries;
    for (QAction* a : menu->actions())
        if (a->isVisible() && a->text().startsWith('&') && a->text().at(1).isDigit())
            entries << a->text();
    EXPECT_EQ(entries.join("|").toStdString(), "&1 other.png");
    // The menu is a separate window, so its grab is painted onto the frame's grab at its position
    // mapped into frame coordinates. The painter's scope ends before save() so the pixmap is no
    // longer being painted.
    QPixmap shot = app.frame().grab();
    {
        QPainter painter(&shot);
        painter.drawPixmap(app.frame().mapFromGlobal(menu->pos()), menu->grab());
    }
    EXPECT_TRUE(shot.save(QString::fromStdString(
        (artefactsFolder() / "demo_refused_download_window_menu.png").string())));
    menu->hide();
}

// An address without a "." names no format: its document stays, without image, and nothing is
// decoded. In an address such as http://127.0.0.1:80/noext the text after the last "." is taken
// for the extension: that names no format, the content decides, and bytes that are no picture
// are refused in words, leaving no window.
TEST_F(DownloadTest, AnAddressWithoutExtensionGivesAnEmptyDocument) {
    // dotless uses "localhost", so the address has no "." anywhere. dotted comes from url() and
    // must contain one, which the ASSERT checks before anything depends on it.
    const QString dotless = QString("http://localhost:%1/file/noext").arg(server_->port());
    const QString dotted = server_->url("/file/noext");
    ASSERT_TRUE(dotted.contains('.'));
    {
        // The inner scope destroys the first app before the second is made. dialogs_ is not
        // cleared in between, so the first part must leave it empty.
        DemoTestApp app(temp_.path());
        download(app, dotless);
        ASSERT_EQ(app.documents().size(), 1u);
        EXPECT_FALSE(app.documents().front()->HasImage());
        EXPECT_TRUE(dialogs_.messageTexts().isEmpty())
            << dialogs_.messageTexts().join("|").toStdString();
    }
    DemoTestApp app(temp_.path());
    download(app, dotted);
    EXPECT_TRUE(app.documents().empty());
    ASSERT_EQ(dialogs_.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs_.messageTexts().front().startsWith("Cannot open " + dotted + ": "))
        << dialogs_.messageTexts().front().toStdString();
}

// Where the received or pasted bytes cannot be kept for the decode helper (no usable temporary
// folder), the box says so and no window is left.
TEST_F(DownloadTest, BytesThatCannotBeKeptLeaveNoWindow) {
    // The temporary folder named is a file, or missing, while this lives.
    const fs::path notAFolder = temp_.path() / "not-a-folder";
    // A plain file standing where TMPDIR will point; the loop also tries a path that does not
    // exist.
    synthetic::writeFile(notAFolder, "a file");
    // Default member initialisers run before the constructor body, so wasSet and before capture
    // TMPDIR before it is overwritten. The destructor restores or unsets it, and clears the
    // clipboard so pasted data does not carry into the next run.
    struct UnusableTemporaryFolder {
        explicit UnusableTemporaryFolder(const QString& path) { qputenv("TMPDIR", path.toUtf8()); }
        ~UnusableTemporaryFolder() {
            if (wasSet)
                qputenv("TMPDIR", before);
            else
                qunsetenv("TMPDIR");
            QGuiApplication::clipboard()->clear();
        }
        const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray before = qgetenv("TMPDIR");
    };
    struct Way {
        const char* name;
        QString picture;  // as the box names it
        std::function<void(DemoTestApp&)> run;
    };
    const QString url = server_->url("/file/three.gif");
    // The same failure is reached two ways. A download is named in the box by its address; a paste
    // is named "Clipboard Image 1".
    const Way ways[] = {
        {"download", url, [&](DemoTestApp& app) { download(app, url); }},
        {"paste", "Clipboard Image 1",
         [&](DemoTestApp& app) {
             QFile gif(QString::fromStdString((temp_.path() / "www/three.gif").string()));
             ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
             // The clipboard takes ownership of the QMimeData. pumpEvents lets the new content
             // settle before the paste command reads it.
             auto* data = new QMimeData;
             data->setData("image/gif", gif.readAll());
             QGuiApplication::clipboard()->setMimeData(data);
             pumpEvents();
             app.frame().runCommand(nullptr, ID_EDIT_PASTE);
             EXPECT_TRUE(app.waitForOpens());
         }},
    };
    // Two folders times two ways gives four runs, each labelled by SCOPED_TRACE. TMPDIR is
    // restored when unusable goes out of scope, before the events pumped below. The box must name
    // the folder's last component, "not-a-folder" or "missing".
    for (const fs::path& folder : {notAFolder, temp_.path() / "missing"})
        for (const Way& way : ways) {
            SCOPED_TRACE(folder.string() + " " + way.name);
            dialogs_.clear();
            DemoTestApp app(temp_.path());
            {
                const UnusableTemporaryFolder unusable(QString::fromStdString(folder.string()));
                way.run(app);
            }
            pumpEvents(50);
            EXPECT_TRUE(app.documents().empty());
            ASSERT_EQ(dialogs_.messageTexts().size(), 1);
            const QString said = dialogs_.messageTexts().front();
            EXPECT_TRUE(said.startsWith(
                QString("Cannot open %1: cannot make a temporary file in ").arg(way.picture)))
                << said.toStdString();
            EXPECT_TRUE(said.contains(QString::fromStdString(folder.filename().string())))
                << said.toStdString();
        }
}

// /bytes/0 serves an empty body, which ends in neither a document nor a box.
TEST_F(DownloadTest, AnEmptyBodyGivesNoDocument) {
    DemoTestApp app(temp_.path());
    download(app, server_->url("/bytes/0"));
    EXPECT_TRUE(app.documents().empty());
    EXPECT_TRUE(dialogs_.messageTexts().isEmpty());
}

// With the address cleared, accept() must leave the dialog open with Download still enabled.
// reject() then closes it so runCommand returns.
TEST_F(DownloadTest, AnEmptyAddressDoesNothing) {
    DemoTestApp app(temp_.path());
    bool stillOpen = false;
    whenShown<DlgDownloadFromUrl>([&](DlgDownloadFromUrl* d) {
        d->urlEdit()->clear();
        d->accept();
        stillOpen = d->isVisible() && d->downloadButton()->isEnabled();
        d->reject();
    });
    app.frame().runCommand(nullptr, ID_IMAGE_DOWNLOAD_FROM_URL);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(app.documents().empty());
}

// Small files whose headers promise huge pictures: downloaded, they meet the decoders' bounds
// just as they do read from disk, and end in the same refusal, naming the address, and leave
// no window.
TEST_F(DownloadTest, BombsServedOverHttpMeetTheDecodersBounds) {
    // The Python script writes four small files whose headers describe huge pictures. The loop
    // compares the disk path with the download path for each.
    const fs::path folder = temp_.path() / "www";
    const QString script = R"(
import struct, sys, zlib
folder = sys.argv[1]
open(folder + '/bomb.ppm', 'wb').write(b'P6\n99999 99999\n255\n\x01\x02\x03')
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 65536, 2700, 8, 6, 0, 0, 1))
open(folder + '/bomb.png', 'wb').write(png + struct.pack('>I', 1000) + b'IDAT')
bmp = struct.pack('<2sIHHI', b'BM', 54, 0, 0, 54)
bmp += struct.pack('<IiiHHIIiiII', 40, 20000, 8000, 1, 24, 0, 0, 0, 0, 0, 0)
open(folder + '/bomb.bmp', 'wb').write(bmp)
entries = [(256, 4, 1, 20000), (257, 4, 1, 8000), (258, 3, 1, 8), (259, 3, 1, 1),
           (262, 3, 1, 1), (273, 4, 1, 8), (277, 3, 1, 1), (278, 4, 1, 8000),
           (279, 4, 1, 160000000)]
tif = struct.pack('<2sHI', b'II', 42, 8 + 100) + bytes(100)
tif += struct.pack('<H', len(entries))
for tag, kind, count, value in entries:
    tif += struct.pack('<HHI', tag, kind, count)
    tif += struct.pack('<HH', value, 0) if kind == 3 else struct.pack('<I', value)
open(folder + '/bomb.tif', 'wb').write(tif + struct.pack('<I', 0))
)";
    const char* python = std::getenv("SUITE_PYTHON");
    ASSERT_EQ(QProcess::execute(python ? python : "/usr/bin/python3",
                                {"-c", script, QString::fromStdString(folder.string())}),
              0);
    for (const char* name : {"bomb.ppm", "bomb.png", "bomb.bmp", "bomb.tif"}) {
        // substr(1) drops the dot, so "bomb.png" gives "png" for TypeFromExtension.
        const std::string extension = fs::path(name).extension().string().substr(1);
        const uint32_t type = uint32_t(CDemoDoc::TypeFromExtension(extension));
        KitImage fromDisk;
        // The refusal from a disk load must be non-empty. The download box must then be exactly
        // "Cannot open <address>: " followed by that same refusal text.
        EXPECT_FALSE(fromDisk.Load((folder / name).c_str(), type)) << name;
        const QString refusal = QString::fromStdString(fromDisk.GetLastError());
        EXPECT_FALSE(refusal.isEmpty()) << name;

        DemoTestApp app(temp_.path());
        dialogs_.clear();
        const QString url = server_->url(QString("/file/") + name);
        download(app, url);
        EXPECT_EQ(dialogs_.messageTexts(), QStringList{QString("Cannot open %1: %2").arg(url, refusal)})
            << name;
        EXPECT_TRUE(app.documents().empty()) << name;
    }
}
