// Acquisition through SANE's test backend, configured in a private SANE_CONFIG_DIR, checked
// against what scanimage writes for the same options.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/acquire/testing/KeepSaneTestBackend.h"
#include "platform/acquire/SaneSession.h"
#include "platform/acquire/testing/ScanimageOutput.h"

namespace fs = std::filesystem;

namespace {

// A SANE configuration that knows only the test backend (no trailing colon: the system's
// configuration is never read).
class SaneConfig : public ::testing::Test {
  protected:
    // The per-test directory and both files must exist before SANE_CONFIG_DIR points at them, so
    // the variable is set last.
    void SetUp() override {
        keepSaneTestBackend();
        // The name joins the process id and the test's name, so tests in one run or in parallel
        // runs never share files.
        dir_ = fs::temp_directory_path() /
               ("sane_cfg_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        write("dll.conf", dllConf());
        // Two devices give the names test:0 and test:1 that ListsTheTestDevices expects and the
        // feeder test opens.
        write("test.conf", "number_of_devices 2\n");
        ::setenv("SANE_CONFIG_DIR", dir_.c_str(), 1);
    }
    // The variable is cleared before the directory goes, so no later code finds it pointing at a
    // removed folder.
    void TearDown() override {
        ::unsetenv("SANE_CONFIG_DIR");
        fs::remove_all(dir_);
    }
    // Backends are named one per line; an override that returns an empty text leaves SANE with no
    // backend to load.
    virtual std::string dllConf() const { return "test\n"; }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before SANE can read it.
        std::ofstream(dir_ / name) << text;
    }
    fs::path dir_;
};

class EmptySaneConfig : public SaneConfig {
    std::string dllConf() const override { return ""; }
};

// Gathers every delivered frame in order; stop is never set, so the acquisition runs until the
// backend ends it. The outcome is copied out only when a pointer is given.
std::vector<AcquiredFrame> acquireAll(const SaneSession& session, const std::string& device,
                                      const std::vector<SaneOptionValue>& options,
                                      AcquireOutcome* outcome = nullptr) {
    std::vector<AcquiredFrame> pictures;
    std::atomic<bool> stop{false};
    AcquireOutcome result = session.acquire(
        device, options, [&](AcquiredFrame&& f) { pictures.push_back(std::move(f)); }, stop);
    if (outcome)
        *outcome = result;
    return pictures;
}

// These options and kAreaArgs must describe the same scan, since each case compares the session's
// picture with scanimage's.
const std::vector<SaneOptionValue> kArea = {
    {"resolution", "25"}, {"test-picture", "Color pattern"}, {"br-x", "20"}, {"br-y", "12"}};
const char* kAreaArgs = "--resolution 25 --test-picture 'Color pattern' -x 20 -y 12";

}  // namespace

TEST_F(SaneConfig, ListsTheTestDevices) {
    SaneSession session;
    ASSERT_TRUE(session.available());
    std::vector<std::string> names;
    for (const SaneDevice& d : session.devices())
        names.push_back(d.name);
    EXPECT_EQ(names, (std::vector<std::string>{"test:0", "test:1"}));
}

TEST_F(SaneConfig, PicturesEqualWhatScanimageWrites) {
    struct Case {
        const char* mode;
        int depth;
        bool threePass;
    };
    // The three-pass case delivers colour as separate frames in GBR order, yet still expects a
    // single picture equal to scanimage's.
    const Case cases[] = {{"Gray", 1, false},  {"Gray", 8, false},   {"Gray", 16, false},
                          {"Color", 8, false}, {"Color", 16, false}, {"Color", 8, true}};
    SaneSession session;
    ASSERT_TRUE(session.available());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.depth) +
                     (c.threePass ? " three-pass" : ""));
        std::vector<SaneOptionValue> options = {{"mode", c.mode},
                                                {"depth", std::to_string(c.depth)}};
        std::string args = std::string("--mode ") + c.mode + " --depth " + std::to_string(c.depth);
        if (c.threePass) {
            options.push_back({"three-pass", "yes"});
            options.push_back({"three-pass-order", "GBR"});
            args += " --three-pass=yes --three-pass-order GBR";
        }
        // The area options are appended to both sides alike, so only mode, depth and three-pass
        // differ between cases.
        options.insert(options.end(), kArea.begin(), kArea.end());
        const std::vector<AcquiredFrame> pictures = acquireAll(session, "test:0", options);
        ASSERT_EQ(pictures.size(), 1u);
        const Pnm expected = readPnm(runScanimage(args + " " + kAreaArgs));
        // Stops the case when scanimage gave no picture, rather than comparing against an empty
        // one.
        ASSERT_GT(expected.width, 0);
        EXPECT_EQ(pictures[0].width, expected.width);
        EXPECT_EQ(pictures[0].height, expected.height);
        EXPECT_EQ(pictures[0].channels, expected.channels);
        EXPECT_EQ(pictures[0].pixels, expected.pixels);
    }
}

// At depth 1 each colour bit must become a whole sample. For example, "Solid white" must give 255
// in every one of its bytes, and "Solid black" must give 0.
TEST_F(SaneConfig, ColourLineArtSetsFullIntensity) {
    SaneSession session;
    for (const char* picture : {"Solid white", "Solid black"}) {
        const std::vector<AcquiredFrame> pictures = acquireAll(
            session, "test:0",
            {{"mode", "Color"}, {"depth", "1"}, {"resolution", "25"}, {"test-picture", picture}});
        ASSERT_EQ(pictures.size(), 1u);
        const uint8_t want = std::string(picture) == "Solid white" ? 255 : 0;
        EXPECT_EQ(pictures[0].channels, 3);
        EXPECT_EQ(std::count(pictures[0].pixels.begin(), pictures[0].pixels.end(), want),
                  std::ptrdiff_t(pictures[0].pixels.size()));
    }
}

TEST_F(SaneConfig, HandScannerIsReadToTheEnd) {
    SaneSession session;
    AcquireOutcome outcome;
    const std::vector<AcquiredFrame> pictures = acquireAll(session, "test:0",
                                                           {{"mode", "Gray"},
                                                            {"hand-scanner", "yes"},
                                                            {"resolution", "25"},
                                                            {"test-picture", "Color pattern"}},
                                                           &outcome);
    // The height is checked against scanimage's, so the session must read until the backend ends
    // the frame, not stop at a line count known in advance.
    ASSERT_EQ(pictures.size(), 1u) << outcome.error;
    const Pnm expected = readPnm(runScanimage(
        "--mode Gray --hand-scanner=yes --resolution 25 --test-picture 'Color pattern'"));
    ASSERT_GT(expected.height, 0);
    EXPECT_EQ(pictures[0].height, expected.height);
    EXPECT_EQ(pictures[0].pixels, expected.pixels);
}

// The feeder running out after ten pages is not an error. The small area at resolution 10 keeps
// each page small.
TEST_F(SaneConfig, DocumentFeederGivesTenDocuments) {
    SaneSession session;
    AcquireOutcome outcome;
    const auto pictures = acquireAll(session, "test:1",
                                     {{"source", "Automatic Document Feeder"},
                                      {"resolution", "10"},
                                      {"br-x", "10"},
                                      {"br-y", "10"}},
                                     &outcome);
    EXPECT_EQ(pictures.size(), 10u);
    EXPECT_EQ(outcome.pictures, 10);
    EXPECT_EQ(outcome.error, "");
}

// The test backend's option makes its reads return the jam status, and the outcome carries that
// status's text.
TEST_F(SaneConfig, JamEndsWithItsTextAndNoPicture) {
    SaneSession session;
    AcquireOutcome outcome;
    const auto pictures =
        acquireAll(session, "test:0",
                   {{"read-return-value", "SANE_STATUS_JAMMED"}, {"resolution", "25"}}, &outcome);
    EXPECT_TRUE(pictures.empty());
    EXPECT_EQ(outcome.error, "Document feeder jammed");
}

// SANE reads its configuration folder once per process: this case runs in a fresh one.
TEST_F(EmptySaneConfig, NoDevices) {
    // The threadsafe style runs this test again in a fresh process, so SANE starts anew there and
    // reads the empty configuration. The child exits 0 only when SANE is available yet lists
    // nothing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SaneSession session;
            std::exit(session.available() && session.devices().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SaneFrameAssembler, RefusesShortFramesAndMismatchedColours) {
    SaneFrameAssembler a;
    // Each refused frame leaves the assembler usable, so the later frames are still judged on
    // their own.
    EXPECT_FALSE(a.addFrame({SaneFrameKind::Gray, 4, 4, 3, 8}, std::vector<uint8_t>(8)));
    EXPECT_FALSE(a.addFrame({SaneFrameKind::Gray, 4, 4, 1, 12}, std::vector<uint8_t>(4)));
    EXPECT_FALSE(a.addFrame({SaneFrameKind::Rgb, 4, 4, 1, 8}, std::vector<uint8_t>(4)));
    // A Red frame on its own is accepted but does not complete the picture. A Green frame whose
    // first two numbers differ from the Red one's is then refused.
    ASSERT_TRUE(a.addFrame({SaneFrameKind::Red, 4, 4, 1, 8}, std::vector<uint8_t>(4, 9)));
    EXPECT_FALSE(a.complete());
    EXPECT_FALSE(a.addFrame({SaneFrameKind::Green, 2, 2, 1, 8}, std::vector<uint8_t>(2)));
}
