// Opening a JPEG-2000 file (JP2 or bare codestream) for decoding: what its own bytes say is
// checked against the kit's limits first, then the library reads the header. The decoder and
// the stored-depth read share it, so that both refuse the same files at the same cost.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kit/KitFile.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/codecs/jp2/KitJp2Codestream.h"
#include "platform/kit/codecs/jp2/KitJp2Private.h"

namespace jp2 {

// A file whose header the library has read, ready to decode. Not movable: the library holds
// pointers to `message` and `target`.
struct OpenedFile {
    std::string message;  // the library's last error
    StreamTarget target;
    Codec codec;
    Stream stream;
    Image header;
    CodestreamLayout layout;
    // Columns of a JP2 palette the library applies after decoding (0: none).
    uint32_t paletteColumns = 0;
    // JP2 boxes the library applies only when it decodes the whole picture: a palette, channel
    // definitions, a colour box naming sYCC.
    bool appliedAfterDecoding = false;

    OpenedFile() = default;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
};

enum class HeaderUse {
    Decode,  // the picture follows: its memory is weighed against the decode budget, and it is
             // announced before the library reads the header
    Depth,   // only the header is wanted
};

// Opens the JPEG-2000 file at `file`'s position. Before the library reads anything: the
// components and the picture from SIZ against what the kit decodes, the tiles against the
// codestream's bytes, the codestream against its end, and the decoder's bookkeeping (every
// tile's coding parameters, the code-blocks and precincts of the largest tile and of the whole
// picture) against the limits of its structure; when decoding, the decoder's memory against
// kitDecodeMemoryBudget(). False with the reason in `image`'s last error.
bool openJpeg2000(KitImage& image, KitFile& file, HeaderUse use, OpenedFile& opened);

// The header's size and components as the kit decodes them: 1 to 4 components of 1 to 16 bits.
bool headerFits(KitImage& image, const opj_image_t* header);

}  // namespace jp2
