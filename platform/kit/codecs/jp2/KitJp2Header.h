// Opening a JPEG-2000 file (JP2 or bare codestream) for decoding: what its own bytes say is
// checked against the kit's limits first, then the library reads the header. The stored-depth
// read runs the same checks and reads no further.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kit/KitFile.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/codecs/jp2/KitJp2Codestream.h"
#include "platform/kit/codecs/jp2/KitJp2Private.h"

namespace jp2 {

// What a JPEG-2000 file's own bytes say: its codestream's layout and the JP2 boxes the reader
// weighs.
struct FileLayout {
    OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
    CodestreamLayout codestream;
    // Columns of a JP2 palette the library applies after decoding (0: none).
    uint32_t paletteColumns = 0;
    // Bits of the palette's deepest column (0: not read).
    uint32_t paletteBits = 0;
    // JP2 boxes the library applies only when it decodes the whole picture: a palette, channel
    // definitions, a colour box naming sYCC.
    bool appliedAfterDecoding = false;
};

// Walks the JPEG-2000 file at `file`'s position (leaving the position there) and checks what it
// says against the kit's limits, reading nothing through the library: the components and the
// picture from SIZ against what the kit decodes, the tiles against the codestream's bytes, the
// codestream against its end, and the decoder's bookkeeping (every tile's coding parameters,
// the code-blocks and precincts of the largest tile and of the whole picture) against the
// limits of its structure. A header the walk cannot step through, where the decoder would read
// past it or read it otherwise, is refused for its damage. False with the reason in `image`'s
// last error. A JP2 file whose codestream does not come within its first `maxBoxes` boxes is
// taken as one without any.
bool checkJpeg2000(KitImage& image, KitFile& file, FileLayout& layout,
                   uint64_t maxBoxes = UINT64_MAX);

// A file whose header the library has read, ready to decode. Not movable: the library holds
// pointers to `message` and `target`.
struct OpenedFile {
    std::string message;  // the library's last error
    StreamTarget target;
    Codec codec;
    Stream stream;
    Image header;
    FileLayout layout;

    OpenedFile() = default;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
};

// Opens the JPEG-2000 file at `file`'s position for decoding: checkJpeg2000, then the
// decoder's memory against kitDecodeMemoryBudget(); the picture is announced, and the library
// reads the header, whose coding styles must be those the checks counted. False with the reason
// in `image`'s last error.
bool openJpeg2000(KitImage& image, KitFile& file, OpenedFile& opened);

// The header's size and components as the kit decodes them: 1 to 4 components of 1 to 16 bits.
bool headerFits(KitImage& image, const opj_image_t* header);

}  // namespace jp2
