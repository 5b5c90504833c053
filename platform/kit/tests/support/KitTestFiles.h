// Helpers of the kit tests: a private temporary folder, a Python runner for outside checks and
// small images made by code.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kit/KitImage.h"

namespace kittest {

// A fresh folder under the system's temporary folder, removed with its content on destruction.
class TempDir {
  public:
    TempDir();
    // A folder of its own in `base`.
    explicit TempDir(const std::filesystem::path& base);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Runs `script` with /usr/bin/python3 (or $SUITE_PYTHON) and the given arguments; returns the
// exit status and stores standard output in `output` when given.
int runPython(const std::string& script, const std::vector<std::string>& args,
              std::string* output = nullptr);

// An image of the given depth whose pixels follow a fixed pattern; palettes hold distinct colours.
KitImage makePatternImage(uint32_t width, uint32_t height, uint32_t bpp);

// True when both images have the same size, depth and colour at every pixel.
bool samePixels(const KitImage& a, const KitImage& b);

std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace kittest
