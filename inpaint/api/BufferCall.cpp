/*
 * Shared buffer steps: wrap the caller's pixels in an image, print and flush trace lines, time one
 * filter call, and copy the result back, clamped to the input's size.
 */
#include "inpaint/api/BufferCall.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/model/numerics/utility.h"

namespace mendlib {

std::unique_ptr<AnImage> wrapBuffer(unsigned char** data, int width, int height, int channels) {
    if (data == nullptr || *data == nullptr || width < 1 || height < 1) {
        return nullptr;
    }
    // The image constructors refuse sizes whose byte count does not fit an int.
    if (channels == 1) {
        // A channels value of exactly 1 gives a grey image; 0, 2, 4 or a negative value all fall
        // through to three-byte RGB.
        return std::make_unique<ByteImage>(width, height, *data);
    }
    return std::make_unique<RGBImage>(width, height, *data);
}

void trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    // The flush makes each trace line come out before any failure line that is later printed on
    // standard error.
    std::fflush(stdout);
}

AnImage* timedFilter(AnImageOp* op, AnImage* src, AnImage* dst, const char* name) {
    timespec stamp{};
    // The monotonic stamp is taken just before filter, so the End line's time covers the filter
    // call alone.
    clock_gettime(CLOCK_MONOTONIC, &stamp);
    AnImage* result = op->filter(src, dst);
    trace("End %s, time= %f s\n", name, timeUsed(&stamp));
    return result;
}

void copyBack(AnImage* result, const AnImage* input, unsigned char* buffer) {
    const auto bytes = [](const AnImage* image) {
        return static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) *
               static_cast<std::size_t>(image->channels);
    };
    // The byte counts are in size_t, so width times height times channels cannot overflow int. For
    // example, a one-channel 100x50 result over a three-channel 100x50 input copies min(5000,
    // 15000) = 5000 bytes, and the rest of the caller's buffer is left as it was.
    const std::size_t n = std::min(bytes(result), bytes(input));
    std::memcpy(buffer, result->getData(), n);
}

}  // namespace mendlib
