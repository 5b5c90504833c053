#include "platform/kit/decode/KitDecodeUnreadable.h"

#include <sys/prctl.h>

#include <mutex>

#include "platform/files/ForkSafeMutex.h"

namespace {

ForkSafeMutex dumpableLock;
int helpersRunning = 0;  // guarded by dumpableLock
int dumpableBefore = 1;  // guarded by dumpableLock: as it was before the first running helper

}  // namespace

KitUnreadableWhileDecoding::KitUnreadableWhileDecoding() {
    std::lock_guard<ForkSafeMutex> guard(dumpableLock);
    if (helpersRunning++ == 0) {
        dumpableBefore = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    }
}

KitUnreadableWhileDecoding::~KitUnreadableWhileDecoding() {
    std::lock_guard<ForkSafeMutex> guard(dumpableLock);
    if (--helpersRunning == 0 && dumpableBefore == 1) {
        ::prctl(PR_SET_DUMPABLE, dumpableBefore, 0, 0, 0);
    }
}
