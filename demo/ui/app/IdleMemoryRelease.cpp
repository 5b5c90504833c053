/*
 * Polls the idle memory release once a second, passing as the reserve the largest open picture
 * that counts as large.
 */
#include "demo/ui/app/IdleMemoryRelease.h"

#include <QTimer>
#include <algorithm>
#include <chrono>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "platform/files/IdleMemory.h"
#include "platform/kit/KitPixelBlock.h"

namespace {

// The pixel block of the largest picture an open document holds, when it is a large block
// (platform/kit/KitPixelBlock.h); else 0.
std::size_t largestOpenPicture(const CDemoApp& app) {
    std::size_t largest = 0;
    if (app.docTemplate() == nullptr)
        return largest;
    for (CDocument* doc : app.docTemplate()->documents()) {
        const auto* demo = dynamic_cast<const CDemoDoc*>(doc);
        // Images below kLargeFrom are ignored, so with only small pictures open the reserve is 0.
        if (demo != nullptr && demo->image && demo->image->GetSize() >= KitPixelBlock::kLargeFrom)
            largest = std::max(largest, demo->image->GetSize());
    }
    return largest;
}

}  // namespace

void startIdleMemoryRelease(QObject* owner, const CDemoApp& app) {
    auto* timer = new QTimer(owner);
    timer->setInterval(1000);
    // The app is captured by reference and must outlive the timer, which owner deletes.
    QObject::connect(timer, &QTimer::timeout, [&app] {
        releaseIdleMemory(std::chrono::seconds(kIdleMemorySeconds), largestOpenPicture(app));
    });
    timer->start();
}
