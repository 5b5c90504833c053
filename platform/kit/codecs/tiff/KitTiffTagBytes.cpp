// The bytes a directory's tag values take, read from the directory's entries before libtiff reads
// the directory: libtiff copies every value, and many tags may name one stretch of the file.
#include "platform/kit/codecs/tiff/KitTiffTagBytes.h"

namespace {

// Tags may share a value now and then (a few bytes); past the file's size and this much, they
// name the same bytes over and over.
constexpr uint64_t kSharedValueBytes = uint64_t{16} << 20;

struct Reader {
    const std::vector<uint8_t>& bytes;
    bool little = true;
    bool big = false;  // BigTIFF: 8-byte counts and offsets

    bool has(uint64_t at, uint64_t n) const { return at <= bytes.size() && n <= bytes.size() - at; }
    uint64_t get(uint64_t at, int n) const {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint64_t(bytes[size_t(at) + size_t(little ? i : n - 1 - i)]) << (8 * i);
        return v;
    }
    int offsetBytes() const { return big ? 8 : 4; }
    int countBytes() const { return big ? 8 : 2; }
    uint64_t entryBytes() const { return big ? 20 : 12; }
};

uint64_t typeBytes(uint64_t type) {
    switch (type) {
        case 1:
        case 2:
        case 6:
        case 7:
            return 1;
        case 3:
        case 8:
            return 2;
        case 4:
        case 9:
        case 11:
        case 13:
            return 4;
        case 5:
        case 10:
        case 12:
        case 16:
        case 17:
        case 18:
            return 8;
        default:
            return 0;  // libtiff skips a tag of an unknown type
    }
}

// The header's byte order and kind, and the first directory's offset; 0 when not a TIFF.
uint64_t readHeader(Reader& r) {
    if (!r.has(0, 8) || (r.bytes[0] != r.bytes[1]) || (r.bytes[0] != 'I' && r.bytes[0] != 'M'))
        return 0;
    r.little = r.bytes[0] == 'I';
    const uint64_t version = r.get(2, 2);
    r.big = version == 43;
    if (version != 42 && !r.big)
        return 0;
    if (!r.big)
        return r.get(4, 4);
    return r.has(8, 8) ? r.get(8, 8) : 0;
}

// The directory count of entries at `at`, or 0 when it does not fit the file.
uint64_t entryCount(const Reader& r, uint64_t at) {
    if (at == 0 || !r.has(at, uint64_t(r.countBytes())))
        return 0;
    const uint64_t count = r.get(at, r.countBytes());
    return count <= r.bytes.size() / r.entryBytes() ? count : 0;
}

uint64_t valueBytes(const Reader& r, uint64_t directory) {
    const uint64_t count = entryCount(r, directory);
    uint64_t total = 0;
    for (uint64_t e = 0; e < count; ++e) {
        const uint64_t at = directory + uint64_t(r.countBytes()) + e * r.entryBytes();
        if (!r.has(at, r.entryBytes()))
            break;
        const uint64_t size = typeBytes(r.get(at + 2, 2));
        const uint64_t values = r.get(at + 4, r.offsetBytes());
        if (size == 0 || values > r.bytes.size() / size)
            continue;  // beyond the file: libtiff cannot read it
        const uint64_t bytes = values * size;
        const uint64_t offset = r.get(at + 4 + uint64_t(r.offsetBytes()), r.offsetBytes());
        if (bytes > uint64_t(r.offsetBytes()) && r.has(offset, bytes))
            total += bytes;
    }
    return total;
}

}  // namespace

std::string kitTiffTagBytesRefusal(const std::vector<uint8_t>& bytes, uint32_t page) {
    Reader r{bytes};
    uint64_t directory = readHeader(r);
    for (uint32_t i = 0; i < page && directory != 0; ++i) {
        const uint64_t count = entryCount(r, directory);
        const uint64_t next = directory + uint64_t(r.countBytes()) + count * r.entryBytes();
        directory =
            count != 0 && r.has(next, uint64_t(r.offsetBytes())) ? r.get(next, r.offsetBytes()) : 0;
    }
    const uint64_t total = directory != 0 ? valueBytes(r, directory) : 0;
    if (total <= bytes.size() + kSharedValueBytes)
        return "";
    const auto mb = [](uint64_t n) { return std::to_string((n + (1 << 19)) >> 20) + " MB"; };
    return "the tags of page " + std::to_string(page + 1) + " name " + mb(total) +
           " of values, more than the file's " + mb(bytes.size()) + " could hold";
}
