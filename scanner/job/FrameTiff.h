// The frame TIFF: 16 bits per sample, three samples per pixel, one uncompressed strip, with the
// scan's descriptive tags.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>

#include "scanner/job/ScanFrame.h"

// The dialog's texts as handed to the scan job when it started.
struct FrameTiffTexts {
    std::string copyright;
    std::string author;
    std::string description;  // "Image Desc."
};

extern const char* const kFrameTiffSoftware;

// Writes `frame` (visible rows as they are; an infrared sample as red = green = blue) to
// `path`, replacing it only once the whole file has been written. DocumentName is
// `documentNumber` in decimal, DateTime the time `when` as "MM/DD/YY - HH:MM:SS". 0 on
// success; otherwise `error` names the file and the cause.
int frameWriteTiff(const std::filesystem::path& path, const ScanFrame& frame, int documentNumber,
                   const FrameTiffTexts& texts, const std::tm& when, std::string& error);
