// Pictures from outside open on the document's worker, whichever way the open starts (File >
// Open, the command line, a drop, the recent-file list, a pasted file or picture): the call
// returns before the picture is read, the window keeps painting with "Opening ..." and the
// progress in its status bar, and the picture shown is the one the kit reads in process. The
// multi-frame question still comes and the further frames open one after another.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <array>
#include <functional>
#include <iostream>
#include <memory>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/document/PictureSource.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/framework/ImageCommandIds.h"
#include "demo/ui/framework/KitQImage.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/tests/support/PaintCounter.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/tests/support/KitPacedHelper.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

// A w x h 24-bit picture whose every pixel differs from its neighbours, so that its file takes
// some work to read.
std::unique_ptr<KitImage> patternImage(uint32_t w, uint32_t h) {
    auto image = std::make_unique<KitImage>();
    image->Create(w, h, 24);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = image->GetBits(y);
        for (uint32_t x = 0; x < w; ++x) {
            row[3 * x] = uint8_t(x * 7 + y);
            row[3 * x + 1] = uint8_t(y * 3 + (x >> 4));
            row[3 * x + 2] = uint8_t((x * y) >> 5);
        }
    }
    return image;
}

// What the kit reads from `path` in this process: the picture every open must show.
void expectSamePicture(const CDemoDoc* doc, const fs::path& path, int type, int frame = 0) {
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->HasImage()) << path;
    KitImage reference{uint32_t(type)};
    reference.SetFrame(frame);
    ASSERT_TRUE(reference.Load(path.c_str(), uint32_t(type))) << reference.GetLastError();
    EXPECT_EQ(doc->image->GetWidth(), reference.GetWidth());
    EXPECT_EQ(doc->image->GetHeight(), reference.GetHeight());
    EXPECT_EQ(doc->image->GetBpp(), reference.GetBpp());
    EXPECT_EQ(doc->image->GetType(), reference.GetType());
    EXPECT_TRUE(kitToQImage(*doc->image) == kitToQImage(reference)) << path << " frame " << frame;
}

// A TIFF of three pages of the sizes given (width, height of each in turn).
void writeThreePages(const fs::path& path, const std::array<uint32_t, 6>& sizes) {
    auto p1 = patternImage(sizes[0], sizes[1]), p2 = patternImage(sizes[2], sizes[3]),
         p3 = patternImage(sizes[4], sizes[5]);
    KitImage* pages[] = {p1.get(), p2.get(), p3.get()};
    ASSERT_TRUE(p1->Save(path.c_str(), pages, 3, KIT_FORMAT_TIF)) << p1->GetLastError();
}

bool anyOpening(DemoTestApp& app) {
    for (CDemoDoc* d : app.documents())
        if (d->IsOpening())
            return true;
    return false;
}

void putOnClipboard(QMimeData* data) {
    QGuiApplication::clipboard()->setMimeData(data);
    pumpEvents();
}

class PictureOpenTest : public ::testing::Test {
  public:
    void SetUp() override {
        picture_ = folder_ / "large.png";
        ASSERT_TRUE(patternImage(2400, 1600)->Save(picture_.c_str(), KIT_FORMAT_PNG));
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        fs::remove_all(folder_);
    }
    QString shot(const char* name) const {
        return QString::fromStdString((artefactsFolder() / name).string());
    }

    synthetic::TempFolder temp_{"demo_picture_open_test"};
    const fs::path folder_ = temp_.path();
    fs::path picture_;
    ScriptedDialogs dialogs_;
};

// Every way an open starts returns before the picture is read; the picture then shown equals the
// kit's own reading of the file, the status bar gives its size and the file joins the recent list.
TEST_F(PictureOpenTest, EveryWayOfOpeningReadsOnTheWorkerAndShowsTheSamePicture) {
    struct Way {
        const char* name;
        std::function<std::unique_ptr<DemoTestApp>(PictureOpenTest&)> start;
    };
    const QString file = QString::fromStdString(picture_.string());
    const Way ways[] = {
        {"File > Open",
         [file](PictureOpenTest& t) {
             auto app = std::make_unique<DemoTestApp>(t.folder_);
             t.dialogs_.queueFile(file);
             app->frame().runCommand(nullptr, ID_FILE_OPEN);
             return app;
         }},
        {"command line",
         [file](PictureOpenTest& t) { return std::make_unique<DemoTestApp>(t.folder_, QStringList{file}); }},
        {"drop",
         [file](PictureOpenTest& t) {
             auto app = std::make_unique<DemoTestApp>(t.folder_);
             app->frame().openDroppedFiles({QUrl::fromLocalFile(file)});
             return app;
         }},
        {"recent-file list",
         [file](PictureOpenTest& t) {
             auto app = std::make_unique<DemoTestApp>(t.folder_);
             app->app().recentFiles.add(file.toStdString());
             app->frame().runCommand(nullptr, ID_FILE_MRU_FIRST);
             return app;
         }},
        {"pasted file",
         [file](PictureOpenTest& t) {
             auto app = std::make_unique<DemoTestApp>(t.folder_);
             auto* data = new QMimeData;
             data->setUrls({QUrl::fromLocalFile(file)});
             putOnClipboard(data);
             app->frame().updateCommands();
             EXPECT_TRUE(app->frame().action(ID_EDIT_PASTE)->isEnabled()) << "a copied file";
             app->frame().runCommand(nullptr, ID_EDIT_PASTE);
             return app;
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        dialogs_.clear();
        fs::remove(folder_ / "demo.ini");
        std::unique_ptr<DemoTestApp> app = way.start(*this);
        ASSERT_EQ(app->documents().size(), 1u);
        CDemoDoc* doc = app->documents().front();
        EXPECT_EQ(doc->GetTitle().toStdString(), "large.png");
        EXPECT_TRUE(doc->IsOpening()) << "the open returned before the picture was read";
        EXPECT_FALSE(doc->HasImage());
        ASSERT_TRUE(app->waitForOpens());
        EXPECT_TRUE(dialogs_.messageTexts().isEmpty())
            << dialogs_.messageTexts().join("|").toStdString();
        expectSamePicture(doc, picture_, KIT_FORMAT_PNG);
        EXPECT_EQ(app->frame().paneText(4).toStdString(), "(2400x1600x24)");
        EXPECT_EQ(app->frame().paneText(0).toStdString(), "") << "the notice left";
        ASSERT_FALSE(app->app().recentFiles.entries().empty());
        EXPECT_EQ(app->app().recentFiles.entries().front(), picture_.string());
    }
}

// While a picture is read the event loop turns and the status bar paints "Opening ..." and the
// progress; then the picture is shown. The paced stand-in for the decode helper stops halfway
// through the rows until the loop has turned, the notice painted and the progress shown, so
// that the read lasts as long as the test needs whatever the machine's speed; a window that
// waited for the read would leave it stopped until the wall clock's stall limit ended it.
TEST_F(PictureOpenTest, TheWindowRepaintsWhileALargePictureOpens) {
    const fs::path large = folder_ / "larger.tif";
    ASSERT_TRUE(patternImage(400, 300)->Save(large.c_str(), KIT_FORMAT_TIF));
    const fs::path helperFolder = folder_ / "helper";
    fs::create_directory(helperFolder);
    kittest::PacedHelper paced(helperFolder.string());
    ASSERT_TRUE(paced.ready());
    kitSetDecodeHelper(paced.program());
    struct HelperBack {
        ~HelperBack() { kitSetDecodeHelper(""); }
    } helperBack;
    DemoTestApp app(folder_);
    app.frame().resize(900, 600);
    pumpEvents(50);
    PaintCounter paints;
    auto* pane = app.frame().findChild<QLabel*>("pane0");
    ASSERT_NE(pane, nullptr);
    pane->installEventFilter(&paints);
    QElapsedTimer clock;
    clock.start();
    dialogs_.queueFile(QString::fromStdString(large.string()));
    app.frame().runCommand(nullptr, ID_FILE_OPEN);
    const qint64 returned = clock.elapsed();
    ASSERT_EQ(app.documents().size(), 1u);
    CDemoDoc* doc = app.documents().front();
    ASSERT_TRUE(doc->IsOpening()) << "the open returned before the picture was read";
    EXPECT_EQ(app.frame().paneText(0).toStdString(), "Opening " + large.string() + " ...");
    // Nothing acts on the picture before it is there; the window can be closed.
    app.frame().updateCommands();
    const int pictureCommands[] = {ID_EDIT_UNDO,     ID_EDIT_REDO,  ID_EDIT_COPY,
                                   ID_FILE_SAVE_AS,  ID_FILE_PRINT, ID_WINDOW_DUPLICATE,
                                   ID_IMAGE_NEGATIVE};
    for (int id : pictureCommands)
        EXPECT_FALSE(app.frame().action(id)->isEnabled()) << id;
    EXPECT_TRUE(app.frame().action(ID_FILE_CLOSE)->isEnabled());
    // Turns of the loop that ended with the picture still being read.
    int turnsWhileOpening = 0;
    int paintsWhileOpening = 0;
    bool shotTaken = false;
    while (doc->IsOpening()) {
        pumpEvents(5);
        if (!doc->IsOpening())
            break;
        ++turnsWhileOpening;
        paintsWhileOpening = paints.paints;
        if (!shotTaken && paintsWhileOpening > 0 && app.frame().paneText(2).endsWith(" %")) {
            // The status bar as the user sees it during the open: the notice and the progress.
            app.frame().grab().save(shot("demo_picture_opening_status_bar.png"));
            shotTaken = true;
        }
        if (shotTaken && turnsWhileOpening > 1)
            paced.release();
        ASSERT_LT(clock.elapsed(), 300000) << "the open never ended";
    }
    std::cout << "400 x 300 TIFF: the open returned after " << returned << " ms, shown after "
              << clock.elapsed() << " ms; " << turnsWhileOpening << " turns of the loop and "
              << paintsWhileOpening << " paints of the notice meanwhile\n";
    EXPECT_GT(turnsWhileOpening, 1) << "the loop turned while the picture was read";
    EXPECT_GT(paintsWhileOpening, 0) << "the window repainted meanwhile";
    pumpEvents(50);
    expectSamePicture(doc, large, KIT_FORMAT_TIF);
    app.frame().grab().save(shot("demo_picture_opened.png"));
}

// The frames question comes once the first frame is shown; answered OK, each further frame opens
// in its own document after the one before, each the kit's own reading of that page.
TEST_F(PictureOpenTest, FurtherFramesOpenOneAfterAnother) {
    const fs::path path = folder_ / "pages.tif";
    writeThreePages(path, {300, 200, 120, 90, 64, 32});
    DemoTestApp app(folder_);
    dialogs_.queueFile(QString::fromStdString(path.string()));
    dialogs_.queueAnswer(DialogAnswer::Ok);
    app.frame().runCommand(nullptr, ID_FILE_OPEN);
    EXPECT_TRUE(dialogs_.messageTexts().isEmpty()) << "asked only once the first page is read";
    // One page read at a time: the third page's document comes once the second is shown.
    int mostOpeningAtOnce = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            int opening = 0;
            for (CDemoDoc* d : app.documents())
                opening += d->IsOpening() ? 1 : 0;
            mostOpeningAtOnce = std::max(mostOpeningAtOnce, opening);
            if (app.findByTitle("pages.tif (3)")) {
                EXPECT_TRUE(app.findByTitle("pages.tif (2)")->HasImage());
            }
            return !anyOpening(app) && app.documents().size() == 3u;
        },
        60000));
    EXPECT_EQ(mostOpeningAtOnce, 1);
    EXPECT_EQ(dialogs_.messageTexts(), QStringList{"File with 3 images. Read all?"});
    expectSamePicture(app.findByTitle("pages.tif"), path, KIT_FORMAT_TIF, 0);
    expectSamePicture(app.findByTitle("pages.tif (2)"), path, KIT_FORMAT_TIF, 1);
    expectSamePicture(app.findByTitle("pages.tif (3)"), path, KIT_FORMAT_TIF, 2);
}

// Escape while a further frame opens stops it and the frames after it; the first page stays.
TEST_F(PictureOpenTest, EscapeOnAFurtherFrameStopsTheFramesAfterIt) {
    const fs::path path = folder_ / "three.tif";
    writeThreePages(path, {30, 20, 20, 10, 8, 8});
    DemoTestApp app(folder_);
    dialogs_.queueAnswer(DialogAnswer::Ok);
    // Escape as soon as the second page's window is there and its open has started (a page
    // this small is read at once: the key goes in before the window's thread shows it).
    bool stopped = false;
    QMetaObject::Connection watch;
    watch = QObject::connect(
        app.frame().mdiArea(), &QMdiArea::subWindowActivated, &app.frame(),
        [&](QMdiSubWindow* window) {
            auto* frame = dynamic_cast<CChildFrame*>(window);
            auto* view = frame ? dynamic_cast<CDemoView*>(frame->view()) : nullptr;
            if (view == nullptr || app.documents().size() != 2u)
                return;
            stopped = true;
            QObject::disconnect(watch);
            QTimer::singleShot(0, view, [view] {
                CDemoDoc* doc = view->GetDocument();
                EXPECT_EQ(doc->GetTitle().toStdString(), "three.tif (2)");
                EXPECT_TRUE(doc->IsOpening());
                QTest::keyClick(view, Qt::Key_Escape);
            });
        });
    app.app().OpenDocumentFile(QString::fromStdString(path.string()));
    const bool ended = waitUntil([&] { return stopped && !anyOpening(app); });
    QObject::disconnect(watch);
    ASSERT_TRUE(ended);
    pumpEvents(100);
    ASSERT_EQ(app.documents().size(), 1u);
    EXPECT_EQ(app.documents().front()->GetTitle().toStdString(), "three.tif");
    EXPECT_EQ(app.frame().paneText(0).toStdString(), "Cancelled opening three.tif (2)");
    EXPECT_EQ(dialogs_.messageTexts(), QStringList{"File with 3 images. Read all?"});
}

// A JPEG's camera record is read with it (on the worker) for the JPEG options dialog; PIL
// writes the file and its EXIF block.
TEST_F(PictureOpenTest, AJpegsCameraRecordComesWithIt) {
    const fs::path path = folder_ / "camera.jpg";
    EXPECT_EQ(pythonOutput("import sys; from PIL import Image; ex = Image.Exif(); "
                           "ex[0x010F] = 'Filmdeck Optics'; ex[0x0110] = 'FD-1'; "
                           "Image.new('RGB', (16, 12), (200, 100, 50)).save(sys.argv[1], "
                           "exif=ex.tobytes())",
                           path),
              "");
    DemoTestApp app(folder_);
    CDemoDoc* doc = app.open(path);
    ASSERT_NE(doc, nullptr) << dialogs_.messageTexts().join("|").toStdString();
    EXPECT_TRUE(doc->exifData.HasExif());
    EXPECT_EQ(doc->exifData.GetExifInfo().cameraMake, "Filmdeck Optics");
    EXPECT_EQ(doc->exifData.GetExifInfo().cameraModel, "FD-1");
}

// Closing the window while its picture is read stops the open: no window, no box, and the
// result the worker may still bring finds nobody.
TEST_F(PictureOpenTest, ClosingTheWindowStopsTheOpen) {
    DemoTestApp app(folder_);
    app.app().OpenDocumentFile(QString::fromStdString(picture_.string()));
    ASSERT_EQ(app.documents().size(), 1u);
    CDemoDoc* doc = app.documents().front();
    ASSERT_TRUE(doc->IsOpening());
    viewOf(doc)->GetParentFrame()->close();
    pumpEvents(200);
    EXPECT_TRUE(app.documents().empty());
    EXPECT_TRUE(dialogs_.messages().empty());
    EXPECT_TRUE(app.app().recentFiles.entries().empty());
    EXPECT_EQ(app.frame().paneText(0).toStdString(), "") << "the notice left with the window";
}

// A JPEG named ".png": the PNG reader refuses it and the content decides, as before.
TEST_F(PictureOpenTest, AnExtensionThatLiesIsOvercomeByProbing) {
    const fs::path path = folder_ / "lie.png";
    ASSERT_TRUE(patternImage(40, 30)->Save(path.c_str(), KIT_FORMAT_JPG));
    DemoTestApp app(folder_);
    CDemoDoc* doc = app.open(path);
    ASSERT_NE(doc, nullptr) << dialogs_.messageTexts().join("|").toStdString();
    expectSamePicture(doc, path, KIT_FORMAT_JPG);
}

// A picture that another program copied comes as the bytes of a file format: it is read like a
// file, into a document titled with the image counter. demo's own Copy still pastes as before.
TEST_F(PictureOpenTest, AnotherProgramsPastedPictureIsReadLikeAFile) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(patternImage(50, 40)->Encode(png, KIT_FORMAT_PNG));
    const fs::path path = folder_ / "copied.png";
    synthetic::writeFile(path, std::string(png.begin(), png.end()));
    DemoTestApp app(folder_);
    auto* data = new QMimeData;
    data->setData("image/png", QByteArray(reinterpret_cast<const char*>(png.data()),
                                          qsizetype(png.size())));
    putOnClipboard(data);
    app.frame().updateCommands();
    EXPECT_TRUE(app.frame().action(ID_EDIT_PASTE)->isEnabled());
    app.frame().runCommand(nullptr, ID_EDIT_PASTE);
    ASSERT_EQ(app.documents().size(), 1u);
    CDemoDoc* doc = app.documents().front();
    EXPECT_EQ(doc->GetTitle().toStdString(), "Clipboard Image 1");
    EXPECT_TRUE(doc->IsOpening());
    ASSERT_TRUE(app.waitForOpens());
    expectSamePicture(doc, path, KIT_FORMAT_PNG);
    EXPECT_TRUE(dialogs_.messageTexts().isEmpty());
}

// Another program's clipboard as the platform presents it in this process: the formats that
// program offers, each read on request, and Qt's own picture format besides whenever one of
// them is a format Qt reads, made on request by decoding those bytes here with Qt.
class ForeignClipboard : public QMimeData {
  public:
    ForeignClipboard(QList<std::pair<QString, QByteArray>> offered, std::shared_ptr<int> qtDecodes)
        : offered_(std::move(offered)), qtDecodes_(std::move(qtDecodes)) {}
    QStringList formats() const override {
        QStringList names;
        bool qtReads = false;
        for (const auto& [name, bytes] : offered_) {
            names << name;
            qtReads = qtReads || QImageReader::supportedMimeTypes().contains(name.toLatin1());
        }
        if (qtReads)
            names << "application/x-qt-image";
        return names;
    }
    bool hasFormat(const QString& name) const override { return formats().contains(name); }

  protected:
    QVariant retrieveData(const QString& name, QMetaType) const override {
        if (name == "application/x-qt-image" && hasFormat(name)) {
            for (const auto& [offered, bytes] : offered_) {
                const QImage picture = QImage::fromData(bytes);
                ++*qtDecodes_;
                if (!picture.isNull())
                    return picture;
            }
            return {};
        }
        for (const auto& [offered, bytes] : offered_)
            if (offered == name)
                return bytes;
        return {};
    }

  private:
    QList<std::pair<QString, QByteArray>> offered_;
    std::shared_ptr<int> qtDecodes_;
};

// Another program's picture offered in none of the formats demo names: its bytes go through the
// decode helper like the named ones, never through Qt's decoders. A format the kit reads opens,
// whatever name the clipboard gives it; a format the kit cannot read is refused in words that
// name it, and leaves no window.
TEST_F(PictureOpenTest, APictureOfAnotherFormatIsPastedThroughTheHelperOrRefused) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(patternImage(50, 40)->Encode(png, KIT_FORMAT_PNG));
    std::string ppm = "P6\n3 2\n255\n";
    for (int i = 0; i < 18; ++i)
        ppm += char(i * 14);
    const std::string xpm = "/* XPM */\nstatic char *p[] = {\n\"2 2 2 1\",\n\"a c #FF0000\",\n"
                            "\"b c #0000FF\",\n\"ab\",\n\"ba\"};\n";
    ASSERT_FALSE(QImage::fromData(QByteArray::fromStdString(xpm), "XPM").isNull())
        << "Qt reads the XPM";
    struct Case {
        const char* name;
        QString format;
        std::string bytes;
        int type;  // as the kit reads the bytes; 0: refused
    };
    const Case cases[] = {
        {"a PNG under a name of its own", "image/x-foo", std::string(png.begin(), png.end()),
         KIT_FORMAT_PNG},
        {"a PNG under an older name", "image/x-png", std::string(png.begin(), png.end()),
         KIT_FORMAT_PNG},
        {"a portable pixmap", "image/x-portable-pixmap", ppm, KIT_FORMAT_PNM},
        {"an X pixmap", "image/x-xpixmap", xpm, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.clear();
        const fs::path path = folder_ / "pasted";
        synthetic::writeFile(path, c.bytes);
        DemoTestApp app(folder_);
        auto qtDecodes = std::make_shared<int>(0);
        putOnClipboard(new ForeignClipboard({{c.format, QByteArray::fromStdString(c.bytes)}},
                                            qtDecodes));
        app.frame().updateCommands();
        EXPECT_TRUE(app.frame().action(ID_EDIT_PASTE)->isEnabled());
        app.frame().runCommand(nullptr, ID_EDIT_PASTE);
        ASSERT_TRUE(app.waitForOpens());
        pumpEvents(50);
        EXPECT_EQ(*qtDecodes, 0) << "Qt decoded the picture on the window's thread";
        if (c.type != 0) {
            ASSERT_EQ(app.documents().size(), 1u) << dialogs_.messageTexts().join("|").toStdString();
            EXPECT_EQ(app.documents().front()->GetTitle().toStdString(), "Clipboard Image 1");
            expectSamePicture(app.documents().front(), path, c.type);
            EXPECT_TRUE(dialogs_.messageTexts().isEmpty());
            continue;
        }
        EXPECT_TRUE(app.documents().empty());
        ASSERT_EQ(dialogs_.messageTexts().size(), 1);
        const QString said = dialogs_.messageTexts().front();
        EXPECT_TRUE(said.startsWith("Cannot open Clipboard Image 1")) << said.toStdString();
        EXPECT_TRUE(said.contains(c.format)) << said.toStdString();
        std::cout << "refused: " << said.toStdString() << "\n";
    }
}

// The bytes of a download or a pasted picture wait in a temporary file that only this user may
// read, until the last document reading it lets it go.
TEST_F(PictureOpenTest, APictureCopyIsPrivateAndGoesWithItsLastHolder) {
    const std::string bytes = "picture bytes";
    std::string error;
    auto copy = PictureCopy::write(bytes.data(), bytes.size(), error);
    ASSERT_NE(copy, nullptr) << error;
    const fs::path path = copy->path();
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(fs::file_size(path), bytes.size());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    auto holder = copy;
    copy.reset();
    EXPECT_TRUE(fs::exists(path));
    holder.reset();
    EXPECT_FALSE(fs::exists(path));
}

// The temporary file of a pasted picture goes however its open ends: shown, refused (its window
// goes too), stopped by Escape, its window closed, or demo closed.
TEST_F(PictureOpenTest, APastedPicturesTemporaryFileGoesHoweverItsOpenEnds) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(patternImage(50, 40)->Encode(png, KIT_FORMAT_PNG));
    const QByteArray picture(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
    const fs::path temporary = folder_ / "tmp";
    fs::create_directories(temporary);
    // Temporary files go to the test's own folder while this lives.
    struct TemporaryFolder {
        explicit TemporaryFolder(const fs::path& path)
            : wasSet(qEnvironmentVariableIsSet("TMPDIR")), before(qgetenv("TMPDIR")) {
            qputenv("TMPDIR", QByteArray::fromStdString(path.string()));
        }
        ~TemporaryFolder() {
            if (wasSet)
                qputenv("TMPDIR", before);
            else
                qunsetenv("TMPDIR");
        }
        const bool wasSet;
        const QByteArray before;
    } temporaryFolder(temporary);
    auto copies = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(temporary))
            count += entry.path().filename().string().rfind("demo-picture-", 0) == 0 ? 1 : 0;
        return count;
    };
    struct Ending {
        const char* name;
        QByteArray bytes;
        std::function<void(DemoTestApp&, CDemoDoc*)> end;
        size_t windowsLeft;
    };
    const Ending endings[] = {
        {"shown", picture, [](DemoTestApp& app, CDemoDoc*) { app.waitForOpens(); }, 1},
        {"refused", "not a picture", [](DemoTestApp& app, CDemoDoc*) { app.waitForOpens(); }, 0},
        {"Escape", picture,
         [](DemoTestApp& app, CDemoDoc* doc) {
             QTest::keyClick(viewOf(doc), Qt::Key_Escape);
             app.waitForOpens();
         },
         0},
        {"window closed", picture,
         [](DemoTestApp&, CDemoDoc* doc) { viewOf(doc)->GetParentFrame()->close(); }, 0},
        {"demo closed", picture,
         [](DemoTestApp& app, CDemoDoc*) { app.frame().runCommand(nullptr, ID_APP_EXIT); }, 0},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        DemoTestApp app(folder_);
        auto* data = new QMimeData;
        data->setData("image/png", ending.bytes);
        putOnClipboard(data);
        app.frame().runCommand(nullptr, ID_EDIT_PASTE);
        ASSERT_EQ(app.documents().size(), 1u);
        EXPECT_EQ(copies(), 1) << "the bytes wait in a temporary file";
        ending.end(app, app.documents().front());
        pumpEvents(100);
        EXPECT_EQ(app.documents().size(), ending.windowsLeft);
        EXPECT_EQ(copies(), 0) << "the temporary file is gone";
    }
}

// A recent file that can no longer be read leaves the list once its open has failed; one whose
// open is stopped stays.
TEST_F(PictureOpenTest, ARecentFileThatNoLongerOpensLeavesTheList) {
    const fs::path path = folder_ / "gone.bmp";
    ASSERT_TRUE(patternImage(12, 12)->Save(path.c_str(), KIT_FORMAT_BMP));
    DemoTestApp app(folder_);
    app.app().recentFiles.add(picture_.string());
    app.app().recentFiles.add(path.string());
    // Stopped at once: it stays.
    app.frame().runCommand(nullptr, ID_FILE_MRU_FIRST);
    ASSERT_EQ(app.documents().size(), 1u);
    QTest::keyClick(viewOf(app.documents().front()), Qt::Key_Escape);
    ASSERT_TRUE(app.waitForOpens());
    pumpEvents(50);
    EXPECT_TRUE(app.documents().empty());
    EXPECT_EQ(app.app().recentFiles.entries().size(), 2u);
    // No longer a picture: refused, said, and dropped from the list.
    synthetic::writeFile(path, "BM but no longer a picture");
    app.frame().runCommand(nullptr, ID_FILE_MRU_FIRST);
    ASSERT_TRUE(app.waitForOpens());
    pumpEvents(50);
    EXPECT_TRUE(app.documents().empty());
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_TRUE(dialogs_.messages()[0].text.startsWith(
        QString("Cannot open %1: ").arg(QString::fromStdString(path.string()))));
    EXPECT_EQ(app.app().recentFiles.entries(), std::vector<std::string>{picture_.string()});
}

}  // namespace
