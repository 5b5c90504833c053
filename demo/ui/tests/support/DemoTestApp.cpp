/*
 * Builds and tears down a demo application for each test and gives tests the means to drive it.
 * The constructor starts the app on a profile in a given or fresh folder. The document helpers
 * then call into the app and pump the Qt event loop until the document's worker has finished.
 * `pumpEvents` and `waitUntil` underlie every wait here, and the last helpers measure this
 * process's memory and page faults.
 */
#include "demo/ui/tests/support/DemoTestApp.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/rawscan/DlgNBXSaveTiff.h"
#include "platform/kit/KitImage.h"
#include "tests/support/ResidentMemory.h"

namespace {

// The folder name joins the process id with a counter, so apps in one process and test processes
// run in parallel get separate folders. A leftover folder with the same name is emptied first.
std::filesystem::path freshFolder() {
    static std::atomic<int> counter{0};
    auto path = std::filesystem::temp_directory_path() /
                ("demo_ui_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace

// Only a folder created here is marked as owned, so the destructor never deletes a folder the
// caller passed in.
DemoTestApp::DemoTestApp(std::filesystem::path folder, QStringList arguments) {
    if (folder.empty()) {
        folder_ = freshFolder();
        ownsFolder_ = true;
    } else {
        folder_ = folder;
    }
    app_ = std::make_unique<CDemoApp>(folder_ / "demo.ini");
    app_->InitInstance(arguments);
    pumpEvents();
}

DemoTestApp::~DemoTestApp() {
    // The app is destroyed and its deferred deletions are run before its profile folder is
    // removed.
    app_.reset();
    pumpEvents();
    if (ownsFolder_) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

void DemoTestApp::shutDown() {
    // After one shutDown `app_` is null, so a second call, and the destructor, find nothing left
    // to close.
    if (!app_)
        return;
    app_->mainFrame()->close();
    app_.reset();
    pumpEvents();
}

CMainFrame& DemoTestApp::frame() {
    return *app_->mainFrame();
}

std::vector<CDemoDoc*> DemoTestApp::documents() const {
    std::vector<CDemoDoc*> docs;
    for (CDocument* doc : app_->docTemplate()->documents())
        docs.push_back(static_cast<CDemoDoc*>(doc));
    return docs;
}

CDemoDoc* DemoTestApp::findByTitle(const QString& title) const {
    for (CDemoDoc* doc : documents())
        if (doc->GetTitle() == title)
            return doc;
    return nullptr;
}

CDemoDoc* DemoTestApp::open(const std::filesystem::path& path) {
    auto* doc =
        static_cast<CDemoDoc*>(app_->OpenDocumentFile(QString::fromStdString(path.string())));
    pumpEvents();
    // Files open on the document's worker: wait until they are shown (or have failed).
    waitForOpens();
    // A document that closed itself after a failed load is no longer listed by the template, so
    // the pointer it had is not returned.
    const std::vector<CDemoDoc*> open = documents();
    return std::find(open.begin(), open.end(), doc) != open.end() ? doc : nullptr;
}

bool DemoTestApp::waitForOpens(int timeoutMs) {
    const bool done = waitUntil(
        [this] {
            for (CDemoDoc* d : documents())
                if (d->IsOpening())
                    return false;
            return true;
        },
        timeoutMs);
    pumpEvents();
    return done;
}

CDemoDoc* DemoTestApp::adopt(std::unique_ptr<KitImage> image) {
    auto* doc = static_cast<CDemoDoc*>(app_->NewImageDocument(std::move(image), "Test %1"));
    // The refresh with HINT_NEW_IMAGE makes the view take the new image before the test looks at
    // it.
    doc->Refresh(HINT_NEW_IMAGE);
    pumpEvents();
    return doc;
}

void DemoTestApp::run(CDemoDoc* doc, int id, ModalAnswers::Answer answer) {
    // The answer is queued before the command, because the modal dialog opens and blocks inside
    // runCommand.
    if (answer)
        modals_.queue(std::move(answer));
    frame().runCommand(viewOf(doc), id);
    // A command still busy after 120 s is recorded as a failure, but the test goes on.
    if (!waitUntil([doc] { return !doc->IsBusy(); }, 120000))
        ADD_FAILURE() << "command " << id << " still runs";
    pumpEvents(150);  // the worker's last refresh
}

void pumpEvents(int ms) {
    QElapsedTimer timer;
    timer.start();
    // The do-while runs one pass even for 0 ms. Objects queued by deleteLater are sent at once, so
    // closed windows are gone when this returns.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (timer.elapsed() < ms);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // done() is checked once more after the loop, so a condition met just as the timeout runs out
    // still counts.
    while (!done() && timer.elapsed() < timeoutMs)
        pumpEvents(10);
    return done();
}

CDemoView* viewOf(CDemoDoc* doc) {
    return doc ? doc->firstDemoView() : nullptr;
}

void sendMouse(CDemoView* view, int type, QPoint pos, int button, int buttons, int modifiers) {
    QWidget* target = view->viewport();
    QMouseEvent event(QEvent::Type(type), QPointF(pos), QPointF(target->mapToGlobal(pos)),
                      Qt::MouseButton(button), Qt::MouseButtons(buttons),
                      Qt::KeyboardModifiers(modifiers));
    QApplication::sendEvent(target, &event);
}

std::unique_ptr<KitImage> makeTestImage(int w, int h) {
    auto image = std::make_unique<KitImage>();
    image->Create(uint32_t(w), uint32_t(h), 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image->SetPixelColor(x, h - 1 - y, KitRGBQuad{7, uint8_t(y), uint8_t(x), 0});
    return image;
}

std::filesystem::path artefactsFolder() {
    std::filesystem::path folder = DEMO_TEST_ARTEFACTS;
    std::filesystem::create_directories(folder);
    return folder;
}

bool saveWithDialog(QWidget& window, QWidget& dialog, const std::string& name) {
    QPixmap shot = window.grab();
    QPainter painter(&shot);
    painter.drawPixmap(
        QPoint((shot.width() - dialog.width()) / 2, (shot.height() - dialog.height()) / 2),
        dialog.grab());
    painter.end();
    return shot.save(QString::fromStdString((artefactsFolder() / name).string()));
}

ModalAnswers::Answer saveTiffAnswer(int options) {
    return [options](QDialog& dialog) {
        auto& save = static_cast<DlgNBXSaveTiff&>(dialog);
        // Each of the five bits 1 to 16 sets one box, so options 5 ticks boxes 1 and 4 and clears
        // the rest.
        for (int bit = 1; bit <= 16; bit <<= 1)
            save.box(bit)->setChecked((options & bit) != 0);
        ModalAnswers::click("ok")(dialog);
    };
}

std::string commandOutput(const std::vector<std::string>& command, runprogram::Errors errors) {
    std::string out;
    runprogram::run(command, &out, errors);
    return out;
}

std::string pythonOutput(const std::string& script, const std::filesystem::path& file) {
    std::string out = commandOutput({runprogram::python(), "-c", script, file.string()});
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

long residentKiB() {
    const std::size_t bytes = residentBytes();
    // A reading of 0 bytes is taken as unreadable and returns -1; otherwise bytes are shifted
    // right by 10 to give KiB.
    return bytes == 0 ? -1 : long(bytes >> 10);
}

long minorFaultsSoFar() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}
