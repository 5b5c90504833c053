#include "demo/ui/app/IdleMemoryRelease.h"

#include <QTimer>
#include <chrono>

#include "platform/files/IdleMemory.h"

void startIdleMemoryRelease(QObject* owner) {
    auto* timer = new QTimer(owner);
    timer->setInterval(1000);
    QObject::connect(timer, &QTimer::timeout,
                     [] { releaseIdleMemory(std::chrono::seconds(kIdleMemorySeconds)); });
    timer->start();
}
