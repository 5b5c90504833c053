#include "platform/kit/decode/KitDecodeTurn.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"

namespace {

// The turns taken, read and changed without a lock. A forked child has none of the parent's
// other threads, so none of their turns: it starts from none.
std::atomic<int> turnsTaken{0};

[[maybe_unused]] const int forgottenInChild = [] {
    return pthread_atfork(nullptr, nullptr, [] { turnsTaken.store(0); });
}();

// The decodes waiting for a turn.
std::atomic<int> turnsAwaited{0};

// Counts a wait while it lives.
struct Awaiting {
    bool counted = false;
    void count() {
        if (!counted)
            turnsAwaited.fetch_add(1);
        counted = true;
    }
    ~Awaiting() {
        if (counted)
            turnsAwaited.fetch_sub(1);
    }
};

constexpr auto kWaitStep = std::chrono::milliseconds(10);

}  // namespace

int kitDecodesWaitingForATurn() {
    return turnsAwaited.load();
}

KitDecodeTurn::KitDecodeTurn(const KitImage& image) {
    Awaiting awaiting;
    for (;;) {
        int now = turnsTaken.load();
        if (now < kitDecodesAtOnce()) {
            if (turnsTaken.compare_exchange_weak(now, now + 1)) {
                taken_ = true;
                return;
            }
            continue;
        }
        if (image.GetEscape() > 0) {
            return;
        }
        awaiting.count();
        std::this_thread::sleep_for(kWaitStep);
    }
}

KitDecodeTurn::~KitDecodeTurn() {
    if (taken_) {
        turnsTaken.fetch_sub(1);
    }
}
