#include "platform/files/ForkSafeMutex.h"

#include <pthread.h>

#include <new>

// Every ForkSafeMutex in a list (newest first), and the fork handlers that walk it.
struct ForkSafeMutexes {
    std::mutex guard;  // the list
    ForkSafeMutex* first = nullptr;

    static ForkSafeMutexes& all() {
        // Never destroyed: mutexes of static objects leave the list during exit.
        static ForkSafeMutexes* const list = [] {
            auto* made = new ForkSafeMutexes;
            pthread_atfork(&beforeFork, &afterForkInParent, &afterForkInChild);
            return made;
        }();
        return *list;
    }

    // Oldest first, in the order every fork takes them; the list holds them newest first.
    static void lockFrom(ForkSafeMutex* m) {
        if (m == nullptr) return;
        lockFrom(m->next_);
        m->mutex_.lock();
    }
    static void beforeFork() {
        ForkSafeMutexes& list = all();
        list.guard.lock();
        lockFrom(list.first);
    }
    static void afterForkInParent() {
        ForkSafeMutexes& list = all();
        for (ForkSafeMutex* m = list.first; m != nullptr; m = m->next_) m->mutex_.unlock();
        list.guard.unlock();
    }
    static void afterForkInChild() {
        // Made anew rather than unlocked: the owner recorded is a thread of the parent.
        ForkSafeMutexes& list = all();
        for (ForkSafeMutex* m = list.first; m != nullptr; m = m->next_) new (&m->mutex_) std::mutex;
        new (&list.guard) std::mutex;
    }
};

ForkSafeMutex::ForkSafeMutex() {
    ForkSafeMutexes& list = ForkSafeMutexes::all();
    std::lock_guard<std::mutex> lock(list.guard);
    next_ = list.first;
    list.first = this;
}

ForkSafeMutex::~ForkSafeMutex() {
    ForkSafeMutexes& list = ForkSafeMutexes::all();
    std::lock_guard<std::mutex> lock(list.guard);
    for (ForkSafeMutex** at = &list.first; *at != nullptr; at = &(*at)->next_) {
        if (*at == this) {
            *at = next_;
            break;
        }
    }
}
