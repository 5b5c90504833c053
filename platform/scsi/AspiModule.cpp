// Loading the ASPI manager, resolving its entry points and its event objects.
#include <strings.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/scsi/AspiInternal.h"

namespace scsi {

// Has no members: the address of the single static instance in aspiLoadLibrary serves as the
// module handle, and aspiGetProcAddress only tests that handle for null.
struct AspiModule {};

namespace {

// Placeholder buffer and address services: looked up by callers, never used.
int getAspiBuffer(void*) {
    return 0;
}
int freeAspiBuffer(void*) {
    return 0;
}
int translateAspiAddress(uint32_t*, uint32_t*) {
    return 0;
}

// Matches names exactly, case included, and gives null for any other name. The configured fault
// can hide only the two main entry points. The three placeholders are always found.
AspiProc findProc(const std::string& name, AspiLoadFault fault) {
    if (name == "GetASPI32SupportInfo")
        return fault == AspiLoadFault::SupportInfoMissing
                   ? nullptr
                   : reinterpret_cast<AspiProc>(&GetASPI32SupportInfo);
    if (name == "SendASPI32Command")
        return fault == AspiLoadFault::SendCommandMissing
                   ? nullptr
                   : reinterpret_cast<AspiProc>(&SendASPI32Command);
    if (name == "GetASPI32Buffer")
        return reinterpret_cast<AspiProc>(&getAspiBuffer);
    if (name == "FreeASPI32Buffer")
        return reinterpret_cast<AspiProc>(&freeAspiBuffer);
    if (name == "TranslateASPI32Address")
        return reinterpret_cast<AspiProc>(&translateAspiAddress);
    return nullptr;
}

}  // namespace

// The file name is compared case-insensitively with kAspiModuleName. Every successful load returns
// the same static object. A configured LibraryMissing fault makes even the right name fail with
// ENOENT.
AspiModule* aspiLoadLibrary(const std::string& fileName) {
    static AspiModule module;
    if (strcasecmp(fileName.c_str(), kAspiModuleName) != 0 ||
        aspiConfigSnapshot().loadFault == AspiLoadFault::LibraryMissing) {
        errno = ENOENT;
        return nullptr;
    }
    return &module;
}

AspiProc aspiGetProcAddress(AspiModule* module, const std::string& name) {
    // The load fault is read again at each lookup, so changing the configuration between lookups
    // changes which entry points resolve.
    AspiProc proc = module ? findProc(name, aspiConfigSnapshot().loadFault) : nullptr;
    if (!proc)
        errno = ENOENT;
    return proc;
}

struct AspiEvent::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
};

AspiEvent::AspiEvent(bool manualReset, bool initiallySet)
    : state_(std::make_shared<State>()), manualReset_(manualReset) {
    state_->signalled = initiallySet;
}

void AspiEvent::set() {
    {
        std::lock_guard lock(state_->mutex);
        state_->signalled = true;
    }
    state_->changed.notify_all();
}

void AspiEvent::reset() {
    std::lock_guard lock(state_->mutex);
    state_->signalled = false;
}

// Returns kWaitObject0 once the event is set, or kWaitTimeout. kAspiInfinite waits without limit.
// A time-out of 0 only tests the flag.
uint32_t AspiEvent::wait(uint32_t timeoutMs) {
    std::unique_lock lock(state_->mutex);
    auto isSet = [this] { return state_->signalled; };
    if (timeoutMs == kAspiInfinite)
        state_->changed.wait(lock, isSet);
    else if (!state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet))
        return kWaitTimeout;
    // Auto-reset: the first waiter to get the lock clears the flag. Other woken waiters then see
    // it unset and go on waiting, so each set() releases one of them.
    if (!manualReset_)
        state_->signalled = false;
    return kWaitObject0;
}

std::unique_ptr<AspiEvent> aspiCreateEvent(bool manualReset, bool initiallySet) {
    // A configured failure makes event creation return null with errno ENOMEM.
    if (aspiConfigSnapshot().eventCreationFails) {
        errno = ENOMEM;
        return nullptr;
    }
    return std::make_unique<AspiEvent>(manualReset, initiallySet);
}

}  // namespace scsi
