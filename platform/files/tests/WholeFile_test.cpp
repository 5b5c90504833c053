// Whole files written in one go: the durable form and the scratch form (no fsync) replace the
// target the same way, through a temporary that never stays behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// Reads the file in binary through rdbuf, so the bytes compare exactly.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using Writer = int (*)(const std::string&, const void*, std::size_t, std::string*);

// The writer under test comes in as the test parameter, so each test runs against both writing
// functions.
class WholeFileTest : public ::testing::TestWithParam<Writer> {
  protected:
    void SetUp() override {
        // The process id keeps the folders of parallel test runs apart, and remove_all clears
        // whatever an earlier run left.
        folder = fs::temp_directory_path() / ("wholefile_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // Owner permissions come back first, since one test makes the target read-only before the
        // folder is removed.
        fs::permissions(folder / "t.tmp", fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }
    fs::path folder;
};

TEST_P(WholeFileTest, ReplacesTheTargetAndLeavesNoTemporary) {
    const fs::path target = folder / "t.tmp";
    std::string message;
    ASSERT_EQ(GetParam()(target.string(), "first", 5, &message), 0) << message;
    ASSERT_EQ(GetParam()(target.string(), "second!", 7, &message), 0) << message;
    EXPECT_EQ(slurp(target), "second!");
    // A single entry, the target, shows that no temporary stayed behind after two replacements.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_P(WholeFileTest, ARefusedWriteKeepsTheOldContents) {
    const fs::path target = folder / "t.tmp";
    std::string message;
    ASSERT_EQ(GetParam()(target.string(), "kept", 4, &message), 0) << message;
    fs::permissions(target, fs::perms::owner_read);  // read-only: refused, never replaced
    EXPECT_NE(GetParam()(target.string(), "lost", 4, &message), 0);
    // The error text must name the target's path.
    EXPECT_NE(message.find(target.string()), std::string::npos) << message;
    EXPECT_EQ(slurp(target), "kept");
    // A refused write leaves no temporary either.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(DurableAndScratch, WholeFileTest,
                         ::testing::Values(&replaceFileContents, &replaceScratchFileContents));

}  // namespace
