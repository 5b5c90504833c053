#include "platform/kit/decode/KitDecodeUnreadable.h"

#include <sys/prctl.h>

#include <mutex>

#include "platform/files/ForkSafeMutex.h"

namespace {

ForkSafeMutex lock;
int running = 0;         // guarded by lock
int dumpableBefore = 1;  // guarded by lock: as it was before the first of the running helpers

}  // namespace

KitUnreadableWhileDecoding::KitUnreadableWhileDecoding() {
    std::lock_guard<ForkSafeMutex> guard(lock);
    if (running++ == 0) {
        dumpableBefore = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    }
}

KitUnreadableWhileDecoding::~KitUnreadableWhileDecoding() {
    std::lock_guard<ForkSafeMutex> guard(lock);
    if (--running == 0 && dumpableBefore == 1) {
        ::prctl(PR_SET_DUMPABLE, dumpableBefore, 0, 0, 0);
    }
}
