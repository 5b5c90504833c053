/*
 * Writes raw scan file sets for the tests through the scanner program's own writers. writeScan
 * first creates the frame folder, then writes the descriptor with fixed test metadata. Next it
 * writes each given pass as a text description plus a raw sample file. A calibration picture is
 * written into the calibration folder for the dpi and then copied into the frame folder.
 * toScannerLines turns pictures into scanner line order. writeFile, readFile and TempFolder handle
 * file input and output and give each process its own scratch folder. Failures throw
 * std::runtime_error.
 */
#include "demo/tests/support/SyntheticScan.h"

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "scanner/RawScanFiles.h"

namespace fs = std::filesystem;

namespace synthetic {

std::vector<uint16_t> toScannerLines(const Picture& p) {
    // Lines = picture columns, pixels per line = picture rows.
    std::vector<uint16_t> lines(p.samples.size());
    const size_t perLine = size_t(p.height) * size_t(p.channels);
    for (int32_t r = 0; r < p.width; ++r) {
        for (int32_t c = 0; c < p.height; ++c) {
            for (int32_t k = 0; k < p.channels; ++k) {
                lines[size_t(r) * perLine + size_t(c) * size_t(p.channels) + size_t(k)] =
                    p.at(p.width - 1 - r, c, k);
            }
        }
    }
    return lines;
}

namespace {

void writePass(const fs::path& folder, const std::string& name, const Picture& p, int dpi) {
    // One line is one picture column, with two bytes per sample. A 150-row, 3-channel picture
    // gives 150 * 3 * 2 = 900 bytes per line.
    const int bytesPerLine = p.height * p.channels * 2;
    if (writeRawScanPassDescription(folder / (name + ".txt"), p.width, bytesPerLine, dpi) != 0) {
        throw std::runtime_error("cannot write " + name + ".txt");
    }
    const std::vector<uint16_t> lines = toScannerLines(p);
    RawScanSampleWriter writer;
    if (writer.open(folder / (name + ".raw")) != 0 ||
        writer.append(lines.data(), lines.size() * 2) != 0 || writer.close() != 0) {
        throw std::runtime_error("cannot write " + name + ".raw");
    }
}

}  // namespace

ScanFiles writeScan(const ScanRecipe& recipe) {
    // The folder must exist before the descriptor and the passes are written into it.
    if (createRawScanFrameFolder(recipe.outputFolder, recipe.prefix, recipe.number) != 0) {
        throw std::runtime_error("cannot create the frame folder");
    }
    ScanFiles files;
    files.folder = rawScanFrameFolder(recipe.outputFolder, recipe.prefix, recipe.number);
    files.descriptor = rawScanFrameDescriptor(recipe.outputFolder, recipe.prefix, recipe.number);
    files.visibleTxt = files.folder / "vs.txt";
    files.infraredTxt = files.folder / "ir.txt";

    RawScanDescriptorFields fields;
    fields.copyright = "(c) Test Copyright";
    fields.author = "Test Author";
    fields.frameName = rawScanFrameName(recipe.prefix, recipe.number);
    fields.description = "Synthetic frame";
    fields.medium = recipe.negative ? kMediumNegative : kMediumPositive;
    // A fixed timestamp goes into the descriptor instead of the clock. tm_year counts years from
    // 1900.
    std::tm when{};
    when.tm_year = 124;
    when.tm_mon = 0;
    when.tm_mday = 2;
    if (writeRawScanDescriptor(files.descriptor, fields, when) != 0) {
        throw std::runtime_error("cannot write the descriptor");
    }
    // A pass given as null is skipped, so a null infrared picture gives a visible-only scan.
    if (recipe.visible != nullptr) {
        writePass(files.folder, "vs", *recipe.visible, recipe.dpi);
    }
    if (recipe.infrared != nullptr) {
        writePass(files.folder, "ir", *recipe.infrared, recipe.dpi);
    }
    if (recipe.calibration != nullptr) {
        // The calibration pass goes into the shared calibration folder for this dpi under the name
        // "ir", and is then copied into the frame folder.
        if (createRawScanCalibrationFolder(recipe.outputFolder, recipe.dpi) != 0) {
            throw std::runtime_error("cannot create the calibration folder");
        }
        writePass(rawScanCalibrationFolder(recipe.outputFolder, recipe.dpi), "ir",
                  *recipe.calibration, recipe.dpi);
        if (copyRawScanCalibration(recipe.outputFolder, recipe.dpi, files.folder) != 0) {
            throw std::runtime_error("cannot copy the calibration scan");
        }
    }
    return files;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    // trunc replaces any old contents. Stream failure is only checked after the write.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string readFile(const fs::path& path) {
    // Returns whatever could be read, which is an empty string when the file cannot be opened.
    // Nothing throws here.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TempFolder::TempFolder(const std::string& name)
    : path_(fs::temp_directory_path() / ("rawscan_" + name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempFolder::~TempFolder() {
    // Setting RAWSCAN_KEEP_TEMP keeps the folder. The error_code overload keeps a failed removal
    // from throwing out of the destructor.
    if (std::getenv("RAWSCAN_KEEP_TEMP") != nullptr) {
        return;  // left for a look after a failure
    }
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace synthetic
