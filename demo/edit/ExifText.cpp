/*
 * Builds the multi-line camera report from a KitExifInfo, one "label : value" line per field that
 * holds a value; fields that are zero or empty, or that carry the negative "unknown" markers
 * shown, are skipped. Orientation, white balance, metering, exposure program, JPEG quality and
 * encoding process codes are turned into words through switch tables. Each formatted piece goes
 * through add, and the comment is cut to 1000 characters and split into one labelled line per line
 * break.
 */
#include "demo/edit/ExifText.h"

#include <cstdarg>
#include <cstdio>

namespace {

// vsnprintf keeps at most 1023 characters of each formatted piece, plus the terminator, before
// appending.
void add(std::string& out, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out += buffer;
}

// Only called for codes above 1. Codes outside 2..8 give "unknown".
const char* orientationText(int code) {
    switch (code) {
        case 2:
            return "mirrored";
        case 3:
            return "rotated 180";
        case 4:
            return "flipped";
        case 5:
            return "mirrored, rotated 90 left";
        case 6:
            return "rotated 90 right";
        case 7:
            return "mirrored, rotated 90 right";
        case 8:
            return "rotated 90 left";
        default:
            return "unknown";
    }
}

// The codes are the low bytes of the JPEG start-of-frame markers (192 is 0xC0). 196, 200 and 204
// are not frame types, so they fall to "Unknown". Each text carries its own line break because it
// ends the Encoding line.
const char* encodingText(int process) {
    switch (process) {
        case 192:
            return "Baseline\n";
        case 193:
            return "Extended sequential\n";
        case 194:
            return "Progressive\n";
        case 195:
            return "Lossless\n";
        case 197:
            return "Differential sequential\n";
        case 198:
            return "Differential progressive\n";
        case 199:
            return "Differential lossless\n";
        case 201:
            return "Extended sequential, arithmetic coding\n";
        case 202:
            return "Progressive, arithmetic coding\n";
        case 203:
            return "Lossless, arithmetic coding\n";
        case 205:
            return "Differential sequential, arithmetic coding\n";
        case 206:
            return "Differential progressive, arithmetic coding\n";
        case 207:
            return "Differential lossless, arithmetic coding\n";
        default:
            return "Unknown\n";
    }
}

}  // namespace

std::string exifText(const KitExifInfo& e) {
    std::string s;
    // An empty model still prints its label when a make is present.
    if (!e.cameraMake.empty()) {
        add(s, "Camera make  : %s\n", e.cameraMake.c_str());
        add(s, "Camera model : %s\n", e.cameraModel.c_str());
    }
    if (!e.dateTime.empty())
        add(s, "Date/Time    : %s\n", e.dateTime.c_str());
    if (!e.version.empty())
        add(s, "Exif version : %s\n", e.version.c_str());
    add(s, "Width x Height   : %d x %d\n", e.width, e.height);
    if (e.xResolution != 0 && e.resolutionUnit != 0) {
        add(s, "X resolution (dpi) : %5.1f\n", double(e.xResolution / e.resolutionUnit));
    }
    if (e.yResolution != 0 && e.resolutionUnit != 0)
        add(s, "Y resolution (dpi) : %5.1f\n", double(e.yResolution / e.resolutionUnit));
    if (e.orientation > 1)
        add(s, "Orientation  : %s\n", orientationText(e.orientation));
    if (!e.isColor)
        s += "Color/bw     : Black and white\n";
    // A negative value means not recorded; any positive value prints "Yes".
    if (e.flashUsed >= 0)
        add(s, "Flash used   : %s\n", e.flashUsed ? "Yes" : "No");
    if (e.focalLength != 0) {
        add(s, "Focal length : %4.1fmm", double(e.focalLength));
        if (e.ccdWidth != 0)
            add(s, "  (35mm equivalent: %dmm)", int(e.focalLength / e.ccdWidth * 36 + 0.5));
        s += "\n";
    }
    if (e.ccdWidth != 0)
        add(s, "CCD width    : %4.2fmm\n", double(e.ccdWidth));
    if (e.exposureTime != 0) {
        add(s, "Exposure time:%6.3f s ", double(e.exposureTime));
        // Short exposures are also shown as a fraction: 0.004 s gives 1/250.
        if (e.exposureTime <= 0.5)
            add(s, " (1/%d)", int(1 / e.exposureTime + 0.5));
        s += "\n";
    }
    if (e.brightness != 0)
        add(s, "Brightness : %6.3f\n", double(e.brightness));
    if (e.apertureFNumber != 0)
        add(s, "Aperture     : f/%3.1f\n", double(e.apertureFNumber));
    if (e.distance != 0) {
        // A negative distance stands for infinity.
        if (e.distance < 0)
            s += "Focus dist.  : Infinite\n";
        else
            add(s, "Focus dist.  : %4.2fm\n", double(e.distance));
    }
    if (e.isoEquivalent != 0)
        add(s, "ISO equiv.   : %2d\n", e.isoEquivalent);
    if (e.exposureBias != 0)
        add(s, "Exposure bias:%4.2f\n", double(e.exposureBias));
    // 0 prints nothing; any code other than 1 to 3, negative ones included, prints "cloudy".
    switch (e.whitebalance) {
        case 0:
            break;
        case 1:
            s += "Whitebalance : sunny\n";
            break;
        case 2:
            s += "Whitebalance : fluorescent\n";
            break;
        case 3:
            s += "Whitebalance : incandescent\n";
            break;
        default:
            s += "Whitebalance : cloudy\n";
            break;
    }
    switch (e.meteringMode) {
        case 2:
            s += "Metering Mode: center weight\n";
            break;
        case 3:
            s += "Metering Mode: spot\n";
            break;
        case 5:
            s += "Metering Mode: matrix\n";
            break;
        default:
            break;
    }
    switch (e.exposureProgram) {
        case 2:
            s += "Exposure     : program (auto)\n";
            break;
        case 3:
            s += "Exposure     : aperture priority (semi-auto)\n";
            break;
        case 4:
            s += "Exposure     : shutter priority (semi-auto)\n";
            break;
        default:
            break;
    }
    switch (e.compressionLevel) {
        case 1:
            s += "Jpeg Quality : basic\n";
            break;
        case 2:
            s += "Jpeg Quality : normal\n";
            break;
        case 4:
            s += "Jpeg Quality : fine\n";
            break;
        default:
            break;
    }
    // Always printed; an unlisted process code prints "Unknown".
    s += "Encoding      : ";
    s += encodingText(e.process);
    if (!e.comment.empty()) {
        s += "Comment      : ";
        const size_t end = e.comment.size() < 1000 ? e.comment.size() : 1000;
        for (size_t i = 0; i < end; ++i) {
            const char c = e.comment[i];
            if (c == '\n' || c == '\r') {
                // CR LF counts as one break, and a lone CR or a lone LF also breaks the line.
                if (c == '\r' && i + 1 < end && e.comment[i + 1] == '\n')
                    ++i;
                // A break that is the last character closes with a plain newline; otherwise a new
                // label starts, so "a\nb" becomes two "Comment      :" lines.
                s += i + 1 < end ? "\nComment      : " : "\n";
            } else {
                s += c;
            }
        }
    }
    // Without a comment, this leaves an empty last line after the Encoding line.
    s += "\n";
    return s;
}
