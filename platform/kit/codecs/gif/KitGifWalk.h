// The GIF reader's walk over the records of a file, shared by the record reader and the frame
// decoders.
#pragma once

#include <cstdint>
#include <string>

#include "KitGifPrivate.h"

struct KitGifWalk {
    KitGifWalk(KitImage& target, int32_t frame, bool compositeAll)
        : image(target), wanted(frame), composite(compositeAll) {}
    GifFileType* gif = nullptr;
    KitImage& image;
    int32_t wanted;     // image to decode; -1 counts only
    bool composite;     // draw every image onto one 24-bit canvas (a true-colour picture)
    int32_t total = 0;  // images in the file, when known
    int32_t count = 0;  // images seen so far
    bool hasControl = false;
    GraphicsControlBlock control{};  // of the next image
    bool haveComment = false;
    // Every image so far has its own colour table, no delay, no transparency and stays in place:
    // the layout of a true-colour picture split into parts of up to 256 colours.
    bool allStill = true;
    std::string error;
};

// Decodes the current image as the selected frame: its palette, on a screen-sized canvas.
bool kitGifDecodeFrame(KitGifWalk& w);
// Draws the current image onto the 24-bit screen-sized canvas (created with the first image).
bool kitGifCompositeImage(KitGifWalk& w);
