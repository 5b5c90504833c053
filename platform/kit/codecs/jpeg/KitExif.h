// The camera record of a JPEG file: EXIF fields read through libexif, plus the picture size,
// the coding process and the comment taken from the file's own markers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kit/KitFile.h"

struct KitExifInfo {
    bool isExif = false;  // the file has an EXIF block that libexif could read
    std::string cameraMake;
    std::string cameraModel;
    std::string dateTime;  // "YYYY:MM:DD HH:MM:SS" as the camera wrote it
    std::string version;   // EXIF version, e.g. "0220"
    int32_t width = 0;     // from the start-of-frame marker
    int32_t height = 0;
    int32_t orientation = 0;    // EXIF orientation code, 0 when absent
    bool isColor = false;       // three or more components
    int32_t process = 0;        // start-of-frame marker code: 0xC0 baseline ... 0xCF
    int32_t flashUsed = -1;     // 1 fired, 0 not fired, -1 unknown
    float focalLength = 0;      // mm
    float exposureTime = 0;     // s
    float apertureFNumber = 0;  // f-number
    float distance = 0;         // subject distance in m; negative for infinity
    float ccdWidth = 0;         // sensor width in mm, from the focal-plane resolution
    float exposureBias = 0;     // EV
    float brightness = 0;       // APEX brightness value
    int32_t whitebalance = 0;   // EXIF light source code
    int32_t meteringMode = 0;
    int32_t exposureProgram = 0;
    int32_t isoEquivalent = 0;
    int32_t compressionLevel = 0;  // compressed bits per pixel, rounded: 1 basic, 2 normal, 4 fine
    float xResolution = 0;
    float yResolution = 0;
    float resolutionUnit = 0;  // inches per unit: 1 for inch, 1/2.54 for cm; 0 when unknown
    std::string comment;       // first comment marker
    // Inputs of `ccdWidth`: focal-plane pixels per unit, mm per unit, EXIF picture width.
    float focalPlaneXRes = 0;
    float focalPlaneUnits = 0;
    int32_t exifWidth = 0;
};

// Reads the markers of the JPEG at the file's current position up to the first scan.
// False with `error` set when the bytes are not a JPEG file or a marker is damaged; a file
// without EXIF data succeeds with `isExif` false.
bool kitReadExif(KitFile& file, KitExifInfo& info, std::string& error);
