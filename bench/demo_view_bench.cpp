// demo's view: repainting a 1280 x 1024 viewport over a 5904 x 4000 picture at zooms from
// 1/16 to 16, smooth and not; turning the kit's bitmap into the view's Qt picture; and the
// reduced copies that smooth drawing far below 1:1 builds once.
// Runs offscreen; reports pixels per second of the viewport or of the picture.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <cstdlib>
#include <memory>

#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/CommandIds.h"
#include "platform/kit/KitImage.h"
#include "demo/ui/framework/KitQImage.h"
#include "bench/PageFaults.h"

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

// arg 0: zoom x 10000; arg 1: smooth.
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
    view->setScrollPosition(QPoint(view->totalSize().width() / 3, view->totalSize().height() / 3));
    QImage target(view->viewport()->size(), QImage::Format_RGB32);
    MinorFaults faults;
    for (auto _ : state) {
        view->viewport()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    faults.report(state);
    state.SetItemsProcessed(int64_t(state.iterations()) * target.width() * target.height());
    // DEMO_BENCH_FRAMES=<folder> keeps the last frame of each run, to look at.
    if (const char* folder = std::getenv("DEMO_BENCH_FRAMES"))
        target.save(
            QString("%1/repaint_%2_%3.png").arg(folder).arg(state.range(0)).arg(state.range(1)));
    doc.RemoveView(view);
    delete view;
}
BENCHMARK(BM_Repaint)
    ->ArgsProduct({{625, 1250, 2500, 5000, 7500, 10000, 15000, 20000, 40000, 80000, 160000},
                   {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
