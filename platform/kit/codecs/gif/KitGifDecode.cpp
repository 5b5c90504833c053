// GIF reader over giflib. A first pass over the records counts the images, notes their layout
// and counts the pixels their codes stand for (without expanding them); a second decodes the
// selected frame onto a canvas of the logical screen size (widened to hold images that reach
// past it).
// A frame that covers the screen with nothing of the earlier frames showing through is decoded
// alone, keeping its palette (1, 4 or 8 bits by its size) and transparent index; any other
// frame is drawn over the earlier ones as a viewer shows it (KitGifAnimate.cpp). The frame's
// delay and disposal method and the file's loop count and first comment are kept. A file of
// several still images that each carry their own colour table is a true-colour picture split
// into parts of up to 256 colours: it reads as one 24-bit frame. Images without any colour
// table show their indexes as a grey ramp.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/gif/KitGifCodeCount.h"
#include "platform/kit/codecs/gif/KitGifPixels.h"

namespace {

using GifReader = std::unique_ptr<GifFileType, KitGifReaderCloser>;

// Walks past the current image's data. With `shortage`, its codes are counted on the way: it
// gets giflib's error code when they end before the image's last pixel, else 0.
bool skipFrame(KitGifWalk& w, int* shortage = nullptr) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(w.gif, &codeSize, &block) == GIF_ERROR) {
        w.error = kitGifErrorText("cannot read a frame", w.gif->Error);
        return false;
    }
    const GifImageDesc& d = w.gif->Image;
    KitGifCodeCount count(codeSize,
                          uint64_t(std::max(0, d.Width)) * uint64_t(std::max(0, d.Height)));
    while (block) {
        if (shortage) {
            count.add(block + 1, block[0]);
        }
        if (DGifGetCodeNext(w.gif, &block) == GIF_ERROR) {
            w.error = kitGifErrorText("cannot read a frame", w.gif->Error);
            return false;
        }
    }
    if (shortage) {
        *shortage = count.shortage();
    }
    return true;
}

// `block` is a sub-block: its length byte, then the data.
void useExtensionBlock(KitGifWalk& w, int code, int index, const GifByteType* block,
                       bool& looping) {
    const int length = block[0];
    if (code == GRAPHICS_EXT_FUNC_CODE && index == 0) {
        w.hasControl = DGifExtensionToGCB(size_t(length), block + 1, &w.control) == GIF_OK;
    } else if (code == COMMENT_EXT_FUNC_CODE && !w.haveComment) {
        std::string text = w.image.GetComment();
        text.append(reinterpret_cast<const char*>(block + 1), size_t(length));
        w.image.SetComment(std::move(text));
    } else if (code == APPLICATION_EXT_FUNC_CODE && index == 0) {
        looping = length == 11 && (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 ||
                                   std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
    } else if (code == APPLICATION_EXT_FUNC_CODE && index == 1 && looping && length >= 3 &&
               block[1] == 1) {
        w.image.SetLoops(block[2] | (block[3] << 8));
    }
}

bool readExtension(KitGifWalk& w) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(w.gif, &code, &block) == GIF_ERROR) {
        w.error = kitGifErrorText("cannot read an extension", w.gif->Error);
        return false;
    }
    bool looping = false;
    for (int index = 0; block; ++index) {
        useExtensionBlock(w, code, index, block, looping);
        if (DGifGetExtensionNext(w.gif, &block) == GIF_ERROR) {
            w.error = kitGifErrorText("cannot read an extension", w.gif->Error);
            return false;
        }
    }
    if (code == COMMENT_EXT_FUNC_CODE) {
        w.haveComment = true;
    }
    return true;
}

uint64_t tableHash(const ColorMapObject* map) {
    if (!map || map->ColorCount <= 0 || map->ColorCount > 256) {
        return 0;
    }
    uint64_t hash = 14695981039346656037ull ^ uint64_t(map->ColorCount);
    for (int i = 0; i < map->ColorCount; ++i) {
        for (uint8_t v : {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue}) {
            hash = (hash ^ v) * 1099511628211ull;
        }
    }
    return hash | 1;  // never 0, which means "no table"
}

// Notes the image's layout and walks its data, counting the pixels its codes stand for.
bool noteImage(KitGifWalk& w) {
    const GifImageDesc& d = w.gif->Image;
    KitGifImageInfo info;
    info.left = d.Left, info.top = d.Top, info.width = d.Width, info.height = d.Height;
    info.disposal = w.hasControl ? w.control.DisposalMode : 0;
    info.trans = w.hasControl ? w.control.TransparentColor : -1;
    info.tableHash = tableHash(kitGifColourTable(w.gif));
    const bool ok = skipFrame(w, &info.shortage);
    w.images.push_back(info);
    return ok;
}

bool readImage(KitGifWalk& w) {
    if (DGifGetImageDesc(w.gif) == GIF_ERROR) {
        w.error = kitGifErrorText("cannot read a frame header", w.gif->Error);
        return false;
    }
    const GifImageDesc& d = w.gif->Image;
    const bool still =
        d.ColorMap && (!w.hasControl || (w.control.DelayTime == 0 && w.control.DisposalMode <= 1 &&
                                         w.control.TransparentColor < 0));
    w.allStill = w.allStill && still;
    bool ok = false;
    switch (w.mode) {
        case KitGifMode::Scan:
            ok = noteImage(w);
            break;
        case KitGifMode::Picture:
            ok = kitGifCompositeImage(w);
            break;
        case KitGifMode::Frame:
            ok = w.count == w.wanted ? kitGifDecodeFrame(w) : skipFrame(w);
            break;
        case KitGifMode::Animation:
            ok = w.count <= w.wanted && size_t(w.count) < w.images.size() ? kitGifAnimateImage(w)
                                                                          : skipFrame(w);
            break;
    }
    ++w.count;
    w.hasControl = false;  // a control block applies to the one image after it
    return ok;
}

bool walkRecords(KitGifWalk& w) {
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(w.gif, &type) == GIF_ERROR) {
            w.error = kitGifErrorText("damaged or truncated file", w.gif->Error);
            return false;
        }
        bool ok = true;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            ok = readImage(w);
        } else if (type == EXTENSION_RECORD_TYPE) {
            ok = readExtension(w);
        } else if (type == TERMINATE_RECORD_TYPE) {
            return true;
        }
        if (!ok) {
            return false;
        }
    }
}

// Images that reach past the logical screen (or a screen of no size) widen the canvas to hold
// them, as common readers do, so that no pixel of theirs is lost; the canvas stays the screen
// when the images would make it larger than a picture may be.
void growScreenToImages(KitGifWalk& w) {
    uint64_t width = w.screenWidth, height = w.screenHeight;
    for (const KitGifImageInfo& i : w.images) {
        width = std::max(width, uint64_t(std::max(0, i.left)) + uint64_t(std::max(0, i.width)));
        height = std::max(height, uint64_t(std::max(0, i.top)) + uint64_t(std::max(0, i.height)));
    }
    if (width <= UINT32_MAX && height <= UINT32_MAX &&
        KitImage::SizeIsSane(uint32_t(width), uint32_t(height), 8)) {
        w.screenWidth = uint32_t(width);
        w.screenHeight = uint32_t(height);
    }
}

bool hasGifSignature(KitFile& file) {
    const int64_t start = file.Tell();
    char header[6];
    const bool read = file.ReadExact(header, sizeof header);
    file.Seek(start, SEEK_SET);
    return read && (std::memcmp(header, "GIF87a", 6) == 0 || std::memcmp(header, "GIF89a", 6) == 0);
}

// One pass over the file from `start`; false with w.error set on failure.
bool runPass(KitFile& file, int64_t start, KitGifWalk& w) {
    if (!file.Seek(start, SEEK_SET)) {
        w.error = "GIF: cannot rewind the file";
        return false;
    }
    int error = 0;
    GifReader gif(DGifOpen(&file, kitGifRead, &error));
    if (!gif) {
        w.error = kitGifErrorText("cannot read the file header", error);
        return false;
    }
    w.gif = gif.get();
    w.screenWidth = uint32_t(std::max(0, gif->SWidth));
    w.screenHeight = uint32_t(std::max(0, gif->SHeight));
    if (w.mode != KitGifMode::Scan) {
        growScreenToImages(w);
    }
    w.image.SetComment("");
    w.image.SetLoops(0);
    return walkRecords(w);
}

bool coversScreen(const KitGifWalk& scan, const KitGifImageInfo& i) {
    return i.left == 0 && i.top == 0 && uint32_t(i.width) >= scan.screenWidth &&
           uint32_t(i.height) >= scan.screenHeight;
}

// The wanted image shows exactly as decoded alone when it covers the screen and nothing of the
// images before it shows through: it has no transparency, or it comes first, or the image before
// it covered the screen and was cleared to the background.
bool showsAlone(const KitGifWalk& scan, int32_t wanted) {
    const KitGifImageInfo& image = scan.images[size_t(wanted)];
    if (!coversScreen(scan, image)) {
        return false;
    }
    if (wanted == 0 || image.trans < 0) {
        return true;
    }
    const KitGifImageInfo& before = scan.images[size_t(wanted) - 1];
    return coversScreen(scan, before) && before.disposal == DISPOSE_BACKGROUND;
}

bool sharesOneTable(const KitGifWalk& scan, int32_t wanted) {
    for (int32_t i = 0; i <= wanted; ++i) {
        if (scan.images[size_t(i)].tableHash != scan.images[0].tableHash) {
            return false;
        }
    }
    return scan.images[0].tableHash != 0;
}

// The animation's canvas loses its alpha plane when every pixel ended up opaque.
void dropOpaqueAlpha(KitImage& image) {
    if (!image.AlphaIsValid()) {
        return;
    }
    const uint8_t* alpha = image.AlphaGetPointer(0, 0);
    const size_t count = size_t{image.GetWidth()} * image.GetHeight();
    if (std::all_of(alpha, alpha + count, [](uint8_t a) { return a == 255; })) {
        image.AlphaDelete();
    }
}

// The logical screen and the images' places come from a few header bytes, while the canvas
// built from them is allocated before any pixel is read: a canvas is only paid for when the
// data of every image drawn on it reach the image's last pixel, as the scan counted them. A
// small file may rightly fill a large canvas (a sprite on a wide screen, a flat picture whose
// codes each stand for thousands of pixels); only the kit's size limit bounds the canvas then.
// Returns the first image drawn whose data end early, or -1. Escape -1 asks for what can be
// read, so the images are then decoded as far as their data go.
int32_t firstShortImage(const KitGifWalk& w) {
    if (w.image.GetEscape() == -1) {
        return -1;
    }
    const int32_t first = w.mode == KitGifMode::Frame ? w.wanted : 0;
    const int32_t last = w.mode == KitGifMode::Picture ? w.total - 1 : w.wanted;
    for (int32_t i = first; i <= last && size_t(i) < w.images.size(); ++i) {
        if (w.images[size_t(i)].shortage != 0) {
            return i;
        }
    }
    return -1;
}

}  // namespace

bool kitDecodeGIF(KitImage& image, KitFile& file) {
    if (!hasGifSignature(file)) {
        image.SetLastError("GIF: not a GIF file");
        return false;
    }
    const int64_t start = file.Tell();
    KitGifWalk scan(image, KitGifMode::Scan, -1);
    if (!runPass(file, start, scan)) {
        image.SetNumFrames(scan.count);
        image.SetLastError(scan.error);
        return false;
    }
    growScreenToImages(scan);
    // Several still parts, each with its own colour table, make one true-colour picture.
    const bool trueColour = scan.count > 1 && scan.allStill;
    const int32_t frames = trueColour ? 1 : scan.count;
    image.SetNumFrames(frames);
    const int32_t wanted = image.GetFrame();
    if (wanted < 0 || wanted >= frames) {
        image.SetLastError("GIF: the file has no frame " + std::to_string(wanted + 1));
        return false;
    }
    const KitGifMode mode = trueColour                 ? KitGifMode::Picture
                            : showsAlone(scan, wanted) ? KitGifMode::Frame
                                                       : KitGifMode::Animation;
    KitGifWalk w(image, mode, wanted);
    w.total = scan.count;
    w.images = std::move(scan.images);
    w.indexed = mode == KitGifMode::Animation && sharesOneTable(w, wanted);
    w.screenWidth = scan.screenWidth;
    w.screenHeight = scan.screenHeight;
    if (const int32_t shortImage = firstShortImage(w); shortImage >= 0) {
        const std::string what =
            "the data of image " + std::to_string(shortImage + 1) + " end before its last pixel";
        image.SetLastError(kitGifErrorText(what.c_str(), w.images[size_t(shortImage)].shortage));
        return false;
    }
    if (!runPass(file, start, w)) {
        image.SetLastError(w.error);
        return false;
    }
    if (mode == KitGifMode::Animation) {
        dropOpaqueAlpha(image);
    }
    image.SetNumFrames(frames);
    image.SetProgress(100);
    return true;
}
