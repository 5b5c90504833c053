// The file exports' output: a file that cannot be written is said in one failure line and no
// trace; a file that is written, new or replacing one, is said nothing about.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "inpaint/api/mendlib.h"
#include "inpaint/model/files/AnImageWriter.h"
#include "inpaint/model/images/ByteImage.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary directory, named after the process id and the test name. It
// holds a 24x16 grey in.bmp written in SetUp, and the directory and everything in it are removed
// in TearDown.
class FileExports : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("mendlib_files_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        std::vector<unsigned char> pixels(24 * 16);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(i * 7);
        ByteImage image(24, 16, pixels.data());
        input_ = (dir_ / "in.bmp").string();
        AnImageWriter().writeImage(input_.c_str(), &image);
        // Asserting here stops the test when the input could not be written.
        ASSERT_TRUE(fs::is_regular_file(input_));
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs both file exports to `out`; what each printed on standard output and error.
    struct Said {
        std::string out, err;
    };
    // Call 0 is doReadWrite and call 1 is doAOSRestoration with model 5, 2 iterations, step 0.5,
    // sigma 1 and contrast 4. Standard output and error are captured around each call, so the
    // result always has two entries in that order.
    std::vector<Said> runBoth(const std::string& out) {
        std::vector<Said> said;
        for (int call = 0; call < 2; ++call) {
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            if (call == 0)
                doReadWrite(input_.c_str(), out.c_str());
            else
                doAOSRestoration(input_.c_str(), out.c_str(), 5, 2, 0.5, 1.0, 4.0);
            Said s;
            s.out = testing::internal::GetCapturedStdout();
            s.err = testing::internal::GetCapturedStderr();
            said.push_back(s);
        }
        return said;
    }

    fs::path dir_;
    std::string input_;
};

// There are three unwritable outputs: a file in a missing directory, a file under /proc, and a
// .png name. Each call must print nothing on standard output and exactly one error line that
// starts with "<name>: cannot write <out>: " and ends with "; no file was written to <out>". No
// file may exist afterwards.
TEST_F(FileExports, AnOutputThatCannotBeWrittenIsSaidWithoutTrace) {
    const std::string cases[] = {(dir_ / "missing" / "out.bmp").string(), "/proc/out.bmp",
                                 (dir_ / "grey.png").string()};
    for (const std::string& out : cases) {
        SCOPED_TRACE(out);
        const std::vector<Said> said = runBoth(out);
        const char* names[2] = {"doReadWrite", "doAOSRestoration"};
        for (int call = 0; call < 2; ++call) {
            EXPECT_EQ(said[call].out, "") << names[call];
            const std::string start = std::string(names[call]) + ": cannot write " + out + ": ";
            const std::string end = "; no file was written to " + out + "\n";
            const std::string& err = said[call].err;
            // rfind(start, 0) returns 0 only when err begins with start.
            EXPECT_EQ(err.rfind(start, 0), 0u) << err;
            // This keeps the substr below from running on an err shorter than the expected ending.
            ASSERT_GE(err.size(), end.size()) << err;
            EXPECT_EQ(err.substr(err.size() - end.size()), end) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
        EXPECT_FALSE(fs::exists(out));
    }
}

// The same output is written twice, first as a new file and then over the first result.
// doReadWrite must stay silent, and doAOSRestoration must print exactly three lines on standard
// output and nothing on standard error.
TEST_F(FileExports, AWrittenOutputIsSaidNothingAboutNewOrReplaced) {
    const std::string out = (dir_ / "out.bmp").string();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "new" : "replacing");
        const std::vector<Said> said = runBoth(out);
        EXPECT_EQ(said[0].out, "");
        EXPECT_EQ(said[0].err, "");
        EXPECT_EQ(std::count(said[1].out.begin(), said[1].out.end(), '\n'), 3) << said[1].out;
        EXPECT_EQ(said[1].err, "");
        EXPECT_TRUE(fs::is_regular_file(out));
    }
    // Afterwards the directory must hold only the input and the output, so no temporary name used
    // while writing was left behind.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"in.bmp", "out.bmp"})) << "no temporary left";
}

}  // namespace
