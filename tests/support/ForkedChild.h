// Runs a test's step in a forked child and waits for it with a deadline, so that a child that
// hangs fails the test instead of stopping the run.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

// The address sanitizer of the compiler in use does not hold its allocator's locks across
// fork: a child forked while another thread allocates or starts may hang inside the sanitizer,
// whatever the code under test does. Tests that fork are skipped in that build.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_FORKS_UNDER_ADDRESS_SANITIZER() \
    GTEST_SKIP() << "fork under the address sanitizer: its allocator's locks stay held in the child"
#else
#define SKIP_FORKS_UNDER_ADDRESS_SANITIZER() static_cast<void>(0)
#endif

// The child's exit code, 128 + the signal that ended it, or -1 when it was still running after
// `seconds` (it is then killed); -2 when there was no child to wait for. The child ends through
// exit() with what `body` returned, so the process's static destructors and exit handlers run
// in it.
template <typename Body>
int runInForkedChild(Body body, int seconds = 30) {
    std::fflush(nullptr);  // what is buffered is written by the parent only
    const pid_t child = fork();
    if (child < 0) return -2;
    if (child == 0) {
        int code = 99;  // the body threw
        try {
            code = body();
        } catch (...) {
        }
        std::exit(code);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0) return -2;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
