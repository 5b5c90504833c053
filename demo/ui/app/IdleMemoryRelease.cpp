#include "demo/ui/app/IdleMemoryRelease.h"

#include <QTimer>
#include <chrono>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "platform/files/IdleMemory.h"
#include "platform/kit/KitPixelBlock.h"

namespace {

bool largePictureOpen(const CDemoApp& app) {
    if (app.docTemplate() == nullptr)
        return false;
    for (CDocument* doc : app.docTemplate()->documents()) {
        const auto* demo = dynamic_cast<const CDemoDoc*>(doc);
        if (demo != nullptr && demo->image && demo->image->GetSize() >= KitPixelBlock::kLargeFrom)
            return true;
    }
    return false;
}

}  // namespace

void startIdleMemoryRelease(QObject* owner, const CDemoApp& app) {
    auto* timer = new QTimer(owner);
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout, [&app] {
        if (!largePictureOpen(app))
            releaseIdleMemory(std::chrono::seconds(kIdleMemorySeconds));
    });
    timer->start();
}
