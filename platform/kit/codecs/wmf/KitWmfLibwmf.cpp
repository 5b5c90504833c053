// WMF through libwmf: played at 96 dpi (a placeable file at its own units per inch, which libwmf
// takes from its header) into libwmf's true-colour drawing surface, then copied into a 24-bit
// image. The canvas comes from the picture's frame, scaled down to the longest side; the drawing
// is paid from a work budget as it goes, and the image's escape value stops it between records.
// libwmf keeps state that is not safe to share, so its calls run one at a time, under a lock
// that a forked child finds free.
#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/ForkSafeMutex.h"
#include "platform/kit/KitCodecs.h"
#include "platform/kit/KitDecodeBudget.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"
#include "platform/kit/codecs/wmf/KitWmfPrivate.h"
#include "platform/kit/codecs/wmf/KitWmfWork.h"

namespace wmf {

namespace {

ForkSafeMutex libraryLock;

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

// A stdio stream into memory: libwmf writes its messages and its PNG output to such streams.
class MemoryStream {
  public:
    MemoryStream() : stream_(open_memstream(&buffer_, &size_)) {}
    ~MemoryStream() {
        if (stream_ != nullptr)
            std::fclose(stream_);
        std::free(buffer_);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    FILE* stream() const { return stream_; }
    std::vector<uint8_t> bytes() {
        if (stream_ == nullptr || std::fflush(stream_) != 0 || buffer_ == nullptr)
            return {};
        return std::vector<uint8_t>(buffer_, buffer_ + size_);
    }
    // The last line written: libwmf's latest message.
    std::string last() {
        if (stream_ == nullptr)
            return "";
        std::fflush(stream_);
        std::string text(buffer_ != nullptr ? buffer_ : "", size_);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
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
        if (open)
            wmf_mem_close(api);
        if (api != nullptr)
            wmf_api_destroy(api);
    }
};

std::string failure(wmf_error_t error, MemoryStream& messages) {
    const std::string detail = messages.last();
    return std::string(errorName(error)) + (detail.empty() ? "" : " (" + detail + ")");
}

// The drawn picture as a 24-bit image (the PNG codec reads libwmf's output).
bool toImage(KitImage& image, const std::vector<uint8_t>& png) {
    KitMemFile file(png.data(), png.size());
    KitImage drawn(KIT_FORMAT_PNG);
    if (png.empty() || !kitDecodePNG(drawn, file)) {
        return kitcodec::fail(image, "WMF", "libwmf drew no picture");
    }
    const uint32_t width = drawn.GetWidth(), height = drawn.GetHeight();
    if (drawn.GetBpp() == 24) {
        const KitImageInfo info = image.GetInfo();
        drawn.AlphaDelete();
        image.Transfer(drawn);
        image.GetInfo() = info;
        return true;
    }
    if (image.Create(width, height, 24, KIT_FORMAT_WMF) == nullptr)
        return false;
    std::vector<uint8_t> row(size_t(width) * 3);
    for (uint32_t y = 0; y < height; ++y) {
        kitcodec::getColorRow(drawn, y, row.data(), 3);
        kitcodec::putColorRow(image, y, row.data(), 3);
    }
    return true;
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

// The canvas scaled down (keeping its shape) to at most kMaxWmfPixels pixels, each paid for by
// libwmf's drawing surface and the copy out of it.
void boundPixels(unsigned& width, unsigned& height) {
    const double pixels = double(width) * double(height);
    if (pixels <= double(kMaxWmfPixels))
        return;
    const double scale = std::sqrt(double(kMaxWmfPixels) / pixels);
    width = std::max(1u, unsigned(std::floor(width * scale)));
    height = std::max(1u, unsigned(std::floor(height * scale)));
}

// What stops a play between records: the budget spent, a bitmap refused, or the image's escape
// value.
struct PlayStop {
    const WmfWorkMeter& meter;
    const KitImage& image;
    bool cancelled() const { return image.GetEscape() > 0; }
    bool now() const { return meter.stopped() || cancelled(); }
};

// Plays the file through libwmf into PNG bytes; false with the reason in `error`.
bool drawPng(KitImage& image, const uint8_t* data, size_t size, std::vector<uint8_t>& png,
             std::string& error) {
    MemoryStream messages;
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    options.error_out = messages.stream();
    unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_DEBUG;
    flags |= messages.stream() != nullptr ? WMF_OPT_LOG_ERROR : WMF_OPT_NO_ERROR;
    Player player;
    wmf_error_t status = wmf_api_create(&player.api, flags, &options);
    if (status != wmf_E_None) {
        player.api = nullptr;  // a failed create has freed it already
        error = failure(status, messages);
        return false;
    }
    status = wmf_mem_open(player.api, const_cast<unsigned char*>(data), long(size));
    player.open = status == wmf_E_None;
    wmfD_Rect box{};
    unsigned int width = 0, height = 0;
    if (status == wmf_E_None)
        status = wmf_scan(player.api, 0, &box);
    if (status == wmf_E_None)
        status = wmf_display_size(player.api, &width, &height, 96, 96);
    if (status != wmf_E_None) {
        error = failure(status, messages);
        return false;
    }
    if (width == 0 || height == 0) {
        error = "the picture is empty";
        return false;
    }
    placedBox(player.api, box);
    const double scale = std::min(1.0, double(kMaxSide) / std::max(width, height));
    width = std::max(1u, unsigned(std::lround(width * scale)));
    height = std::max(1u, unsigned(std::lround(height * scale)));
    boundPixels(width, height);
    // The drawing comes back as PNG bytes in a memory stream, so that libwmf frees its own
    // drawing surface.
    wmf_gd_t* device = WMF_GD_GetData(player.api);
    MemoryStream out;
    if ((device->flags & WMF_GD_SUPPORTS_PNG) == 0 || out.stream() == nullptr) {
        error = "libwmf cannot hand over its picture";
        return false;
    }
    device->type = wmf_gd_png;
    device->flags = (device->flags & ~WMF_GD_OUTPUT_MEMORY) | WMF_GD_OUTPUT_FILE;
    device->file = out.stream();
    device->width = width;
    device->height = height;
    device->bbox = box;
    kitAnnouncePicture(width, height, 24);
    // Playing stops at the next record once the drawing work is spent, a bitmap is refused or
    // the escape is set.
    WmfWorkMeter meter(player.api, box, width, height, wmfDrawingBudget(uint64_t(width) * height));
    PlayStop stop{meter, image};
    wmf_status_function(player.api, &stop, [](void* context, float) {
        return static_cast<const PlayStop*>(context)->now() ? 1 : 0;
    });
    status = stop.cancelled() ? wmf_E_UserExit : wmf_play(player.api, 0, &box);
    if (stop.cancelled()) {
        error = kCancelled;
        return false;
    }
    if (!meter.refusal().empty()) {
        error = meter.refusal();
        return false;
    }
    if (meter.exhausted()) {
        error = kTooMuchDrawingWork;
        return false;
    }
    if (status != wmf_E_None) {
        error = failure(status, messages);
        return false;
    }
    png = out.bytes();
    return true;
}

}  // namespace

bool playWmf(KitImage& image, const uint8_t* data, size_t size) {
    std::vector<uint8_t> png;
    std::string error;
    {
        std::lock_guard<ForkSafeMutex> lock(libraryLock);
        if (!drawPng(image, data, size, png, error)) {
            if (error == kCancelled) {
                image.SetLastError(kCancelled);
                return false;
            }
            return kitcodec::fail(image, "WMF", error);
        }
    }
    return toImage(image, png);
}

}  // namespace wmf
