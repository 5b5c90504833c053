// Helpers of the image file tests: a scratch folder per test, whole-file bytes, and checks run
// by /usr/bin/python3 (PIL, numpy) or the libjpeg tools.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

namespace filefixtures {

namespace fs = std::filesystem;

// A fresh folder removed when the fixture ends.
class ScratchDir {
  public:
    ScratchDir() {
        static int made = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() /
                ("byteops-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                 info->name() + "-" + std::to_string(made++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }
    // Names in the folder (to spot left-over temporary files).
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path_)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

  private:
    fs::path path_;
};

inline std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::string python() {
    const char* p = std::getenv("SUITE_PYTHON");
    return p != nullptr && fs::exists(p) ? p : "/usr/bin/python3";
}

// Runs a Python script (written to the scratch folder) with one argument, handed over as it is;
// returns its exit status.
inline int runPython(const ScratchDir& dir, const std::string& script, const std::string& arg) {
    const std::string file = dir.file("check.py");
    std::ofstream(file) << script;
    return runprogram::run({python(), file, arg});
}

inline unsigned le32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<unsigned>(b[at + 3]) << 24);
}

}  // namespace filefixtures
