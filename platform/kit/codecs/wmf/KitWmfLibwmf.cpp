// WMF through libwmf: played at 96 dpi (a placeable file at its own units per inch, which libwmf
// takes from its header) into libwmf's true-colour drawing surface, then copied into a 24-bit
// image. libwmf keeps state that is not safe to share, so its calls run one at a time.
#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "KitWmfPrivate.h"
#include "codecs/common/KitCodecBytes.h"

namespace wmf {

namespace {

std::mutex libraryLock;

const char* errorName(wmf_error_t error) {
    switch (error) {
        case wmf_E_InsMem:
            return "out of memory";
        case wmf_E_BadFile:
            return "unreadable file";
        case wmf_E_BadFormat:
            return "the metafile is damaged";
        case wmf_E_EOF:
            return "unexpected end of file";
        case wmf_E_DeviceError:
            return "drawing failed";
        default:
            return "the metafile cannot be played";
    }
}

// libwmf's messages go to a memory stream; the last line is the error text.
class MessageSink {
  public:
    MessageSink() : stream_(open_memstream(&buffer_, &size_)) {}
    ~MessageSink() {
        if (stream_ != nullptr) std::fclose(stream_);
        std::free(buffer_);
    }
    FILE* stream() const { return stream_; }
    std::string last() {
        if (stream_ == nullptr) return "";
        std::fflush(stream_);
        std::string text(buffer_ != nullptr ? buffer_ : "", size_);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const size_t line = text.rfind('\n');
        return line == std::string::npos ? text : text.substr(line + 1);
    }

  private:
    char* buffer_ = nullptr;
    size_t size_ = 0;
    FILE* stream_ = nullptr;
};

struct Player {
    wmfAPI* api = nullptr;
    bool open = false;
    ~Player() {
        if (open) wmf_mem_close(api);
        if (api != nullptr) wmf_api_destroy(api);
    }
};

bool failWith(KitImage& image, wmf_error_t error, MessageSink& messages) {
    const std::string detail = messages.last();
    return kitcodec::fail(image, "WMF", std::string(errorName(error)) +
                                            (detail.empty() ? "" : " (" + detail + ")"));
}

// gd's true-colour pixels: 0xAARRGGBB with a 7-bit transparency that is 0 when opaque.
void copyPixels(KitImage& image, const int* pixels, uint32_t width, uint32_t height) {
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image.GetBits(height - 1 - y);
        for (uint32_t x = 0; x < width; ++x) {
            const auto p = uint32_t(pixels[size_t(y) * width + x]);
            row[3 * x] = uint8_t(p);
            row[3 * x + 1] = uint8_t(p >> 8);
            row[3 * x + 2] = uint8_t(p >> 16);
        }
    }
}

// libwmf draws the box of what the records touch. A placeable file names its own frame: libwmf's
// device units are points (1/72 inch) counted from the window origin, which such files set to
// the frame's corner (or leave at 0 with the frame there).
void placedBox(wmfAPI* api, wmfD_Rect& box) {
    const wmfPlaceableMetaHeader& header = api->PlaceableMetaHeader;
    if (!api->File->placeable || header.Inch == 0 || header.Right <= header.Left ||
        header.Bottom <= header.Top) {
        return;
    }
    const float points = 72.0f / header.Inch;
    box.TL = wmfD_Coord{0, 0};
    box.BR = wmfD_Coord{float(header.Right - header.Left) * points,
                        float(header.Bottom - header.Top) * points};
}

}  // namespace

bool playWmf(KitImage& image, const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lock(libraryLock);
    MessageSink messages;
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    options.error_out = messages.stream();
    unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_DEBUG;
    flags |= messages.stream() != nullptr ? WMF_OPT_LOG_ERROR : WMF_OPT_NO_ERROR;
    Player player;
    wmf_error_t error = wmf_api_create(&player.api, flags, &options);
    if (error != wmf_E_None) {
        player.api = nullptr;  // a failed create has freed it already
        return failWith(image, error, messages);
    }
    error = wmf_mem_open(player.api, const_cast<unsigned char*>(data), long(size));
    player.open = error == wmf_E_None;
    wmfD_Rect box{};
    unsigned int width = 0, height = 0;
    if (error == wmf_E_None) error = wmf_scan(player.api, 0, &box);
    if (error == wmf_E_None) error = wmf_display_size(player.api, &width, &height, 96, 96);
    if (error != wmf_E_None) return failWith(image, error, messages);
    if (width == 0 || height == 0) return kitcodec::fail(image, "WMF", "the picture is empty");
    placedBox(player.api, box);
    const double scale = std::min(1.0, double(kMaxSide) / std::max(width, height));
    width = std::max(1u, unsigned(std::lround(width * scale)));
    height = std::max(1u, unsigned(std::lround(height * scale)));
    wmf_gd_t* device = WMF_GD_GetData(player.api);
    device->type = wmf_gd_image;
    device->width = width;
    device->height = height;
    device->bbox = box;
    error = wmf_play(player.api, 0, &box);
    if (error != wmf_E_None || device->gd_image == nullptr) return failWith(image, error, messages);
    const int* pixels = wmf_gd_image_pixels(device->gd_image);
    if (pixels == nullptr || image.Create(width, height, 24, KIT_FORMAT_WMF) == nullptr) {
        return image.GetLastError()[0] != '\0' ? false
                                               : kitcodec::fail(image, "WMF", "no picture drawn");
    }
    copyPixels(image, pixels, width, height);
    return true;
}

}  // namespace wmf
