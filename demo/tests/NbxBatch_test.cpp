// Counting the scans a batch conversion still has to do, and the job that paces it, with a
// stand-in for the window that performs the steps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "demo/rawscan/NbxBatch.h"
#include "demo/tests/support/SyntheticScan.h"

namespace fs = std::filesystem;

namespace {

// A scan as the counting sees it: the descriptor and a folder holding the visible pass.
void makeScan(const fs::path& descriptor) {
    fs::create_directories(descriptor.parent_path());
    synthetic::writeFile(descriptor, "descriptor\n");
    const std::string stem = descriptor.string().substr(0, descriptor.string().size() - 4);
    fs::create_directories(stem);
    synthetic::writeFile(fs::path(stem) / "vs.txt", "pass\n");
}

TEST(NbxBatchCount, CountsOnlyScansWithoutTiffs) {
    synthetic::TempFolder temp("nbx_count");
    const fs::path root = temp.path();
    makeScan(root / "A" / "Roll_1.nbx");
    makeScan(root / "A" / "Roll_2.nbx");
    synthetic::writeFile(root / "A" / "Roll_2.tif", "converted");
    makeScan(root / "B" / "Deep" / "Film3.nbx");
    // A calibration descriptor: its folder has no visible pass.
    fs::create_directories(root / "Cal" / "Cal4000");
    synthetic::writeFile(root / "Cal" / "Cal4000.nbx", "descriptor\n");
    synthetic::writeFile(root / "Cal" / "Cal4000" / "Cal.raw", "raw");
    // A descriptor without its folder, a folder under a descriptor's name, a link loop.
    synthetic::writeFile(root / "Orphan.nbx", "descriptor\n");
    fs::create_directories(root / "Folder.nbx");
    fs::create_directory_symlink(root, root / "B" / "loop");
    // A TIFF name taken by a folder is no converted scan.
    makeScan(root / "C" / "Roll_4.nbx");
    fs::create_directories(root / "C" / "Roll_4.tif");

    const fs::path before = fs::current_path();
    int count = 0;
    std::string first;
    std::vector<UnusableScan> unusable;
    CountPendingScans(count, root, first, {}, &unusable);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(first, (root / "A" / "Roll_1.nbx").string());
    EXPECT_EQ(fs::current_path(), before) << "the current folder stays";
    // The descriptor without its folder is named with the reason; the calibration is no scan.
    ASSERT_EQ(unusable.size(), 1u);
    EXPECT_EQ(unusable[0].descriptor, (root / "Orphan.nbx").string());
    EXPECT_EQ(unusable[0].reason,
              "No scan folder: " + (root / "Orphan").string() + " does not exist");

    count = 0;
    CountPendingScans(count, root, first, {(root / "A" / "Roll_1.nbx").string()});
    EXPECT_EQ(count, 2) << "a skipped scan is not counted";
    EXPECT_EQ(first, (root / "B" / "Deep" / "Film3.nbx").string());

    count = 0;
    first = "unchanged";
    CountPendingScans(count, root / "missing", first);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(first, "unchanged");
}

// A count that is told to stop ends before its next entry: a job being stopped does not wait
// for the walk of the whole tree.
TEST(NbxBatchCount, AStoppedCountEndsBeforeItsNextEntry) {
    synthetic::TempFolder temp("nbx_count_stop");
    const fs::path root = temp.path();
    makeScan(root / "A" / "Roll_1.nbx");
    makeScan(root / "B" / "Roll_2.nbx");
    int asked = 0;
    int count = 0;
    std::string first;
    CountPendingScans(count, root, first, {}, nullptr, [&] { return ++asked > 1; });
    EXPECT_EQ(count, 0);
    EXPECT_EQ(asked, 2) << "asked again after the stop";
    count = 0;
    CountPendingScans(count, root, first, {}, nullptr, [] { return false; });
    EXPECT_EQ(count, 2);
}

// How the child of countAsUser ends when this environment cannot show an unreadable file.
constexpr int kNoOtherUser = 10;   // root cannot become another user (no right, no such id)
constexpr int kReadsAnyFile = 11;  // the user reads a file without read permission

// What a count of `root` sees, as one line per counted or unusable descriptor. The count runs
// in a child process that is not root (root reads any file, so `unreadable` would be read); a
// child that hangs is ended by its alarm, so the parent's read always ends. `exitCode` is the
// child's exit code, -1 when it did not exit by itself.
std::string countAsUser(const fs::path& root, const fs::path& unreadable, int& exitCode) {
    exitCode = -1;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return "no child";
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::alarm(60);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(kNoOtherUser);
        if (const int fd = ::open(unreadable.c_str(), O_RDONLY); fd >= 0)
            ::_exit(kReadsAnyFile);
        int count = 0;
        std::string first;
        std::vector<UnusableScan> unusable;
        CountPendingScans(count, root, first, {}, &unusable);
        std::string out = "count " + std::to_string(count) + " first " + first + "\n";
        for (const UnusableScan& bad : unusable)
            out += bad.descriptor + ": " + bad.reason + "\n";
        const bool written = ::write(pipeEnds[1], out.data(), out.size()) == ssize_t(out.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(pipeEnds[1]);
    std::string out;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        exitCode = WEXITSTATUS(status);
    return out;
}

// A descriptor the loader cannot take (empty, unreadable) is not counted but named with its
// reason; a readable one beside them is counted.
TEST(NbxBatchCount, EmptyAndUnreadableDescriptorsAreNamedNotCounted) {
    synthetic::TempFolder temp("nbx_unusable");
    const fs::path root = temp.path();
    makeScan(root / "Roll_1.nbx");
    makeScan(root / "Roll_2.nbx");
    synthetic::writeFile(root / "Roll_2.nbx", "");
    makeScan(root / "Roll_3.nbx");
    ASSERT_EQ(::chmod((root / "Roll_3.nbx").c_str(), 0), 0);
    // An empty descriptor without its folder is named too; one with its TIFF is done; a
    // calibration descriptor is no scan.
    synthetic::writeFile(root / "Lone.nbx", "");
    makeScan(root / "Done.nbx");
    synthetic::writeFile(root / "Done.nbx", "");
    synthetic::writeFile(root / "Done.tif", "converted");
    fs::create_directories(root / "Cal4000");
    synthetic::writeFile(root / "Cal4000.nbx", "descriptor\n");
    // Run as root, the count is made by another user, who must reach the files.
    for (const fs::path& p : fs::recursive_directory_iterator(root))
        if (fs::is_directory(p))
            ::chmod(p.c_str(), 0755);
    ::chmod(root.c_str(), 0755);
    if (::geteuid() == 0)
        for (fs::path up = root.parent_path(); up != up.root_path(); up = up.parent_path())
            if ((fs::status(up).permissions() & fs::perms::others_exec) == fs::perms::none)
                GTEST_SKIP() << "other users cannot enter " << up;

    int exitCode = -1;
    const std::string seen = countAsUser(root, root / "Roll_3.nbx", exitCode);
    if (exitCode == kNoOtherUser)
        GTEST_SKIP() << "root cannot switch to user 65534 here";
    if (exitCode == kReadsAnyFile)
        GTEST_SKIP() << "this user reads files without read permission";
    ASSERT_EQ(exitCode, 0) << seen;
    EXPECT_EQ(seen, "count 1 first " + (root / "Roll_1.nbx").string() + "\n" +
                        (root / "Lone.nbx").string() + ": the descriptor is empty (0 bytes)\n" +
                        (root / "Roll_2.nbx").string() + ": the descriptor is empty (0 bytes)\n" +
                        (root / "Roll_3.nbx").string() +
                        ": the descriptor cannot be read: Permission denied\n");
}

// Performs the posted steps at once on the job's thread: step 8 writes the TIFF.
class Performer : public MessageTarget {
  public:
    explicit Performer(NbxBatchState& state) : state_(state) {}
    void post(unsigned message, MessageWParam code, MessageLParam) override {
        EXPECT_EQ(message, 0x0400u);
        NbxBatchStepData step;
        ASSERT_TRUE(state_.takeStep(step));
        EXPECT_EQ(step.code, int(code));
        {
            std::lock_guard lock(mutex);
            codes.push_back(step.code);
            if (step.code == kBatchOpen)
                opened.push_back(step.scan);
        }
        if (step.code == kBatchSave)
            synthetic::writeFile(step.scan.substr(0, step.scan.size() - 4) + ".tif", "tiff");
        state_.busy = 0;
    }
    std::vector<std::string> openedScans() {
        std::lock_guard lock(mutex);
        return opened;
    }
    std::mutex mutex;
    std::vector<int> codes;
    std::vector<std::string> opened;

  private:
    NbxBatchState& state_;
};

TEST(NbxBatchJob, ConvertsTheScansAndPicksUpANewOneWhileWaiting) {
    synthetic::TempFolder temp("nbx_job");
    makeScan(temp.path() / "Roll_1.nbx");
    makeScan(temp.path() / "Roll_2.nbx");
    NbxBatchState state;
    state.folder = temp.path().string();
    std::atomic<int> idles{0};
    CNBXBatchJob job(state, [&](std::chrono::milliseconds length) {
        if (length.count() == 10000 && idles++ == 0)
            makeScan(temp.path() / "Roll_3.nbx");  // the scanner adds a scan meanwhile
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    Performer performer(state);
    ASSERT_TRUE(job.Start(&performer, 0x0400));
    // Generous: a loaded machine may take long; a pass does not wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (performer.openedScans().size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    while (!fs::exists(temp.path() / "Roll_3.tif") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    job.Stop(true);
    job.Join();
    EXPECT_EQ(job.Result(), 0);
    EXPECT_EQ(performer.openedScans(),
              (std::vector<std::string>{(temp.path() / "Roll_1.nbx").string(),
                                        (temp.path() / "Roll_2.nbx").string(),
                                        (temp.path() / "Roll_3.nbx").string()}));
    EXPECT_EQ(state.converted.load(), 3);
    ASSERT_FALSE(performer.codes.empty());
    EXPECT_EQ(performer.codes.back(), kBatchStopped);
    EXPECT_EQ(std::vector<int>(performer.codes.begin(), performer.codes.begin() + 8),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(NbxBatchJob, AFailedStepEndsTheScansSteps) {
    synthetic::TempFolder temp("nbx_job");
    makeScan(temp.path() / "Roll_1.nbx");
    NbxBatchState state;
    state.folder = temp.path().string();
    CNBXBatchJob job(state, [](std::chrono::milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    struct Failing : MessageTarget {
        NbxBatchState* state;
        std::vector<int> codes;
        std::atomic<bool> waiting{false};
        void post(unsigned, MessageWParam code, MessageLParam) override {
            NbxBatchStepData step;
            state->takeStep(step);
            codes.push_back(int(code));
            if (code == kBatchOpen) {
                state->skip(step.scan);
                state->scanFailed = true;
            }
            state->busy = 0;
            if (code == kBatchWaiting)
                waiting = true;
        }
    } target;
    target.state = &state;
    ASSERT_TRUE(job.Start(&target, 0x0400));
    // Once the open has failed the job only recounts and says it waits: stopping then ends it
    // with step 99. The stop comes after that word, which the job posts on its own thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!target.waiting && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job.Stop(true);
    job.Join();
    EXPECT_EQ(target.codes, (std::vector<int>{1, 2, 3, 4, 9, 99}))
        << "retried never, steps 5-8 never; then waiting for new scans";
    EXPECT_EQ(state.converted.load(), 0) << "a skipped scan is not converted";
}

// An empty descriptor is posted once in a run, with its reason, and never opened.
TEST(NbxBatchJob, AnEmptyDescriptorIsPostedOnceAndNeverOpened) {
    synthetic::TempFolder temp("nbx_job");
    makeScan(temp.path() / "Roll_1.nbx");
    synthetic::writeFile(temp.path() / "Roll_1.nbx", "");
    NbxBatchState state;
    state.folder = temp.path().string();
    std::atomic<int> idles{0};
    CNBXBatchJob job(state, [&](std::chrono::milliseconds length) {
        if (length.count() == 10000)
            ++idles;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    struct Lister : MessageTarget {
        NbxBatchState* state;
        std::mutex mutex;
        std::vector<NbxBatchStepData> steps;
        void post(unsigned, MessageWParam, MessageLParam) override {
            NbxBatchStepData step;
            state->takeStep(step);
            std::lock_guard lock(mutex);
            steps.push_back(step);
        }
    } target;
    target.state = &state;
    ASSERT_TRUE(job.Start(&target, 0x0400));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (idles < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job.Stop(true);
    job.Join();
    std::vector<int> codes;
    for (const NbxBatchStepData& step : target.steps)
        codes.push_back(step.code);
    EXPECT_EQ(codes, (std::vector<int>{kBatchUnusable, kBatchWaiting, kBatchStopped}));
    ASSERT_FALSE(target.steps.empty());
    EXPECT_EQ(target.steps[0].scan, (temp.path() / "Roll_1.nbx").string());
    EXPECT_EQ(target.steps[0].reason, "the descriptor is empty (0 bytes)");
}

// Whoever stops the job may not perform the step it waits for (a closing window): the stop
// alone ends the wait.
TEST(NbxBatchJob, AStopEndsTheWaitForAStepNobodyPerforms) {
    synthetic::TempFolder temp("nbx_job");
    makeScan(temp.path() / "Roll_1.nbx");
    NbxBatchState state;
    state.folder = temp.path().string();
    CNBXBatchJob job(state, [](std::chrono::milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    struct Deaf : MessageTarget {
        std::atomic<int> last{0};
        void post(unsigned, MessageWParam code, MessageLParam) override { last = int(code); }
    } target;
    ASSERT_TRUE(job.Start(&target, 0x0400));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (target.last != kBatchOpen && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(target.last.load(), kBatchOpen);
    job.Stop(true);
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (job.IsRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool ended = !job.IsRunning();
    state.busy = 0;  // lets a job that ignored the stop end, so the test cannot hang
    job.Join();
    EXPECT_TRUE(ended) << "the job still waits for step 4";
    EXPECT_EQ(target.last.load(), kBatchStopped);
}

}  // namespace
