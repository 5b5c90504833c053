// Metafile codec (WMF and EMF): read only. Only a file that starts like a metafile reaches a
// player; writing fails with a text.
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/wmf/KitWmfPrivate.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

namespace wmf {

bool looksLikeWmf(const uint8_t* data, size_t size) {
    if (size >= 22 && kitcodec::le32(data) == kPlaceableKey)
        return true;
    if (size < 18)
        return false;
    const uint16_t type = kitcodec::le16(data), headerWords = kitcodec::le16(data + 2);
    return (type == 1 || type == 2) && headerWords == 9;
}

bool wmfHeaderFits(const uint8_t* data, size_t size) {
    const size_t start = kitcodec::le32(data) == kPlaceableKey ? 22 : 0;
    if (size < start + 18)
        return false;
    const uint8_t* header = data + start;
    const uint16_t type = kitcodec::le16(header), headerWords = kitcodec::le16(header + 2);
    // libwmf sizes its record buffer by the largest record the header names: no record can be
    // larger than the file.
    const uint64_t largestRecordBytes = uint64_t(kitcodec::le32(header + 12)) * 2;
    return (type == 1 || type == 2) && headerWords == 9 && largestRecordBytes <= size;
}

bool looksLikeEmf(const uint8_t* data, size_t size) {
    return size >= 88 && kitcodec::le32(data) == 1 && kitcodec::le32(data + 40) == kEmfSignature;
}

}  // namespace wmf

bool kitDecodeWMF(KitImage& image, KitFile& file) {
    uint8_t head[88] = {};
    const int64_t start = file.Tell();
    const size_t got = file.Read(head, 1, sizeof head);
    const bool emf = wmf::looksLikeEmf(head, got);
    if (!emf && !wmf::looksLikeWmf(head, got)) {
        return kitcodec::fail(image, "WMF", "not a WMF or EMF file");
    }
    std::vector<uint8_t> bytes;
    if (!file.Seek(start, SEEK_SET) || !kitcodec::readRest(file, bytes)) {
        return kitcodec::fail(image, "WMF", "cannot read the file");
    }
    if (!emf && !wmf::wmfHeaderFits(bytes.data(), bytes.size())) {
        return kitcodec::fail(image, "WMF", "the metafile header is damaged");
    }
    const bool ok = emf ? wmf::playEmf(image, bytes.data(), bytes.size())
                        : wmf::playWmf(image, bytes.data(), bytes.size());
    if (ok) {
        image.SetNumFrames(1);
        image.SetType(KIT_FORMAT_WMF);
    }
    return ok;
}

bool kitEncodeWMF(KitImage& image, KitFile&) {
    return kitcodec::fail(image, "WMF", "WMF and EMF files cannot be written");
}
