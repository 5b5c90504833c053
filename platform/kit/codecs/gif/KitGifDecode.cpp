// GIF reader over giflib. A first pass over the records counts the images (their compressed data
// is skipped, never expanded); a second decodes the selected frame onto a canvas of the logical
// screen size filled with the transparent index, or with the background index when the frame
// has no transparency, keeping the frame's palette (1, 4 or 8 bits by its size), transparent
// index, delay and disposal method, and the file's loop count and first comment. A file of
// several still images that each carry their own colour table is a true-colour picture split
// into parts of up to 256 colours: it reads as one 24-bit frame.
#include <cstring>
#include <memory>
#include <vector>

#include "KitCodecs.h"
#include "KitGifWalk.h"

namespace {

using GifReader = std::unique_ptr<GifFileType, KitGifReaderCloser>;

bool skipFrame(KitGifWalk& w) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(w.gif, &codeSize, &block) == GIF_ERROR) {
        w.error = kitGifErrorText("cannot read a frame", w.gif->Error);
        return false;
    }
    while (block) {
        if (DGifGetCodeNext(w.gif, &block) == GIF_ERROR) {
            w.error = kitGifErrorText("cannot read a frame", w.gif->Error);
            return false;
        }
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
    const bool ok = w.composite           ? kitGifCompositeImage(w)
                    : w.count == w.wanted ? kitGifDecodeFrame(w)
                                          : skipFrame(w);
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
    w.image.SetComment("");
    w.image.SetLoops(0);
    return walkRecords(w);
}

}  // namespace

bool kitDecodeGIF(KitImage& image, KitFile& file) {
    if (!hasGifSignature(file)) {
        image.SetLastError("GIF: not a GIF file");
        return false;
    }
    const int64_t start = file.Tell();
    KitGifWalk scan(image, -1, false);  // counts the images and looks at their layout
    if (!runPass(file, start, scan)) {
        image.SetNumFrames(scan.count);
        image.SetLastError(scan.error);
        return false;
    }
    // Several still parts, each with its own colour table, make one true-colour picture.
    const bool trueColour = scan.count > 1 && scan.allStill;
    const int32_t frames = trueColour ? 1 : scan.count;
    image.SetNumFrames(frames);
    const int32_t wanted = image.GetFrame();
    if (wanted < 0 || wanted >= frames) {
        image.SetLastError("GIF: the file has no frame " + std::to_string(wanted + 1));
        return false;
    }
    KitGifWalk w(image, trueColour ? -1 : wanted, trueColour);
    w.total = scan.count;
    if (!runPass(file, start, w)) {
        image.SetLastError(w.error);
        return false;
    }
    image.SetNumFrames(frames);
    image.SetProgress(100);
    return true;
}
