// The demo application made for one test: its own profile in a fresh folder, the main
// window offscreen, and helpers to reach documents and views and to drive the mouse.
#pragma once

#include <QPoint>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/tests/support/ModalAnswers.h"
#include "tests/support/RunProgram.h"

class CDemoDoc;
class CDemoView;
class CMainFrame;
class KitImage;
class QWidget;

class DemoTestApp {
  public:
    // `folder` holds the profile demo.ini; a fresh temporary folder when empty.
    explicit DemoTestApp(std::filesystem::path folder = {}, QStringList arguments = {});
    ~DemoTestApp();

    CDemoApp& app() { return *app_; }
    CMainFrame& frame();
    const std::filesystem::path& folder() const { return folder_; }
    // Answers modal dialogs (cancels them unless told otherwise), e.g. the Defaults dialog a
    // raw scan opens with.
    ModalAnswers& modals() { return modals_; }

    std::vector<CDemoDoc*> documents() const;
    CDemoDoc* findByTitle(const QString& title) const;
    // Opens `path` and waits until every document being opened is shown; null when the
    // document did not open (or closed itself after a failed raw-scan load).
    CDemoDoc* open(const std::filesystem::path& path);
    // Waits until no document is being opened (a picture or a raw scan opening on its worker,
    // whichever way the open started); false when one still is after `timeoutMs`.
    bool waitForOpens(int timeoutMs = 120000);
    // A new document holding `image`.
    CDemoDoc* adopt(std::unique_ptr<KitImage> image);
    // Gives command `id` in `doc`'s window, its raw-scan dialog answered by `answer` when one is
    // given, and waits until the document is idle and has shown the result.
    void run(CDemoDoc* doc, int id, ModalAnswers::Answer answer = {});
    // Closes the app (writes the profile) and deletes it; the folder stays.
    void shutDown();

  private:
    std::filesystem::path folder_;
    bool ownsFolder_ = false;
    ModalAnswers modals_;
    std::unique_ptr<CDemoApp> app_;
};

// Runs the event loop for `ms` milliseconds (0: only what is pending), deletions included.
void pumpEvents(int ms = 0);
// Runs the event loop until `done` or `timeoutMs`; returns done().
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// The first view of a document.
CDemoView* viewOf(CDemoDoc* doc);
// Sends a mouse event to the view's viewport at a client point.
void sendMouse(CDemoView* view, int type, QPoint pos, int button, int buttons, int modifiers = 0);
// A 24-bit test image of w x h pixels; pixel (x, y) (top-down) has red x, green y, blue 7.
std::unique_ptr<KitImage> makeTestImage(int w, int h);
// The folder for screenshots and printed files of the tests.
std::filesystem::path artefactsFolder();
// Saves `name` in the artefacts folder: `window` with `dialog` drawn over its middle, as a
// person sees a modal dialog over the program.
bool saveWithDialog(QWidget& window, QWidget& dialog, const std::string& name);
// The answer to the Save 48-bits Tiff dialog that ticks exactly `options` and clicks OK.
ModalAnswers::Answer saveTiffAnswer(int options);
// What a program prints, as it printed it: its standard output and, unless told otherwise, its
// standard error. The arguments reach it as they are, with no shell between.
std::string commandOutput(const std::vector<std::string>& command,
                          runprogram::Errors errors = runprogram::Errors::Merged);
// What a Python check prints (stdout and stderr, final newlines dropped) when it runs `script`
// with $SUITE_PYTHON (else /usr/bin/python3) on `file` as its one argument.
std::string pythonOutput(const std::string& script, const std::filesystem::path& file);
// This process's resident memory in KiB, from the kernel's own count (-1 when unreadable).
long residentKiB();
// This process's minor page faults so far, every thread counted.
long minorFaultsSoFar();
