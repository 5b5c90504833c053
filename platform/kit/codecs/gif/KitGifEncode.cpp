// GIF writer over giflib (GIF89a). A single 24-bit image is written as a true-colour picture
// (KitGifTrueColour.cpp). Otherwise every frame is an image of 1, 4 or 8 bits with its palette;
// the first frame's palette is the global colour table and a frame with another palette (or
// every frame, when asked) carries its own. Each frame gets a graphic control block with its
// transparent index, delay and disposal method; an animation (more than one frame) gets the
// loop count; the comment follows the screen descriptor.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/gif/KitGifPrivate.h"

namespace {

using GifWriter = std::unique_ptr<GifFileType, KitGifWriterCloser>;
using ColorMap = std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)>;

// The image's palette padded to a power of two of at least 2 entries, as GIF needs.
ColorMap makeColorMap(const KitImage& image) {
    // The table has 1 << bpp entries, but never fewer than 2: 1 bit gives 2, 4 bits 16, 8 bits
    // 256. Entries past the image's colour count stay zero (black); a 4-bit image with 10 colours
    // gets 16 entries, the last 6 black.
    const int count = std::max(2, 1 << image.GetBpp());
    std::vector<GifColorType> colors(static_cast<size_t>(count));
    for (int i = 0; i < count && uint32_t(i) < image.GetNumColors(); ++i) {
        const KitRGBQuad c = image.GetPaletteColor(static_cast<uint8_t>(i));
        colors[i] = GifColorType{c.red, c.green, c.blue};
    }
    // giflib accepts only a power-of-two count; a null result is caught by the callers, which
    // report that the colour table could not be built.
    return ColorMap(GifMakeMapObject(count, colors.data()), GifFreeMapObject);
}

// Only bpp, colour count and RGB are compared, so frames with the same colours at different depths
// still count as different and get a local table.
bool samePalette(const KitImage& a, const KitImage& b) {
    if (a.GetBpp() != b.GetBpp() || a.GetNumColors() != b.GetNumColors()) {
        return false;
    }
    for (uint32_t i = 0; i < a.GetNumColors(); ++i) {
        const KitRGBQuad ca = a.GetPaletteColor(uint8_t(i)), cb = b.GetPaletteColor(uint8_t(i));
        if (ca.red != cb.red || ca.green != cb.green || ca.blue != cb.blue) {
            return false;
        }
    }
    return true;
}

// The loop count goes in a second sub-block after the 11-byte identifier: a 1, then the count low
// byte first, as the reader takes it back (block[2] | block[3] << 8). For example, 300 is written
// as 0x2C, 0x01.
bool putLoops(GifFileType* gif, int32_t loops) {
    const GifByteType id[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const auto count = static_cast<uint16_t>(std::clamp(loops, 0, 65535));
    const GifByteType data[] = {1, static_cast<GifByteType>(count & 0xFF),
                                static_cast<GifByteType>(count >> 8)};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof id, id) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof data, data) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

// The disposal is clamped to 0..3 and the delay to the 16-bit field.
bool putControl(GifFileType* gif, const KitImage& frame, int32_t disposal) {
    GraphicsControlBlock control{};
    control.DisposalMode = std::clamp(disposal, 0, 3);
    control.UserInputFlag = false;
    control.DelayTime = std::clamp(frame.GetFrameDelay(), 0, 65535);
    const int32_t trans = frame.GetTransIndex();
    // An index outside the frame's palette range becomes "none": a 4-bit frame with transparent
    // index 20 is written without transparency.
    control.TransparentColor =
        trans >= 0 && trans < (1 << frame.GetBpp()) ? trans : NO_TRANSPARENT_COLOR;
    GifByteType bytes[4];
    const size_t length = EGifGCBToExtension(&control, bytes);
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), bytes) == GIF_OK;
}

bool putFrame(GifFileType* gif, KitImage& status, const KitImage& frame,
              const ColorMapObject* map, uint32_t option) {
    const int width = int(frame.GetWidth()), height = int(frame.GetHeight());
    // Each frame is placed at 0,0 without interlacing; a null map means the frame uses the global
    // table.
    if (EGifPutImageDesc(gif, 0, 0, width, height, false, map) == GIF_ERROR) {
        status.SetLastError(kitGifErrorText("cannot write a frame header", gif->Error));
        return false;
    }
    // Options 1 and 2 hand the pixels to kitGifPutRawCodes with the table's bit depth, raised to 2
    // because GIF's LZW code size is never below 2.
    if (option == 1 || option == 2) {
        const ColorMapObject* used = map != nullptr ? map : gif->SColorMap;
        return kitGifPutRawCodes(gif, status, frame, std::max(2, used->BitsPerPixel), option);
    }
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    // Starting at the last stored row writes the picture's top row first, as GIF expects.
    for (int y = height - 1; y >= 0; --y) {  // bitmap rows are bottom-up
        // The escape is checked once per row, so a cancel stops the write between rows.
        if (status.GetEscape() == 1) {
            status.SetLastError("Cancelled");
            return false;
        }
        for (int x = 0; x < width; ++x) {
            line[size_t(x)] = frame.GetPixelIndex(x, y);
        }
        if (EGifPutLine(gif, line.data(), width) == GIF_ERROR) {
            status.SetLastError(kitGifErrorText("cannot write the pixels", gif->Error));
            return false;
        }
    }
    return true;
}

bool checkFrames(KitImage& status, KitImage* const* frames, int32_t count) {
    if (!frames || count <= 0) {
        status.SetLastError("GIF: there is no image to write");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const KitImage* f = frames[i];
        if (!f || !f->IsValid()) {
            status.SetLastError("GIF: frame " + std::to_string(i + 1) + " has no image");
            return false;
        }
        // Above 8 bits is allowed only for a lone frame, which takes the true-colour path; the
        // sides must fit the 16-bit fields of GIF descriptors.
        if ((f->GetBpp() > 8 && count > 1) || f->GetWidth() > 65535 || f->GetHeight() > 65535) {
            status.SetLastError("GIF: frame " + std::to_string(i + 1) +
                                " needs 8 bits per pixel or fewer and sides below 65536");
            return false;
        }
    }
    return true;
}

bool putHeader(GifFileType* gif, KitImage& status, KitImage* const* frames, int32_t count,
               const KitGifSettings& settings, const ColorMapObject* global) {
    // The screen takes the largest width and the largest height, possibly from different frames:
    // 100x50 and 40x80 give 100x80.
    uint32_t width = 0, height = 0;
    for (int32_t i = 0; i < count; ++i) {
        width = std::max(width, frames[i]->GetWidth());
        height = std::max(height, frames[i]->GetHeight());
    }
    // Forces the GIF89a signature, which the graphic control and application extensions need.
    EGifSetGifVersion(gif, true);
    // The order follows the file layout: screen descriptor, then the loop count (written only for
    // more than one frame), then the comment.
    if (EGifPutScreenDesc(gif, int(width), int(height), 8, 0, global) == GIF_ERROR ||
        (count > 1 && !putLoops(gif, settings.loops)) ||
        (!settings.comment.empty() && EGifPutComment(gif, settings.comment.c_str()) == GIF_ERROR)) {
        status.SetLastError(kitGifErrorText("cannot write the file header", gif->Error));
        return false;
    }
    return true;
}

// Writes the trailer; the writer is gone afterwards whatever the outcome.
bool closeWriter(GifWriter& gif, KitImage& status) {
    int error = 0;
    // release() passes ownership to EGifCloseFile, so the GifWriter does not close the same handle
    // a second time.
    if (EGifCloseFile(gif.release(), &error) == GIF_ERROR) {
        status.SetLastError(kitGifErrorText("cannot finish the file", error));
        return false;
    }
    return true;
}

}  // namespace

bool kitGifWriteFrames(KitImage& status, KitFile& file, KitImage* const* frames, int32_t count,
                       const KitGifSettings& settings) {
    if (!checkFrames(status, frames, count)) {
        return false;
    }
    int error = 0;
    GifWriter gif(EGifOpen(&file, kitGifWrite, &error));
    if (!gif) {
        status.SetLastError(kitGifErrorText("cannot start the file", error));
        return false;
    }
    // checkFrames has already ensured that a frame above 8 bits is the only one, so this path
    // writes a single true-colour picture with no global table.
    if (frames[0]->GetBpp() > 8) {
        if (!putHeader(gif.get(), status, frames, 1, settings, nullptr) ||
            !kitGifWriteTrueColour(gif.get(), status, *frames[0])) {
            return false;
        }
        return closeWriter(gif, status);
    }
    // Frame 0's palette becomes the global table, so frames that share that palette need no table
    // of their own.
    const ColorMap global = makeColorMap(*frames[0]);
    if (!global) {
        status.SetLastError("GIF: cannot build the colour table");
        return false;
    }
    if (!putHeader(gif.get(), status, frames, count, settings, global.get())) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const KitImage& frame = *frames[i];
        const bool local = settings.localColorMaps || !samePalette(frame, *frames[0]);
        // A frame that uses the global table gets an empty map, and putFrame receives null for it.
        const ColorMap map = local ? makeColorMap(frame) : ColorMap(nullptr, GifFreeMapObject);
        if (local && !map) {
            status.SetLastError("GIF: cannot build the colour table");
            return false;
        }
        // A non-negative disposal in the settings overrides the disposal of every frame.
        const int32_t disposal =
            settings.disposal >= 0 ? settings.disposal : frame.GetDisposalMethod();
        if (!putControl(gif.get(), frame, disposal)) {
            status.SetLastError(kitGifErrorText("cannot write a frame header", gif->Error));
            return false;
        }
        if (!putFrame(gif.get(), status, frame, local ? map.get() : nullptr, settings.option)) {
            return false;
        }
        // With 3 frames the progress runs 33, 66, 100, in integer steps.
        status.SetProgress(static_cast<int>(100 * (i + 1) / count));
    }
    return closeWriter(gif, status);
}

// A single image reports its errors and progress on itself.
bool kitEncodeGIF(KitImage& image, KitFile& file) {
    KitImage* frame = &image;
    KitGifSettings settings;
    settings.comment = image.GetComment();
    settings.loops = image.GetLoops();
    settings.option = image.GetCodecOption(KIT_FORMAT_GIF);
    return kitGifWriteFrames(image, file, &frame, 1, settings);
}

bool kitEncodeGIFFrames(KitImage& image, KitFile& file, KitImage* const* frames, int32_t count,
                        bool localColorMaps) {
    KitGifSettings settings;
    // Without a usable first frame the settings stay at their defaults, and checkFrames then
    // reports the missing image.
    if (frames && count > 0 && frames[0]) {
        settings.comment = frames[0]->GetComment();
        settings.loops = frames[0]->GetLoops();
        settings.option = frames[0]->GetCodecOption(KIT_FORMAT_GIF);
    }
    settings.localColorMaps = localColorMaps;
    // `image` only receives errors and progress; the pixels come from `frames`.
    return kitGifWriteFrames(image, file, frames, count, settings);
}
