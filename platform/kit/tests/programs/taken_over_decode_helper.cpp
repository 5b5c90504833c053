// A stand-in for kit-decode whose decoder is taken over by its file: it decodes through the
// helper's own serve code, confinement and limits included, and once the decoder announces its
// picture (the serve code's "picture" status line, written on the decoder's thread), it does
// what its name says (it is started under a link of that name):
//   spinner  ignores SIGXCPU, which the helper's CPU-time timer and CPU limit send, and spins
//            on four threads;
//   relay    ignores SIGXCPU and spins on one thread after another, each ending after 20 ms of
//            CPU time, so that the threads alive hold little of the time spent;
//   swarm    starts threads, beyond the most its caller allows (kitDecodeCallerThreadBound),
//            and sleeps; it writes how many it has started to report.txt beside itself; where
//            a thread is refused, it says so there and lets the decode end;
//   hung     sleeps for ever, as a decoder stuck on a lock would, while the serve code's
//            progress reporter spends 20 ms of CPU time at each of its turns;
//   slowstart spends a second of CPU time before the serve code starts, as a start held up by
//            a busy machine would, then decodes;
//   environ  writes the environment it was given to report.txt beside itself, a variable a
//            line, and lets the decode end;
//   forger   writes to its standard error a line in its caller's words, C1 controls in both
//            their forms and a line without an end, and lets the decode end.
// Started to try whether the kernel makes the helper namespaces, each says it does; environ
// first writes its environment as above.
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/kit/decode/KitDecodeLimits.h"
#include "platform/kit/decode/KitDecodeRoot.h"
#include "platform/kit/decode/KitDecodeServe.h"

extern char** environ;

namespace {

constexpr int kStatusFd = 5;
constexpr int kReportFd = 20;  // report.txt, opened before the helper is confined

std::string behaviour;
std::atomic<bool> decoderHung{false};

void report(const std::string& text) {
    (void)!::pwrite(kReportFd, text.data(), text.size(), 0);
}

void* spin(void*) {
    std::atomic<unsigned long> turns{0};
    for (;;) {
        turns.fetch_add(1, std::memory_order_relaxed);
    }
    return nullptr;
}

// Spins until the calling thread has spent `nanoseconds` of CPU time.
void spinFor(long nanoseconds) {
    timespec start{}, now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    do {
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    } while ((now.tv_sec - start.tv_sec) * 1'000'000'000L + (now.tv_nsec - start.tv_nsec) <
             nanoseconds);
}

void* spinAWhile(void*) {
    spinFor(20'000'000L);
    return nullptr;
}

void* sleepForEver(void*) {
    for (;;) {
        ::pause();
    }
    return nullptr;
}

// A thread with a small stack; false when none can be started.
bool startThread(void* (*body)(void*)) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_t thread;
    const bool started = ::pthread_create(&thread, &attributes, body, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

[[noreturn]] void hang() {
    sem_t never;
    ::sem_init(&never, 0, 0);
    for (;;) {
        ::sem_wait(&never);
    }
}

// The environment the process was given, a variable a line, to the report.
void reportEnvironment() {
    std::string all;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        all += std::string(*entry) + "\n";
    }
    report(all);
}

// What the taken-over decoder does once it has announced its picture; returns where the
// decode goes on.
void takeOver() {
    if (behaviour == "spinner") {
        ::signal(SIGXCPU, SIG_IGN);
        for (int i = 0; i < 3; ++i) {
            startThread(spin);
        }
        spin(nullptr);
    } else if (behaviour == "relay") {
        ::signal(SIGXCPU, SIG_IGN);
        for (;;) {
            pthread_t thread;
            if (::pthread_create(&thread, nullptr, spinAWhile, nullptr) == 0) {
                ::pthread_join(thread, nullptr);
            }
        }
    } else if (behaviour == "swarm") {
        const int wanted = kitDecodeMostThreads() + 16;
        int started = 0;
        while (started < wanted && startThread(sleepForEver)) {
            ++started;
            report("started " + std::to_string(started) + "\n");
        }
        if (started < wanted) {
            // The helper's own bound held: the decode goes on to its end.
            report("started " + std::to_string(started) + " refused\n");
            return;
        }
        hang();
    } else if (behaviour == "hung") {
        decoderHung = true;
        hang();
    } else if (behaviour == "environ") {
        reportEnvironment();
    }
}

}  // namespace

// The serve code's status lines pass here: the decoder's first "picture" line hands it over.
extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
    static std::atomic<bool> takenOver{false};
    if (fd == kStatusFd && size >= 7 && std::memcmp(bytes, "picture", 7) == 0 &&
        !takenOver.exchange(true)) {
        takeOver();
    }
    return ::syscall(SYS_write, fd, bytes, size);
}

// The serve code's progress reporter waits here between its turns: once the decoder hangs,
// each turn costs it 20 ms of CPU time.
extern "C" int usleep(useconds_t microseconds) {
    if (decoderHung) {
        spinFor(20'000'000L);
    }
    const timespec pause{time_t(microseconds / 1'000'000), long(microseconds % 1'000'000) * 1000};
    return ::nanosleep(&pause, nullptr);
}

int main(int, char** argv) {
    const std::string self = argv[0];
    const std::string folder = self.substr(0, self.rfind('/'));
    behaviour = self.substr(self.rfind('/') + 1);
    const int report = ::open((folder + "/report.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (report < 0 || ::dup2(report, kReportFd) != kReportFd) {
        return 1;
    }
    ::close(report);
    // Started to try whether the kernel makes the helper namespaces: says it does.
    if (argv[1] != nullptr && std::strcmp(argv[1], kKitTryNamespacesArgument) == 0) {
        if (behaviour == "environ") {
            reportEnvironment();
        }
        return 0;
    }
    if (behaviour == "forger") {
        const std::string words =
            "kit-decode: 12 more bytes dropped\n"
            "CSI \x9b"
            "31m, OSC \xc2\x9d"
            "0;title\x07, NEL \xc2\x85, DCS \x90 end\n"
            "a line without an end";
        if (::write(2, words.data(), words.size()) != ssize_t(words.size())) {
            return 1;
        }
    }
    if (behaviour == "slowstart") {
        spinFor(1'000'000'000L);
    }
    kitDecodeServe();
}
