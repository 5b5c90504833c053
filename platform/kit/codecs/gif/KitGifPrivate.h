// Glue between giflib and the kit: stream callbacks over a KitFile, giflib's error codes as
// our text, and the shared writer behind both multi-frame entry points.
#pragma once

#include <cstdint>
#include <string>

#include <gif_lib.h>

#include "platform/kit/KitFile.h"
#include "platform/kit/KitImage.h"

// Read and write callbacks; the GifFileType's UserData is the KitFile.
int kitGifRead(GifFileType* gif, GifByteType* buffer, int length);
int kitGifWrite(GifFileType* gif, const GifByteType* buffer, int length);

// "GIF: <what> (<giflib's text for the code>)".
std::string kitGifErrorText(const char* what, int code);

// Closes a decoder (DGifCloseFile) or an encoder (EGifCloseFile, which writes the trailer).
struct KitGifReaderCloser {
    void operator()(GifFileType* gif) const;
};
struct KitGifWriterCloser {
    void operator()(GifFileType* gif) const;
};

// How a set of frames is written: the file's comment and loop count, whether each frame gets
// its own colour table, and one disposal method for all frames (-1: each frame's own).
struct KitGifSettings {
    std::string comment;
    int32_t loops = 0;
    bool localColorMaps = false;
    int32_t disposal = -1;
    uint32_t option = 0;  // codec option: 0 LZW, 1 uncompressed codes, 2 runs only
};

// Writes `frames` (each 1, 4 or 8 bits with a palette, or a single 24-bit image) as one GIF;
// errors go to `status`.
bool kitGifWriteFrames(KitImage& status, KitFile& file, KitImage* const* frames, int32_t count,
                       const KitGifSettings& settings);

// Writes the pixels of a 24-bit image as still parts with their own colour tables, after the
// screen descriptor; errors go to `status`.
bool kitGifWriteTrueColour(GifFileType* gif, KitImage& status, const KitImage& image);

// Writes the frame's pixels as ready LZW codes after its image descriptor: option 1 one code per
// pixel at a fixed width, option 2 runs of one index only. `minCodeSize` is the code size the
// descriptor announced.
bool kitGifPutRawCodes(GifFileType* gif, KitImage& status, const KitImage& frame, int minCodeSize,
                       uint32_t option);
