// The GIF reader's walk over the records of a file, shared by the record reader and the frame
// decoders.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/codecs/gif/KitGifPrivate.h"

enum class KitGifMode {
    Scan,       // count the images and note their layout; decode nothing
    Frame,      // decode the wanted image alone
    Animation,  // draw the images up to the wanted one as a viewer shows them in turn
    Picture     // draw every image onto one 24-bit canvas (a true-colour picture)
};

// Layout of one image, noted by the scan.
struct KitGifImageInfo {
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t disposal = 0;    // of its control block; 0 without one
    int32_t trans = -1;      // transparent index; -1 without one
    uint64_t tableHash = 0;  // of the colour table it uses; 0 without one
    int shortage = 0;        // giflib's error code when its data end before its last pixel
};

// The part of the canvas an image with disposal method 3 covers, kept to be put back after it:
// whole bytes of each canvas row it touches (rows bottom-up), and its alpha when the canvas has
// an alpha plane.
struct KitGifSavedRect {
    uint32_t firstRow = 0, rows = 0;    // canvas rows
    uint32_t firstByte = 0, bytes = 0;  // of each row's pixels
    uint32_t left = 0, width = 0;       // of each row's alpha
    std::vector<uint8_t> pixels, alpha;
};

struct KitGifWalk {
    KitGifWalk(KitImage& target, KitGifMode walkMode, int32_t frame)
        : image(target), mode(walkMode), wanted(frame) {}
    GifFileType* gif = nullptr;
    KitImage& image;
    KitGifMode mode;
    int32_t wanted;     // the frame asked for
    int32_t total = 0;  // images in the file, when known
    int32_t count = 0;  // images seen so far
    uint32_t screenWidth = 0, screenHeight = 0;
    bool hasControl = false;
    GraphicsControlBlock control{};  // of the next image
    bool haveComment = false;
    // Every image so far has its own colour table, no delay, no transparency and stays in place:
    // the layout of a true-colour picture split into parts of up to 256 colours.
    bool allStill = true;
    std::vector<KitGifImageInfo> images;   // Scan: every image's layout
    bool indexed = false;                  // Animation: the images drawn share one colour table
    std::optional<KitGifSavedRect> saved;  // Animation: what to restore after an image
    std::string error;
};

// Decodes the current image as the selected frame: its palette, on a screen-sized canvas.
bool kitGifDecodeFrame(KitGifWalk& w);
// Draws the current image onto the 24-bit screen-sized canvas (created with the first image).
bool kitGifCompositeImage(KitGifWalk& w);
// Draws the current image over what the images before it left, then (before the wanted frame)
// disposes of it as its control block says.
bool kitGifAnimateImage(KitGifWalk& w);
