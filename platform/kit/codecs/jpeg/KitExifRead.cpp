// The markers of a JPEG file up to its first scan, and the EXIF block inside them read with
// libexif. Every length is checked against what the file holds.
#include <cstring>
#include <memory>
#include <vector>

#include "platform/kit/codecs/jpeg/KitExif.h"
#include "platform/kit/codecs/jpeg/KitExifPrivate.h"

namespace {

constexpr int kMarkerSOI = 0xD8;
constexpr int kMarkerEOI = 0xD9;
constexpr int kMarkerSOS = 0xDA;
constexpr int kMarkerCOM = 0xFE;
constexpr int kMarkerAPP1 = 0xE1;

bool isStartOfFrame(int marker) {
    // C4, C8 and CC share the range but are not frame headers (Huffman tables, reserved,
    // arithmetic conditioning).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool isStandalone(int marker) {
    // TEM, RST0 to RST7 and SOI carry no length field, so the loop reads no segment for them.
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

// The next marker code after any fill bytes; -1 at the end of the file or on stray data.
int nextMarker(KitFile& file) {
    int c = file.GetC();
    if (c != 0xFF) {
        return -1;
    }
    // Any run of 0xFF fill bytes before the code is skipped.
    while (c == 0xFF) {
        c = file.GetC();
    }
    return c < 0 ? -1 : c;
}

bool readSegment(KitFile& file, std::vector<uint8_t>& payload) {
    uint8_t length[2];
    if (!file.ReadExact(length, 2)) {
        return false;
    }
    // The big-endian length counts its own two bytes: 0x0010 leaves a 14-byte payload.
    size_t size = (size_t{length[0]} << 8) | length[1];
    if (size < 2) {
        return false;
    }
    payload.resize(size - 2);
    return file.ReadExact(payload.data(), payload.size());
}

void readFrameHeader(const std::vector<uint8_t>& p, int marker, KitExifInfo& info) {
    if (p.size() < 6) {
        return;
    }
    // Payload bytes: 0 precision, 1-2 height, 3-4 width, 5 component count; a later frame header
    // overwrites an earlier one.
    info.process = marker;
    info.height = (p[1] << 8) | p[2];
    info.width = (p[3] << 8) | p[4];
    info.isColor = p[5] >= 3;
}

void readExifBlock(const std::vector<uint8_t>& p, KitExifInfo& info) {
    static const uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    // Only the first block libexif fills counts; the payload must hold more than its 6-byte
    // header.
    if (info.isExif || p.size() <= sizeof kHeader || std::memcmp(p.data(), kHeader, 6) != 0) {
        return;
    }
    std::unique_ptr<ExifData, decltype(&exif_data_unref)> data(exif_data_new(), exif_data_unref);
    if (!data) {
        return;
    }
    // Without this option libexif would add the mandatory tags a file lacks, with made-up values.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    // The whole payload, header included, goes to libexif; whether anything was read is judged
    // afterwards from the IFD entry counts.
    exif_data_load_data(data.get(), p.data(), static_cast<unsigned>(p.size()));
    kitFillExifInfo(data.get(), info);
}

void finishCcdWidth(KitExifInfo& info) {
    const int32_t width = info.exifWidth > 0 ? info.exifWidth : info.width;
    if (info.isExif && info.focalPlaneXRes > 0 && width > 0) {
        // Example: 3000 pixels at 4000 per inch give 3000 * 25.4 / 4000 = 19.05 mm.
        info.ccdWidth = static_cast<float>(width) * info.focalPlaneUnits / info.focalPlaneXRes;
    }
}

}  // namespace

bool kitReadExif(KitFile& file, KitExifInfo& info, std::string& error) {
    // Reset first, but a failure further on keeps the fields read before it, isExif included.
    info = KitExifInfo{};
    // The file must begin with FF D8 exactly; no fill bytes are accepted before SOI.
    if (file.GetC() != 0xFF || file.GetC() != kMarkerSOI) {
        error = "EXIF: not a JPEG file";
        return false;
    }
    std::vector<uint8_t> payload;
    for (;;) {
        int marker = nextMarker(file);
        if (marker < 0) {
            error = "EXIF: damaged or truncated JPEG markers";
            return false;
        }
        // Only markers before the first scan are read, so a frame header after it is never seen.
        if (marker == kMarkerSOS || marker == kMarkerEOI) {
            finishCcdWidth(info);
            return true;
        }
        if (isStandalone(marker)) {
            continue;
        }
        if (!readSegment(file, payload)) {
            error = "EXIF: a JPEG marker runs past the end of the file";
            return false;
        }
        if (isStartOfFrame(marker)) {
            readFrameHeader(payload, marker, info);
        } else if (marker == kMarkerAPP1) {
            readExifBlock(payload, info);
        } else if (marker == kMarkerCOM && info.comment.empty()) {
            info.comment.assign(payload.begin(), payload.end());
        }
    }
}
