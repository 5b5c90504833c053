/*
 * Checks how exifText turns a KitExifInfo record into its lines of text. A table of cases each
 * changes a shared base record and compares the whole text, and a separate test checks that a long
 * comment is cut off.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "demo/edit/ExifText.h"

namespace {

// One table row: `name` labels a failure, `set` changes the base record, and `expected` is the
// full text exifText must return.
struct Case {
    const char* name;
    std::function<void(KitExifInfo&)> set;
    std::string expected;
};

TEST(ExifText, RecordsGiveTheirLines) {
    // Every expected text ends with the encoding line for the base record's process 192, then a
    // blank line.
    const std::string tail = "Encoding      : Baseline\n\n";
    const std::string size = "Width x Height   : 640 x 480\n";
    // Fields a case does not set keep the base values, so the expected text for an untouched field
    // is absent or default.
    const Case cases[] = {
        {"minimal colour record", [](KitExifInfo&) {}, size + tail},
        {"black and white, no flash info", [](KitExifInfo& e) { e.isColor = false; },
         size + "Color/bw     : Black and white\n" + tail},
        {"make, model and date",
         [](KitExifInfo& e) {
             e.cameraMake = "Maker";
             e.cameraModel = "M1";
             e.dateTime = "2004:01:02 03:04:05";
             e.version = "0220";
         },
         "Camera make  : Maker\nCamera model : M1\nDate/Time    : 2004:01:02 03:04:05\n"
         "Exif version : 0220\n" +
             size + tail},
        {"model without make is omitted", [](KitExifInfo& e) { e.cameraModel = "M1"; },
         size + tail},
        {"focal length with 35 mm equivalent and CCD width",
         [](KitExifInfo& e) {
             // With a CCD width given, the focal length line also shows a 35 mm equivalent, 48mm
             // for these values, and a CCD width line follows.
             e.focalLength = 7.0f;
             e.ccdWidth = 5.27f;
         },
         size + "Focal length :  7.0mm  (35mm equivalent: 48mm)\nCCD width    : 5.27mm\n" + tail},
        {"short exposure shows its fraction", [](KitExifInfo& e) { e.exposureTime = 0.008f; },
         size + "Exposure time: 0.008 s  (1/125)\n" + tail},
        {"long exposure has no fraction", [](KitExifInfo& e) { e.exposureTime = 2.0f; },
         size + "Exposure time: 2.000 s \n" + tail},
        {"flash, infinite focus, white balance, metering, program, quality",
         [](KitExifInfo& e) {
             e.flashUsed = 1;
             e.distance = -1;
             e.whitebalance = 7;
             e.meteringMode = 5;
             e.exposureProgram = 3;
             e.compressionLevel = 4;
         },
         size +
             "Flash used   : Yes\nFocus dist.  : Infinite\nWhitebalance : cloudy\n"
             "Metering Mode: matrix\nExposure     : aperture priority (semi-auto)\n"
             "Jpeg Quality : fine\n" +
             tail},
        {"resolution divided by its unit",
         [](KitExifInfo& e) {
             e.xResolution = 72;
             e.yResolution = 72;
             e.resolutionUnit = 1;
         },
         size + "X resolution (dpi) :  72.0\nY resolution (dpi) :  72.0\n" + tail},
        {"progressive arithmetic encoding", [](KitExifInfo& e) { e.process = 202; },
         size + "Encoding      : Progressive, arithmetic coding\n\n"},
        {"unknown encoding", [](KitExifInfo& e) { e.process = 196; },
         size + "Encoding      : Unknown\n\n"},
        {"comment lines folded", [](KitExifInfo& e) { e.comment = "one\ntwo\n"; },
         size + tail.substr(0, tail.size() - 1) + "Comment      : one\nComment      : two\n\n"},
    };
    // Each case starts from a fresh record of 640 x 480, colour, process 192, so no case's changes
    // reach the next one.
    for (const Case& c : cases) {
        KitExifInfo info;
        info.width = 640;
        info.height = 480;
        info.isColor = true;
        info.process = 192;
        c.set(info);
        EXPECT_EQ(exifText(info), c.expected) << c.name;
    }
}

// A 1500-character comment must come out as exactly 1000 characters and a newline, with nothing
// after it in the text.
TEST(ExifText, CommentStopsAtOneThousandCharacters) {
    KitExifInfo info;
    info.isColor = true;
    info.comment = std::string(1500, 'x');
    const std::string text = exifText(info);
    const std::string head = "Comment      : ";
    const size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.substr(at + head.size()), std::string(1000, 'x') + "\n");
}

}  // namespace
