// libwmf reads a packed bitmap (info header or core header, masks, colour table, rows) without
// checking its header: it reads for ever from a header whose size is 0, and its fill with a
// pattern brush divides by the bitmap's width and height. So each bitmap is first held to the
// BMP reader's own header rules, to a plane count of 1, and to a record that holds its header,
// masks, colour table and, uncompressed, its rows.
#include "platform/kit/codecs/wmf/KitWmfBitmapCheck.h"

#include "platform/kit/codecs/bmp/BmpFormat.h"

namespace wmf {

std::string bitmapFault(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length < 4)
        return "the bitmap is truncated: its record holds " + std::to_string(length) + " bytes";
    bmp::DibHeader header;
    header.headerSize = bmp::readLe32(bytes);
    if (!bmp::knownHeaderSize(header.headerSize))
        return "unsupported header size " + std::to_string(header.headerSize);
    if (header.headerSize > length) {
        return "the bitmap is truncated: its record holds " + std::to_string(length) +
               " bytes of its " + std::to_string(header.headerSize) + "-byte header";
    }
    bmp::decodeHeaderFields(bytes, header);
    if (header.planes != 1)
        return "unsupported plane count " + std::to_string(header.planes);
    const std::string fault = bmp::headerFault(header);
    if (!fault.empty())
        return fault;
    const bool masks =
        header.compression == bmp::kBitFields && header.headerSize == bmp::kInfoHeaderSize;
    const bool runLength = header.compression == bmp::kRle8 || header.compression == bmp::kRle4;
    const uint64_t needed = header.headerSize + (masks ? 12 : 0) + bmp::colorTableBytes(header) +
                            (runLength ? 0 : bmp::pixelBlockBytes(header));
    if (needed > length) {
        return "the bitmap is truncated: its record holds " + std::to_string(length) + " of its " +
               std::to_string(needed) + " bytes";
    }
    return "";
}

}  // namespace wmf
