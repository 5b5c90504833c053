// SANE through its helper process: the helper's replies read in chunks of any size, and
// acquisitions from the tests' backend "hang" (tests/programs/sane_hang_backend.c), which
// scans a small grey picture or hangs where SANE_HANG_AT says. A hang costs its acquisition
// a bounded time and leaves no process behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/acquire/SaneHelperSession.h"
#include "platform/acquire/SaneHelperWire.h"
#include "platform/acquire/testing/SaneBackendPace.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(SaneHelperReplies, ChunksOfAnySizeGiveTheSameEvents) {
    const std::string pixels = {'\0', '\n', '\t', 'e', 'n', 'd'};
    const std::string stream = saneHelperDeviceLine({"hang:0", "Test\tco", "A\nB"}) +
                               saneHelperProgressLine(5, 12) + "picture 2 1 3\n" + pixels +
                               saneHelperEndLine({1, "Document feeder jammed"}) +
                               saneHelperEndLine({2, "", true});
    for (std::size_t chunk = 1; chunk <= stream.size(); ++chunk) {
        SCOPED_TRACE(chunk);
        SaneHelperReplies replies;
        std::vector<SaneHelperEvent> events;
        for (std::size_t at = 0; at < stream.size(); at += chunk)
            replies.feed(stream.data() + at, std::min(chunk, stream.size() - at), events);
        ASSERT_EQ(events.size(), 5u);
        EXPECT_EQ(events[0].kind, SaneHelperEvent::Kind::Device);
        EXPECT_EQ(events[0].device.name, "hang:0");
        EXPECT_EQ(events[0].device.vendor, "Test co") << "a tab of a backend's text is a blank";
        EXPECT_EQ(events[0].device.model, "A B");
        EXPECT_EQ(events[1].kind, SaneHelperEvent::Kind::Progress);
        EXPECT_EQ(events[1].read, 5u);
        EXPECT_EQ(events[1].total, 12u);
        ASSERT_EQ(events[2].kind, SaneHelperEvent::Kind::Picture);
        EXPECT_EQ(events[2].picture.width, 2);
        EXPECT_EQ(events[2].picture.channels, 3);
        EXPECT_EQ(std::string(events[2].picture.pixels.begin(), events[2].picture.pixels.end()),
                  pixels);
        EXPECT_EQ(events[3].kind, SaneHelperEvent::Kind::Error);
        EXPECT_EQ(events[3].text, "Document feeder jammed");
        EXPECT_EQ(events[4].kind, SaneHelperEvent::Kind::End);
        EXPECT_TRUE(events[4].feederEmpty);
    }
}

TEST(SaneHelperReplies, WhatIsNoReplyIsGarbled) {
    for (const std::string& stream :
         {std::string("picture 0 5 1\n"), std::string("picture 4 4 2\n"),
          std::string("picture 1048577 1 1\n"), std::string("picture 2000 2000 3 x\n"),
          std::string("hello\n"), std::string("progress\t-1\t5\n"),
          std::string("progress\n"), std::string("end\tfull\n"), std::string(5000, 'x')}) {
        SCOPED_TRACE(stream.substr(0, 30));
        SaneHelperReplies replies;
        std::vector<SaneHelperEvent> events;
        replies.feed(stream.data(), stream.size(), events);
        replies.feed("end\n", 4, events);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, SaneHelperEvent::Kind::Garbled);
    }
}

TEST(SaneHelperRequest, RefusesNamesThatWouldBreakTheLines) {
    std::string error;
    EXPECT_FALSE(saneHelperRequest("hang:0", {{"mode", "Color\nx"}}, error));
    EXPECT_EQ(error, "cannot set option mode");
    const auto request = saneHelperRequest("hang:0", {{"mode", "Color"}, {"x", ""}}, error);
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, "device\thang:0\noption\tmode\tColor\noption\tx\t\ngo\n");
}

// SANE's configuration for the helpers started in a test: only the "hang" backend.
class HangBackend : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("sane_hang_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "dll.conf") << "hang\n";
        ::setenv("SANE_CONFIG_DIR", dir_.c_str(), 1);
        ::setenv("LD_LIBRARY_PATH", SANE_HANG_BACKEND_DIR, 1);
        ::unsetenv("SANE_HANG_AT");
    }
    void TearDown() override {
        ::unsetenv("SANE_CONFIG_DIR");
        ::unsetenv("SANE_HANG_AT");
        ::unsetenv("SANE_HANG_FEED");
        fs::remove_all(dir_);
    }
    fs::path dir_;
    // Limits that only a hang reaches, however loaded the machine.
    SaneHelperSession session_{SaneHelperSession().helper(), {60s, 10s, 60s}};
};

struct Acquired {
    AcquireOutcome outcome;
    std::vector<AcquiredFrame> pictures;
    std::chrono::steady_clock::duration took;
};

Acquired acquire(const SaneHelperSession& session, const std::atomic<bool>& stop) {
    Acquired out;
    const auto start = std::chrono::steady_clock::now();
    out.outcome = session.acquire(
        "hang:0", {}, [&](AcquiredFrame&& f) { out.pictures.push_back(std::move(f)); }, stop);
    out.took = std::chrono::steady_clock::now() - start;
    return out;
}

TEST_F(HangBackend, ListsAndScansThroughTheHelper) {
    ASSERT_TRUE(session_.available()) << session_.helper();
    const std::vector<SaneDevice> devices = session_.devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, "hang:0");
    EXPECT_EQ(devices[0].model, "Hanging");
    std::atomic<bool> stop{false};
    const Acquired got = acquire(session_, stop);
    EXPECT_EQ(got.outcome.error, "");
    EXPECT_EQ(got.outcome.pictures, 1);
    ASSERT_EQ(got.pictures.size(), 1u);
    EXPECT_EQ(got.pictures[0].width, 4);
    EXPECT_EQ(got.pictures[0].height, 3);
    EXPECT_EQ(got.pictures[0].channels, 1);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(got.pictures[0].pixels[i], 20 * i);
}

// Each hang costs a bounded time, with limits of 1 s without progress and 300 ms to stop (the
// backend's hangs never end): the words tell which limit ended it, and a generous bound on the
// time only guards against waiting for ever. A jam ends in its own words, whatever the limit
// without progress.
TEST_F(HangBackend, AHangCostsABoundedTimeAndSaysWhy) {
    struct Case {
        const char* at;
        std::chrono::milliseconds stall;
        bool stop;  // stopped once the backend hangs
        std::string words;
    };
    const Case cases[] = {
        {"cancel", 60s, false, "Document feeder jammed"},
        {"read", 1s, false, saneStallWords(1s)},
        {"read", 60s, true, "The scanner did not stop when asked; its acquisition was ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.at) + (c.stop ? " with a stop" : ""));
        ::setenv("SANE_HANG_AT", c.at, 1);
        std::atomic<bool> stop{false}, done{false};
        // Stopped once the backend hangs in its read (it says so by a file).
        const fs::path hanging = dir_ / "hanging";
        fs::remove(hanging);
        ::setenv("SANE_HANG_SIGNAL", hanging.c_str(), 1);
        std::thread stopper([&] {
            while (c.stop && !done && !fs::exists(hanging))
                std::this_thread::sleep_for(5ms);
            stop = c.stop;
        });
        const SaneHelperSession session(session_.helper(), {c.stall, 300ms, 60s});
        Acquired got = acquire(session, stop);
        done = true;
        stopper.join();
        ::unsetenv("SANE_HANG_SIGNAL");
        EXPECT_EQ(got.outcome.error, c.words);
        EXPECT_TRUE(got.pictures.empty());
        EXPECT_LT(got.took, 60s) << "a hang guard: a few seconds at most are expected";
        // The helper is gone with its process group: nothing of this process's children left.
        std::ifstream children("/proc/self/task/" + std::to_string(::gettid()) + "/children");
        std::string child;
        EXPECT_FALSE(children >> child) << "helper " << child << " left behind";
    }
}

// A feeder paced line by line: each report of progress lets the next line come, so that the
// reports are the same however fast the machine is. The reports tell the page and how much
// of it was read; a stop in the second page ends the acquisition with the first page kept.
TEST_F(HangBackend, ProgressTellsThePageAndAStopKeepsThePagesTaken) {
    ::setenv("SANE_HANG_FEED", "endless", 1);
    SaneBackendPace pace(dir_ / "pace");
    ASSERT_TRUE(pace.ready());
    std::vector<std::string> reports;
    std::atomic<bool> stop{false};
    Acquired got;
    got.outcome = session_.acquireWatched(
        "hang:0", {}, [&](AcquiredFrame&& f) { got.pictures.push_back(std::move(f)); },
        [&](const AcquireProgress& p) {
            reports.push_back(std::to_string(p.page) + ":" + std::to_string(p.bytes) + "/" +
                              std::to_string(p.total));
            if (p.page == 2 && p.bytes == 4)
                stop = true;
            else
                EXPECT_TRUE(pace.lines());
        },
        stop);
    ::unsetenv("SANE_HANG_FEED");
    EXPECT_EQ(reports, (std::vector<std::string>{"1:0/12", "1:4/12", "1:8/12", "1:12/12",
                                                 "2:0/12", "2:4/12"}));
    EXPECT_EQ(got.outcome.pictures, 1);
    ASSERT_EQ(got.pictures.size(), 1u);
    EXPECT_EQ(got.pictures[0].pixels[11], 220);
}

// A feeder gives its pages and then says that it is empty; one that never runs out is ended
// in words before its pictures pass the bound on bytes, with the pages before it kept.
TEST_F(HangBackend, AFeedersEndIsToldAndAnEndlessOneStopsAtTheBound) {
    struct Case {
        const char* feed;
        uint64_t bytes;  // the bound
        int pages;
        std::string words;
        bool empty;
    };
    const Case cases[] = {
        {"3", 1000, 3, "", true},
        {"endless", 3 * 12, 3, kSaneMemoryBoundWords, false},
        {"endless", 11, 0, kSaneMemoryBoundWords, false},
        {"3", 3 * 12, 3, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.feed) + " bound " + std::to_string(c.bytes));
        ::setenv("SANE_HANG_FEED", c.feed, 1);
        const SaneHelperSession bounded(session_.helper(), {60s, 10s, 60s, c.bytes});
        std::atomic<bool> stop{false};
        const Acquired got = acquire(bounded, stop);
        EXPECT_EQ(got.outcome.error, c.words);
        EXPECT_EQ(got.outcome.pictures, c.pages);
        EXPECT_EQ(got.outcome.feederEmpty, c.empty);
        ASSERT_EQ(got.pictures.size(), std::size_t(c.pages));
        for (int page = 0; page < c.pages; ++page)
            EXPECT_EQ(got.pictures[std::size_t(page)].pixels[1], 20 + page);
    }
    ::unsetenv("SANE_HANG_FEED");
}

// A listing that fails says why, rather than looking like a system without devices.
TEST_F(HangBackend, AListingThatFailsSaysWhy) {
    ::setenv("SANE_HANG_AT", "list", 1);
    const SaneHelperSession quick(session_.helper(), {1s, 300ms, 500ms});
    const auto start = std::chrono::steady_clock::now();
    const DeviceListing hung = quick.listing();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(hung.devices.empty());
    EXPECT_EQ(hung.error,
              "The scanner's helper did not list the devices within 0.5 s; it was ended");
    EXPECT_TRUE(quick.devices().empty());

    // A helper that dies before the end of its list.
    const fs::path crashing = dir_ / "crashing-helper";
    std::ofstream(crashing) << "#!/bin/sh\nprintf 'device\\thang:0\\tTest\\tHanging\\n'\n"
                               "kill -SEGV $$\n";
    fs::permissions(crashing, fs::perms::owner_all);
    const DeviceListing crashed = SaneHelperSession(crashing, {1s, 300ms, 10s}).listing();
    EXPECT_TRUE(crashed.devices.empty());
    EXPECT_EQ(crashed.error, "The scanner's helper ended unexpectedly (signal 11)");

    ::unsetenv("SANE_HANG_AT");
    const DeviceListing listed = session_.listing();
    EXPECT_EQ(listed.error, "");
    EXPECT_EQ(listed.devices.size(), 1u);
}

TEST(SaneHelperSession, AHelperThatCannotStartIsSaidInWords) {
    const SaneHelperSession session("/nonexistent/sane-acquire", {});
    EXPECT_FALSE(session.available());
    EXPECT_TRUE(session.devices().empty());
    EXPECT_EQ(session.listing().error,
              "Cannot start the scanner's helper /nonexistent/sane-acquire: No such file or directory");
    std::atomic<bool> stop{false};
    const AcquireOutcome outcome = session.acquire("x", {}, [](AcquiredFrame&&) {}, stop);
    EXPECT_EQ(outcome.error,
              "Cannot start the scanner's helper /nonexistent/sane-acquire: No such file or directory");
}

// A helper whose caller dies goes too, even while it waits for its request (as it would in a
// backend that hangs): a process in between starts it and ends. This process takes the helper
// over as the reaper of its descendants, and so sees how it ended.
TEST(SaneHelperSession, TheHelperEndsWithItsCaller) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int ends[2], pids[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    ASSERT_EQ(::pipe2(pids, O_CLOEXEC), 0);
    std::string helper = SaneHelperSession().helper();
    const pid_t middle = ::fork();
    if (middle == 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        std::string how = "acquire", parent = std::to_string(::getpid());
        char* argv[] = {helper.data(), how.data(), parent.data(), nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ) != 0)
            ::_exit(1);
        (void)!::write(pids[1], &pid, sizeof pid);
        ::usleep(200000);  // the helper is under way, waiting for its request
        ::_exit(0);
    }
    ::close(ends[1]);
    ::close(pids[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(middle, &status, 0), middle);
    pid_t pid = 0;
    ASSERT_EQ(::read(pids[0], &pid, sizeof pid), ssize_t(sizeof pid));
    ::close(pids[0]);
    const auto until = std::chrono::steady_clock::now() + 10s;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the helper outlived its caller";
    } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }
    ::close(ends[0]);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
