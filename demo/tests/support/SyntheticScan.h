// Raw scan file sets made by the tests through the scanner program's own file-set writer.
// Pictures are given as the viewer sees them after loading (buffer coordinates, row 0 at the
// bottom) with 14-bit samples; the helper turns them back into the scanner's line order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace synthetic {

// A picture of width x height pixels with `channels` samples each, row after row.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 1;
    std::vector<uint16_t> samples;

    Picture() = default;
    Picture(int32_t w, int32_t h, int32_t c, uint16_t value = 0)
        : width(w), height(h), channels(c), samples(size_t(w) * size_t(h) * size_t(c), value) {}
    uint16_t& at(int32_t x, int32_t y, int32_t c = 0) {
        return samples[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)];
    }
    uint16_t at(int32_t x, int32_t y, int32_t c = 0) const {
        return samples[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)];
    }
};

// The scanner's lines of a picture: line r, pixel c is picture (width-1-r, c).
std::vector<uint16_t> toScannerLines(const Picture& picture);

struct ScanFiles {
    std::filesystem::path folder;       // the frame folder
    std::filesystem::path descriptor;   // folder + ".nbx"
    std::filesystem::path visibleTxt;   // folder / "vs.txt"
    std::filesystem::path infraredTxt;  // folder / "ir.txt"
};

struct ScanRecipe {
    std::filesystem::path outputFolder;
    std::string prefix = "Roll7_";
    int number = 1;
    int dpi = 4000;
    bool negative = false;
    const Picture* visible = nullptr;      // 3 channels
    const Picture* infrared = nullptr;     // 1 channel, same size; none: a visible-only scan
    const Picture* calibration = nullptr;  // 1 channel; copied in as "Cal.raw"
};

// Writes the descriptor, the passes and the calibration copy of one frame.
ScanFiles writeScan(const ScanRecipe& recipe);

// Writes bytes to a file, replacing it.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

// A fresh folder under the temporary folder, removed by the destructor.
class TempFolder {
  public:
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace synthetic
