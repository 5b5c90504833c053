/*
 * Tests the log functions against a file in a fresh folder for each test. Lines are appended only
 * between logOpen and logDisable, and each logOpen empties the file. Result lines take one of
 * three forms depending on the value, and logView starts a viewer with the log path as its one
 * argument.
 */
#include "scanner/fsLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder name holds the process id and the test name, so runs and tests never share
        // files; both it and the log name contain spaces, so every test uses such a path.
        dir_ = fs::temp_directory_path() /
               ("fslog test " + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        path_ = dir_ / "film deck.log";
    }
    void TearDown() override {
        // Logging is switched off so that the next test starts with it disabled.
        logDisable();
        fs::remove_all(dir_);
    }
    fs::path dir_;
    fs::path path_;
};

struct ResultCase {
    int result;
    const char* line;
};

TEST(LogResultLine, ThreeFormsByRange) {
    // Values 0 to 9 give two spaces and the decimal. Values of 10 and above give three spaces, the
    // decimal and its hex. Negatives give the magnitude in at least four hex digits first, so -258
    // is -x0102, followed by the decimal.
    const ResultCase cases[] = {
        {0, "  \"INQUIRY\" returned 0\n\n\n"},
        {9, "  \"INQUIRY\" returned 9\n\n\n"},
        {10, "   \"INQUIRY\" returned 10 = xA \n\n\n"},
        {65535, "   \"INQUIRY\" returned 65535 = xFFFF \n\n\n"},
        {INT_MAX, "   \"INQUIRY\" returned 2147483647 = x7FFFFFFF \n\n\n"},
        {-1, "  \"INQUIRY\" returned  -x0001 = -1 \n\n\n"},
        {-258, "  \"INQUIRY\" returned  -x0102 = -258 \n\n\n"},
        {INT_MIN, "  \"INQUIRY\" returned  -x80000000 = -2147483648 \n\n\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fsResultLine("INQUIRY", c.result), c.line) << c.result;
}

TEST_F(LogTest, LinesAppendOnlyWhileEnabled) {
    logOpen(path_.string());
    // logWrite and logWriteBuffer write their text as given, "%s" and "%d" included; only
    // logPrintf formats.
    logWrite("a %s line\n");
    logWriteBuffer("buffer %d\n");
    logPrintf("OK: %d %d %d\n", 3, 4, 0);
    fsLogResult("SCAN", 10);
    logDisable();
    logWrite("dropped\n");
    logPrintf("dropped %d\n", 1);
    fsLogResult("READ", 0);
    EXPECT_EQ(readFile(path_),
              "a %s line\nbuffer %d\nOK: 3 4 0\n   \"SCAN\" returned 10 = xA \n\n\n");
}

TEST_F(LogTest, OpenTruncatesEachTimeAndKeepsAbsolutePath) {
    logOpen(path_.string());
    logWrite("first\n");
    logOpen(path_.string());
    EXPECT_EQ(readFile(path_), "");
    logWrite("second\n");
    EXPECT_EQ(readFile(path_), "second\n");
    EXPECT_TRUE(fs::path(logPath()).is_absolute());
}

TEST_F(LogTest, LongPathIsKeptWhole) {
    // A path longer than 999 characters must name the same file, not a shortened one.
    fs::path deep = dir_;
    // Adds 60-character folder names until the path has at least 1100 characters.
    while (deep.string().size() < 1100)
        deep /= std::string(60, 'd');
    fs::create_directories(deep);
    fs::path file = deep / "x.log";
    logOpen(file.string());
    logWrite("kept\n");
    EXPECT_EQ(logPath(), file.string());
    EXPECT_EQ(readFile(file), "kept\n");
}

TEST_F(LogTest, UnwritableFileDropsLinesQuietly) {
    // The folder does not exist, so the file cannot be made; logWrite must not create the folder.
    logOpen((dir_ / "missing" / "x.log").string());
    logWrite("nowhere\n");
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// The viewer stub writes its argument count and arguments, one per line.
TEST_F(LogTest, ViewerGetsTheLogPathAsItsOneArgument) {
    fs::path stub = dir_ / "viewer stub.sh";
    fs::path out = dir_ / "argv.txt";
    {
        std::ofstream s(stub);
        // argv.txt lies beside the stub, named from $0: no path is written into the script,
        // whatever the folder's name holds.
        s << "#!/bin/sh\nout=\"$(dirname \"$0\")/argv.txt\"\n"
          << "printf '%s\\n' \"$#\" \"$@\" > \"$out.tmp\"\nmv \"$out.tmp\" \"$out\"\n";
    }
    fs::permissions(stub, fs::perms::owner_all);
    logOpen(path_.string());
    ASSERT_EQ(logView(stub.string()), 0);
    for (int i = 0; i < 6000 && !fs::exists(out); ++i)  // at most a minute
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Exactly one argument is expected: the whole log path, spaces included.
    EXPECT_EQ(readFile(out), "1\n" + path_.string() + "\n");
}

TEST_F(LogTest, ViewerThatCannotStartIsReported) {
    logOpen(path_.string());
    EXPECT_NE(logView((dir_ / "no such viewer").string()), 0);
    EXPECT_NE(logView("no-such-viewer-program-xyz"), 0);
    EXPECT_NE(logView(""), 0);
}

}  // namespace
