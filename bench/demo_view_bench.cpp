// demo's view: repainting a 1280 x 1024 viewport over a 5904 x 4000 picture at zooms from
// 1/16 to 16, smooth and not, in place and scrolled by a window at each paint; turning the
// kit's bitmap into a Qt picture; and the reduced copies that smooth drawing far below 1:1
// builds once. Then a picture's way to the screen: the time from the decode helper's end (the
// decoded picture in hand) to the view's first paint, and the resident memory it then takes,
// for a 13000 x 13000 RGB JPEG and the 141 MB 16-bit TIFF of a 4000-dpi scan (5904 x 4000
// RGB); and an image command on that TIFF, from the command to the repaint.
// Runs offscreen; reports pixels per second of the viewport or of the picture, and minor page
// faults of this process beside the times. Run on one core for steadier figures:
//   taskset -c 2 build/dev/bench/demo_view_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QScrollBar>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/document/PictureSource.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/framework/ImageCommandIds.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/tests/support/KitWideTiff.h"
#include "platform/kit/KitImage.h"
#include "demo/ui/framework/KitQImage.h"
#include "bench/PageFaults.h"
#include "tests/support/RunProgram.h"

namespace {

constexpr int kWidth = 5904;
constexpr int kHeight = 4000;
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 1024;

std::unique_ptr<KitImage> makePicture() {
    auto image = std::make_unique<KitImage>();
    image->Create(kWidth, kHeight, 24);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = image->GetBits(uint32_t(y));
        for (int x = 0; x < kWidth; ++x) {
            row[3 * x] = uint8_t(x ^ y);
            row[3 * x + 1] = uint8_t(x / 23);
            row[3 * x + 2] = uint8_t(y / 16);
        }
    }
    return image;
}

const KitImage& picture() {
    static std::unique_ptr<KitImage> image = makePicture();
    return *image;
}

void BM_KitToQImage(benchmark::State& state) {
    const KitImage& image = picture();
    MinorFaults faults;
    for (auto _ : state) {
        QImage converted = kitToQImage(image);
        benchmark::DoNotOptimize(converted.constBits());
    }
    faults.report(state);
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_KitToQImage)->Unit(benchmark::kMillisecond);

// The reduced copies a smooth repaint at 1/16 builds once per new picture.
void BM_ReducedCopies(benchmark::State& state) {
    const QImage full = kitToQImage(picture());
    MinorFaults faults;
    for (auto _ : state) {
        QImage level = full;
        for (int i = 0; i < 4; ++i)
            level = level.scaled(level.width() / 2, level.height() / 2, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        benchmark::DoNotOptimize(level.constBits());
    }
    faults.report(state);
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_ReducedCopies)->Unit(benchmark::kMillisecond);

// arg 0: zoom x 10000; arg 1: smooth; arg 2: each paint one window further down and right
// (back to the start at the end), so that it shows pixels the view has not drawn yet.
void BM_Repaint(benchmark::State& state) {
    const float zoom = float(state.range(0)) / 10000.0f;
    CDemoDoc doc;
    auto* view = new CDemoView;
    doc.AddView(view);
    doc.SetImage(std::make_unique<KitImage>(picture()));
    doc.zoom = zoom;
    doc.smoothDisplay = int(state.range(1));
    view->resize(kViewWidth + view->verticalScrollBar()->sizeHint().width(),
                 kViewHeight + view->horizontalScrollBar()->sizeHint().height());
    view->show();
    QApplication::processEvents();
    view->OnUpdate(nullptr, HINT_NEW_IMAGE);
    const QPoint start(view->totalSize().width() / 3, view->totalSize().height() / 3);
    view->setScrollPosition(start);
    QImage target(view->viewport()->size(), QImage::Format_RGB32);
    view->viewport()->render(&target);
    const bool scrolling = state.range(2) != 0;
    MinorFaults faults;
    for (auto _ : state) {
        if (scrolling) {
            QPoint next = view->scrollPosition() + QPoint(kViewWidth, kViewHeight);
            if (next.x() > view->horizontalScrollBar()->maximum() ||
                next.y() > view->verticalScrollBar()->maximum())
                next = start;
            view->setScrollPosition(next);
        }
        view->viewport()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    faults.report(state);
    state.SetItemsProcessed(int64_t(state.iterations()) * target.width() * target.height());
    // DEMO_BENCH_FRAMES=<folder> keeps the last frame of each run, to look at.
    if (const char* folder = std::getenv("DEMO_BENCH_FRAMES"))
        target.save(
            QString("%1/repaint_%2_%3_%4.png")
                .arg(folder)
                .arg(state.range(0))
                .arg(state.range(1))
                .arg(state.range(2)));
    doc.RemoveView(view);
    delete view;
}
BENCHMARK(BM_Repaint)
    ->ArgsProduct({{625, 1250, 2500, 5000, 7500, 10000, 15000, 20000, 40000, 80000, 160000},
                   {0, 1},
                   {0, 1}})
    ->Unit(benchmark::kMillisecond);

// ---- A picture's way to the screen ----

// This process's resident memory in MiB, from the kernel's own count.
double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / double(1 << 20);
}

int64_t wallNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The pictures, written once into a folder removed at exit, and the kit's decode helper behind
// a script that notes the wall time at which the helper ended: the moment the decoded picture
// is in demo's hands.
struct Opened {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("demo_view_bench." + std::to_string(getpid()));
    std::string large, scan, stamp;
    Opened() {
        std::filesystem::create_directories(folder);
        stamp = (folder / "helper-ended").string();
        const std::filesystem::path helper = folder / "stamping-helper";
        {
            std::ofstream script(helper);
            script << "#!/bin/sh\n" << runprogram::shellWord(KIT_DECODE_PROGRAM)
                   << " \"$@\"\nstatus=$?\ndate +%s%N > " << runprogram::shellWord(stamp)
                   << "\nexit $status\n";
        }
        std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
        kitSetDecodeHelper(helper.string());
        large = (folder / "large.jpg").string();
        {
            KitImage picture;
            picture.Create(13000, 13000, 24);
            for (uint32_t y = 0; y < 13000; ++y) {
                uint8_t* row = picture.GetBits(y);
                for (uint32_t x = 0; x < 13000; ++x) {
                    row[3 * x] = uint8_t(x / 51);
                    row[3 * x + 1] = uint8_t(y / 51);
                    row[3 * x + 2] = uint8_t((x + y) / 102);
                }
            }
            picture.Save(large.c_str(), KIT_FORMAT_JPG);
        }
        scan = (folder / "scan.tif").string();
        kittest::writeWideRgbTiff(scan, 5904, 4000);
    }
    ~Opened() {
        kitSetDecodeHelper("");
        std::filesystem::remove_all(folder);
    }
    int64_t helperEnd() const {
        std::ifstream in(stamp);
        int64_t ns = 0;
        in >> ns;
        return ns;
    }
};

const Opened& opened() {
    static const Opened made;
    return made;
}

// A document and its view as a window shows them, 1280 x 1024 pixels of picture.
struct Window {
    CDemoDoc doc;
    CDemoView* view = new CDemoView;
    QImage target;
    Window() {
        doc.AddView(view);
        view->resize(kViewWidth + view->verticalScrollBar()->sizeHint().width(),
                     kViewHeight + view->horizontalScrollBar()->sizeHint().height());
        view->show();
        QApplication::processEvents();
        target = QImage(view->viewport()->size(), QImage::Format_RGB32);
    }
    ~Window() {
        doc.RemoveView(view);
        delete view;
    }
    // Runs the event loop until `signal` of the document, then paints the view at once; the
    // wall time of the end of that paint, or 0 when `failed` came first.
    template <typename Signal, typename Failure>
    int64_t paintAfter(Signal signal, Failure failed) {
        QEventLoop loop;
        int64_t painted = 0;
        QObject::connect(&doc, signal, &loop, [&] {
            // What the document does on its signal is done when the queued call runs.
            QTimer::singleShot(0, &loop, [&] {
                view->viewport()->render(&target);
                painted = wallNanoseconds();
                loop.quit();
            });
        });
        QObject::connect(&doc, failed, &loop, &QEventLoop::quit);
        loop.exec();
        return painted;
    }
};

struct WayCosts {
    double toPaintMs = 0;    // the helper's end to the first paint
    double decodeMs = 0;     // the open's start to the helper's end
    double addedMiB = 0;     // resident memory added, the open's start to the first paint
    double faults = 0;       // this process's minor faults, the open's start to the first paint
    double fastestMs = 1e9;  // the least disturbed round of toPaintMs
};

void openAndPaint(benchmark::State& state, const std::string& path, double pictureMiB) {
    WayCosts costs;
    for (auto _ : state) {
        Window window;
        const double residentBefore = residentMiB();
        const long faultsBefore = minorFaultsSoFar();
        std::filesystem::remove(opened().stamp);
        const int64_t start = wallNanoseconds();
        const QString name = QString::fromStdString(path);
        window.doc.OpenPicture({path, name, name, nullptr}, 0);
        const int64_t painted = window.paintAfter(&CDemoDoc::opened, &CDemoDoc::openFailed);
        if (painted == 0) {
            state.SkipWithError("the picture did not open");
            return;
        }
        const long faults = minorFaultsSoFar() - faultsBefore;
        const double added = residentMiB() - residentBefore;
        const int64_t ended = opened().helperEnd();
        const double toPaint = double(painted - ended) / 1e6;
        costs.toPaintMs += toPaint;
        costs.fastestMs = std::min(costs.fastestMs, toPaint);
        costs.decodeMs += double(ended - start) / 1e6;
        costs.addedMiB += added;
        costs.faults += double(faults);
        state.SetIterationTime(toPaint / 1e3);
    }
    const double rounds = double(state.iterations());
    state.counters["end_to_paint_ms"] = costs.toPaintMs / rounds;
    state.counters["end_to_paint_fastest_ms"] = costs.fastestMs;
    state.counters["decode_ms"] = costs.decodeMs / rounds;
    state.counters["resident_added_MiB"] = costs.addedMiB / rounds;
    state.counters["picture_MiB"] = pictureMiB;
    state.counters["minor_faults"] = costs.faults / rounds;
}

void BM_OpenToFirstPaint_Rgb13000(benchmark::State& state) {
    openAndPaint(state, opened().large, 13000.0 * 13000.0 * 3 / double(1 << 20));
}
BENCHMARK(BM_OpenToFirstPaint_Rgb13000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenToFirstPaint_Tiff16Bit5904x4000(benchmark::State& state) {
    openAndPaint(state, opened().scan, 5904.0 * 4000.0 * 3 / double(1 << 20));
}
BENCHMARK(BM_OpenToFirstPaint_Tiff16Bit5904x4000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// arg 0: the command (Negative, Rotate Left) on the opened 4000-dpi TIFF, from its start to
// the view's repaint: the undo copy it starts with, the worker's part (the document's own
// stopwatch) and what follows the worker, the view's repaint among it (the document waits
// 111 ms before it shows the result).
void BM_CommandToRepaint_Tiff16Bit5904x4000(benchmark::State& state) {
    Window window;
    const QString name = QString::fromStdString(opened().scan);
    window.doc.OpenPicture({opened().scan, name, name, nullptr}, 0);
    if (window.paintAfter(&CDemoDoc::opened, &CDemoDoc::openFailed) == 0) {
        state.SkipWithError("the picture did not open");
        return;
    }
    const int id = int(state.range(0));
    double workerMs = 0, addedMiB = 0, faults = 0, totalMs = 0, startMs = 0;
    for (auto _ : state) {
        const double residentBefore = residentMiB();
        const long faultsBefore = minorFaultsSoFar();
        const int64_t start = wallNanoseconds();
        if (!window.doc.StartImageCommand(id)) {
            state.SkipWithError("the command did not start");
            return;
        }
        // The undo copy the command starts with, taken before its worker runs.
        const double started = double(wallNanoseconds() - start) / 1e6;
        startMs += started;
        const int64_t painted =
            window.paintAfter(&CDemoDoc::imageChanged, &CDemoDoc::openFailed);
        const double ms = double(painted - start) / 1e6;
        totalMs += ms;
        workerMs += 1e3 * double(window.doc.ElapsedSeconds());
        addedMiB += residentMiB() - residentBefore;
        faults += double(minorFaultsSoFar() - faultsBefore);
        state.SetIterationTime(ms / 1e3);
    }
    const double rounds = double(state.iterations());
    state.counters["command_to_repaint_ms"] = totalMs / rounds;
    state.counters["worker_ms"] = workerMs / rounds;
    state.counters["undo_copy_ms"] = startMs / rounds;
    state.counters["after_worker_ms"] = (totalMs - startMs - workerMs) / rounds;
    state.counters["resident_added_MiB"] = addedMiB / rounds;
    state.counters["minor_faults"] = faults / rounds;
}
BENCHMARK(BM_CommandToRepaint_Tiff16Bit5904x4000)
    ->Arg(ID_IMAGE_NEGATIVE)
    ->Arg(ID_IMAGE_ROTATE_LEFT)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
