// Camera-record fields from a parsed EXIF block. Entries are taken only when their format is
// the expected kind and their data holds at least one value.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include <libexif/exif-utils.h>

#include "platform/kit/codecs/jpeg/KitExifPrivate.h"

namespace {

// Yields the entry only when it has data, at least one component, a format of known item size and
// room for one whole item, so callers may read the first value without further bounds checks; an
// unknown format (size 0) yields null.
ExifEntry* entryOf(ExifData* data, ExifIfd ifd, ExifTag tag) {
    ExifEntry* e = exif_content_get_entry(data->ifd[ifd], tag);
    if (!e || !e->data || e->components < 1) {
        return nullptr;
    }
    const unsigned itemSize = exif_format_get_size(e->format);
    return itemSize != 0 && e->size >= itemSize ? e : nullptr;
}

// The entry's first value as a number; false when absent, not numeric or a zero fraction.
bool numberOf(ExifData* data, ExifIfd ifd, ExifTag tag, double& value) {
    ExifEntry* e = entryOf(data, ifd, tag);
    if (!e) {
        return false;
    }
    // Multi-byte values are decoded in the byte order libexif took from the block's TIFF header.
    const ExifByteOrder order = exif_data_get_byte_order(data);
    switch (e->format) {
        case EXIF_FORMAT_BYTE:
            value = e->data[0];
            return true;
        case EXIF_FORMAT_SHORT:
            value = exif_get_short(e->data, order);
            return true;
        case EXIF_FORMAT_SSHORT:
            value = exif_get_sshort(e->data, order);
            return true;
        case EXIF_FORMAT_LONG:
            value = exif_get_long(e->data, order);
            return true;
        case EXIF_FORMAT_SLONG:
            value = exif_get_slong(e->data, order);
            return true;
        // A zero denominator gives false, so setNumber leaves the field at its previous value
        // instead of storing 0 or infinity.
        case EXIF_FORMAT_RATIONAL: {
            ExifRational r = exif_get_rational(e->data, order);
            value = r.denominator ? double(r.numerator) / r.denominator : 0.0;
            return r.denominator != 0;
        }
        case EXIF_FORMAT_SRATIONAL: {
            ExifSRational r = exif_get_srational(e->data, order);
            value = r.denominator ? double(r.numerator) / r.denominator : 0.0;
            return r.denominator != 0;
        }
        default:
            return false;
    }
}

// Whole-number fields take the value limited to their range: a file may store any LONG where
// a small code is expected, and converting an out-of-range double is undefined.
template <typename T>
void setNumber(ExifData* data, ExifIfd ifd, ExifTag tag, T& field) {
    double value = 0;
    if (!numberOf(data, ifd, tag, value)) {
        return;
    }
    // For example a LONG of 4000000000 read into an int32_t field becomes INT32_MAX;
    // floating-point fields are stored without limiting.
    if constexpr (std::is_integral_v<T>) {
        value = std::clamp(value, double(std::numeric_limits<T>::min()),
                           double(std::numeric_limits<T>::max()));
    }
    field = static_cast<T>(value);
}

// Printable text of an ASCII or undefined entry, up to its first NUL, trailing blanks cut.
std::string textOf(ExifData* data, ExifIfd ifd, ExifTag tag) {
    ExifEntry* e = entryOf(data, ifd, tag);
    if (!e || (e->format != EXIF_FORMAT_ASCII && e->format != EXIF_FORMAT_UNDEFINED)) {
        return {};
    }
    const auto* begin = reinterpret_cast<const char*>(e->data);
    // The search is bounded by the entry's size, so text without a NUL runs to the entry's end.
    const void* nul = std::memchr(begin, 0, e->size);
    std::string text(begin, nul ? static_cast<const char*>(nul) : begin + e->size);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) {
        text.pop_back();
    }
    // Control characters left after trimming become spaces, so the text stays on one line.
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = ' ';
        }
    }
    return text;
}

void fillMainFields(ExifData* data, KitExifInfo& info) {
    info.cameraMake = textOf(data, EXIF_IFD_0, EXIF_TAG_MAKE);
    info.cameraModel = textOf(data, EXIF_IFD_0, EXIF_TAG_MODEL);
    info.dateTime = textOf(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
    if (info.dateTime.empty()) {
        info.dateTime = textOf(data, EXIF_IFD_0, EXIF_TAG_DATE_TIME);
    }
    // The first four characters only; a missing or unreadable entry gives an empty version.
    info.version = textOf(data, EXIF_IFD_EXIF, EXIF_TAG_EXIF_VERSION).substr(0, 4);
    setNumber(data, EXIF_IFD_0, EXIF_TAG_ORIENTATION, info.orientation);
    setNumber(data, EXIF_IFD_0, EXIF_TAG_X_RESOLUTION, info.xResolution);
    setNumber(data, EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION, info.yResolution);
    // Code 2 (inch) gives 1 and code 3 (cm) gives 1/2.54; code 1 (no unit) and any other code give
    // 0.
    int32_t unit = 2;  // inches when the tag is absent
    setNumber(data, EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT, unit);
    info.resolutionUnit = unit == 2 ? 1.0f : unit == 3 ? 1.0f / 2.54f : 0.0f;
}

void fillExposureFields(ExifData* data, KitExifInfo& info) {
    setNumber(data, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, info.exposureTime);
    double apex = 0;
    // The stored f-number is preferred; when it is absent or not positive, the APEX aperture value
    // Av is converted by 2^(Av/2), so Av 4 gives f/4. With neither, 0 or the rejected f-number is
    // stored.
    if (!numberOf(data, EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, apex) || apex <= 0) {
        if (numberOf(data, EXIF_IFD_EXIF, EXIF_TAG_APERTURE_VALUE, apex)) {
            apex = std::exp2(apex / 2);
        }
    }
    info.apertureFNumber = static_cast<float>(apex);
    setNumber(data, EXIF_IFD_EXIF, EXIF_TAG_BRIGHTNESS_VALUE, info.brightness);
    setNumber(data, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_BIAS_VALUE, info.exposureBias);
    setNumber(data, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, info.focalLength);
    setNumber(data, EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, info.isoEquivalent);
    setNumber(data, EXIF_IFD_EXIF, EXIF_TAG_METERING_MODE, info.meteringMode);
    setNumber(data, EXIF_IFD_EXIF, EXIF_TAG_LIGHT_SOURCE, info.whitebalance);
    setNumber(data, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_PROGRAM, info.exposureProgram);
    double level = 0;
    // Limited before rounding so that lround stays in range; a stored 2/1 gives level 2.
    if (numberOf(data, EXIF_IFD_EXIF, EXIF_TAG_COMPRESSED_BITS_PER_PIXEL, level)) {
        level = std::clamp(level, double(INT32_MIN), double(INT32_MAX));
        info.compressionLevel = static_cast<int32_t>(std::lround(level));
    }
    double flash = 0;
    // Bit 0 of the flash value says whether it fired: 0x19 gives 1, 0x10 gives 0.
    if (numberOf(data, EXIF_IFD_EXIF, EXIF_TAG_FLASH, flash)) {
        // Every stored flash value (at most 32 bits) fits in 64 bits.
        info.flashUsed = static_cast<int32_t>(static_cast<int64_t>(flash) & 1);
    }
}

// Subject distance; a numerator of all ones means infinity, given as a negative distance.
void fillDistance(ExifData* data, KitExifInfo& info) {
    // Read directly instead of through numberOf, because the all-ones numerator must be recognised
    // before any division; only RATIONAL entries count, and a zero denominator with another
    // numerator leaves the distance at 0.
    ExifEntry* e = entryOf(data, EXIF_IFD_EXIF, EXIF_TAG_SUBJECT_DISTANCE);
    if (e && e->format == EXIF_FORMAT_RATIONAL) {
        ExifRational r = exif_get_rational(e->data, exif_data_get_byte_order(data));
        if (r.numerator == 0xFFFFFFFFu) {
            info.distance = -1.0f;
        } else if (r.denominator != 0) {
            info.distance = static_cast<float>(double(r.numerator) / r.denominator);
        }
    }
}

void fillFocalPlane(ExifData* data, KitExifInfo& info) {
    setNumber(data, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_X_RESOLUTION, info.focalPlaneXRes);
    int32_t unit = 2;
    setNumber(data, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_RESOLUTION_UNIT, unit);
    // Millimetres per focal-plane unit: cm 10, mm 1, micrometre 0.001; inch (2) and every other
    // code give 25.4.
    switch (unit) {
        case 3:
            info.focalPlaneUnits = 10.0f;
            break;
        case 4:
            info.focalPlaneUnits = 1.0f;
            break;
        case 5:
            info.focalPlaneUnits = 0.001f;
            break;
        default:
            info.focalPlaneUnits = 25.4f;
            break;
    }
    // finishCcdWidth prefers this width to the frame header's when it is positive.
    setNumber(data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, info.exifWidth);
}

}  // namespace

void kitFillExifInfo(ExifData* data, KitExifInfo& info) {
    // An empty block leaves info untouched, isExif included, so a later APP1 block may still fill
    // it.
    if (data->ifd[EXIF_IFD_0]->count == 0 && data->ifd[EXIF_IFD_EXIF]->count == 0) {
        return;
    }
    info.isExif = true;
    fillMainFields(data, info);
    fillExposureFields(data, info);
    fillDistance(data, info);
    fillFocalPlane(data, info);
}
