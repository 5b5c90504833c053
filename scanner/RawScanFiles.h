// The raw scan file set that Filmdeck writes and demo reads: where each file lives and how the
// descriptors are written.
//
// Layout, with D the output folder, P the file-name prefix, n the frame number and R the
// resolution in dpi:
//   D/Img/P/Pn.nbx          frame descriptor (nine text lines)
//   D/Img/P/Pn/             frame folder: vs.raw vs.txt vs.tif, ir.raw ir.txt, Cal.raw
//   D/Cal/CalR.nbx          calibration descriptor
//   D/Cal/CalR/             calibration folder: ir.raw ir.txt ir.tif
// Text files are written with LF line ends; every function reports failure (0 on success,
// otherwise an errno value) so that a missing file never goes unnoticed by the scan job.
#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/files/ReplacingFile.h"

// Name of a frame: the prefix followed by the number in decimal ("Roll7_12").
std::string rawScanFrameName(const std::string& prefix, int number);
// n of a name "<prefix>n" (n all digits and within int); -1 when the name is not of that form.
int rawScanFrameNumberOf(const std::string& name, const std::string& prefix);
// Line 5 of a calibration descriptor: "Cal\CalR" (the backslash is content, not a separator).
std::string rawScanCalibrationName(int dpi);

std::filesystem::path rawScanPrefixFolder(const std::filesystem::path& outputFolder,
                                          const std::string& prefix);
std::filesystem::path rawScanFrameFolder(const std::filesystem::path& outputFolder,
                                         const std::string& prefix, int number);
std::filesystem::path rawScanFrameDescriptor(const std::filesystem::path& outputFolder,
                                             const std::string& prefix, int number);
std::filesystem::path rawScanCalibrationFolder(const std::filesystem::path& outputFolder, int dpi);
std::filesystem::path rawScanCalibrationDescriptor(const std::filesystem::path& outputFolder,
                                                   int dpi);

// Highest frame number among the regular files "<prefix><digits>.nbx" of D/Img/P; 0 when there
// is none or the folder does not exist. The next frame gets this number plus one.
int rawScanHighestFrameNumber(const std::filesystem::path& outputFolder, const std::string& prefix);

// Medium of line 9 of a descriptor.
enum RawScanMedium { kMediumPositive = 0, kMediumNegative = 1, kMediumMonochrome = 2 };

// The texts of a descriptor that come from the dialog and the job.
struct RawScanDescriptorFields {
    std::string copyright;         // line 2
    std::string author;            // line 4
    std::string frameName;         // line 5: rawScanFrameName or rawScanCalibrationName
    std::string description;       // line 6 (the dialog's "Image Desc.")
    int medium = kMediumPositive;  // line 9
};

// "MM/DD/YY - HH:MM:SS" of a broken-down local time (line 3 of a descriptor).
std::string rawScanDescriptorDate(const std::tm& when);
// The nine descriptor lines, each ended by LF, with the date of `when`.
std::string rawScanDescriptorText(const RawScanDescriptorFields& fields, const std::tm& when);

// Writes (replacing) a descriptor.
int writeRawScanDescriptor(const std::filesystem::path& path, const RawScanDescriptorFields& fields,
                           const std::tm& when);
// Writes (replacing) a pass description: lines, bytes per line, dpi and "14".
int writeRawScanPassDescription(const std::filesystem::path& path, int lines, int bytesPerLine,
                                int dpi);
// Creates the frame folder (and D/Img/P) or the calibration folder (and D/Cal) when missing.
int createRawScanFrameFolder(const std::filesystem::path& outputFolder, const std::string& prefix,
                             int number);
int createRawScanCalibrationFolder(const std::filesystem::path& outputFolder, int dpi);
// Copies D/Cal/CalR/ir.raw to <frameFolder>/Cal.raw. An existing Cal.raw stays as it is
// (returns 0); a missing calibration scan returns ENOENT and leaves no Cal.raw.
int copyRawScanCalibration(const std::filesystem::path& outputFolder, int dpi,
                           const std::filesystem::path& frameFolder);

// The samples of one pass, appended block by block in delivery order exactly as received.
// They go to a temporary beside the raw file, which replaces the raw file on close(); a writer
// destroyed without close(), or one whose write failed, leaves the raw file as it was.
class RawScanSampleWriter {
  public:
    RawScanSampleWriter() = default;
    ~RawScanSampleWriter();
    RawScanSampleWriter(const RawScanSampleWriter&) = delete;
    RawScanSampleWriter& operator=(const RawScanSampleWriter&) = delete;

    // Starts the raw file (an existing one is replaced on close()).
    int open(const std::filesystem::path& path);
    int append(const void* data, std::size_t bytes);
    // Flushes, syncs and puts the file in place; reports the first failure.
    int close();
    bool isOpen() const { return file_ != nullptr; }

  private:
    std::unique_ptr<ReplacingFile> file_;
};
