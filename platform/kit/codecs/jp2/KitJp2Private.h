// Glue between libopenjp2 and the kit: streams over a KitFile, the library's messages as our
// error text, and owners that free its objects on every path.
#pragma once

#include <memory>
#include <string>

#include <openjpeg.h>

#include "platform/kit/KitFile.h"
#include "platform/kit/KitImage.h"

namespace jp2 {

struct CodecCloser {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamCloser {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageCloser {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using Codec = std::unique_ptr<opj_codec_t, CodecCloser>;
using Stream = std::unique_ptr<opj_stream_t, StreamCloser>;
using Image = std::unique_ptr<opj_image_t, ImageCloser>;

// Where a stream reads or writes: the file and the offset its position 0 stands for.
struct StreamTarget {
    KitFile* file = nullptr;
    int64_t start = 0;
};

// A reading stream over `target` (the rest of the file from `target.start`) or a writing one.
Stream openStream(StreamTarget& target, bool input);
// Sends the library's error messages to `sink` (the last one wins); warnings are dropped.
void collectErrors(opj_codec_t* codec, std::string& sink);
// The progress of a whole-picture decode, taken from the library's note on each tile it has
// decoded ("Tile 3/9 has been decoded."): the share of the tiles done, shown on `image`.
struct TileNotes {
    KitImage* image = nullptr;
    uint64_t done = 0;
};
// Sends the library's notes to `notes` for as long as the codec lives.
void followTileNotes(opj_codec_t* codec, TileNotes& notes);
// "JPEG-2000: <what>" with the library's message when it gave one.
bool fail(KitImage& image, const std::string& what, const std::string& library);

}  // namespace jp2
