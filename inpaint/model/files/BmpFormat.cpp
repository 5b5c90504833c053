/*
 * Reads and writes the little-endian BMP file and info headers and the 8-bit palette, and turns
 * palette indices into pixels. BmpInput wraps a descriptor from openRegularFile and provides the
 * file size, seeks and exact reads. The readers call readHeader, bmpGeometryValid and
 * readBmpPalette before makePaletteImage allocates the image and paintPaletteEntry fills it.
 * encodeBmpHeader and encodeBmpPalette produce the bytes the writers place in front of the pixel
 * data.
 */
#include "inpaint/model/files/BmpFormat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <new>
#include <stdexcept>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/files/ImageFileLimits.h"
#include "inpaint/model/images/RGBImage.h"
#include "platform/files/RegularFile.h"

namespace {

// Values are stored little-endian, low byte first, as every BMP field is.
void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

// Both bytes promote to int, so the shifted result fits without widening.
std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before shifting, so a top byte of 128 or more cannot shift into the sign
// bit of an int.
std::uint32_t get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::array<unsigned char, kBmpHeadersBytes> encodeBmpHeader(const BmpHeader& h) {
    // The array is zero-initialised, so the reserved bytes 6 to 9 stay 0.
    std::array<unsigned char, kBmpHeadersBytes> b{};
    b[0] = 'B';
    b[1] = 'M';
    put32(&b[2], h.fileSize);
    put32(&b[10], h.dataOffset);
    put32(&b[14], h.headerSize);
    put32(&b[18], static_cast<std::uint32_t>(h.width));
    // Signed fields are stored as their two's-complement bits, so a negative height is written as
    // such and marks a top-down file.
    put32(&b[22], static_cast<std::uint32_t>(h.height));
    put16(&b[26], h.planes);
    put16(&b[28], h.bitsPerPixel);
    put32(&b[30], h.compression);
    put32(&b[34], h.dataSize);
    put32(&b[38], static_cast<std::uint32_t>(h.xPelsPerMeter));
    put32(&b[42], static_cast<std::uint32_t>(h.yPelsPerMeter));
    put32(&b[46], h.coloursUsed);
    put32(&b[50], h.importantColours);
    return b;
}

std::size_t bmpRowLength(int width, int bytesPerPixel) {
    const std::size_t bytes = static_cast<std::size_t>(width) * bytesPerPixel;
    // The length is rounded up to a multiple of 4 bytes: a width of 5 at 3 bytes per pixel gives
    // 15 bytes, stored as 16.
    return (bytes + 3) / 4 * 4;
}

BmpInput::BmpInput(const char* path) {
    if (path == nullptr) {
        return;
    }
    fd_ = openRegularFile(path, O_RDONLY);
    struct stat st {};
    // If fstat fails, the descriptor is closed and set to -1, so every later seek and read fails.
    if (fd_ >= 0 && ::fstat(fd_, &st) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
    size_ = st.st_size;
}

BmpInput::~BmpInput() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool BmpInput::readExact(void* bytes, std::size_t n) {
    auto* p = static_cast<unsigned char*>(bytes);
    // Short reads are continued and EINTR is retried; an error or end of file before n bytes have
    // arrived gives false.
    while (n > 0 && fd_ >= 0) {
        const ssize_t got = ::read(fd_, p, n);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return n == 0;
}

bool BmpInput::seek(off_t position) {
    // Succeeds only when the descriptor is open, the position is not negative, and lseek lands
    // exactly on that position.
    return fd_ >= 0 && position >= 0 && ::lseek(fd_, position, SEEK_SET) == position;
}

bool BmpInput::readHeader(BmpHeader& h) {
    unsigned char b[kBmpHeadersBytes];
    // The header is always read from offset 0, so this can be called after other reads; the first
    // two bytes must be "BM".
    if (!seek(0) || !readExact(b, sizeof b) || b[0] != 'B' || b[1] != 'M') {
        return false;
    }
    h.fileSize = get32(&b[2]);
    h.dataOffset = get32(&b[10]);
    h.headerSize = get32(&b[14]);
    h.width = static_cast<std::int32_t>(get32(&b[18]));
    h.height = static_cast<std::int32_t>(get32(&b[22]));
    h.planes = get16(&b[26]);
    h.bitsPerPixel = get16(&b[28]);
    h.compression = get32(&b[30]);
    h.dataSize = get32(&b[34]);
    h.xPelsPerMeter = static_cast<std::int32_t>(get32(&b[38]));
    h.yPelsPerMeter = static_cast<std::int32_t>(get32(&b[42]));
    h.coloursUsed = get32(&b[46]);
    h.importantColours = get32(&b[50]);
    return true;
}

bool bmpGeometryValid(const BmpHeader& h) {
    // A header size of at least 40 covers the info fields that were read. INT_MIN is refused
    // because negating it for a top-down row count overflows int.
    return h.headerSize >= 40 && h.width >= 1 && h.height != 0 && h.height != INT_MIN;
}

bool readBmpPalette(BmpInput& in, const BmpHeader& h, BmpPalette& palette) {
    // The palette starts after the 14-byte file header and the info header, whose size comes from
    // the file. More than 256 entries could not be indexed by a byte.
    if (h.coloursUsed > 256 || !in.seek(static_cast<off_t>(14) + h.headerSize)) {
        return false;
    }
    // A colours-used value of 0 means a full 256-entry palette.
    palette.count = h.coloursUsed == 0 ? 256 : static_cast<int>(h.coloursUsed);
    unsigned char entries[4 * 256];
    if (!in.readExact(entries, 4 * static_cast<std::size_t>(palette.count))) {
        return false;
    }
    for (int i = 0; i < palette.count; ++i) {
        palette.blue[i] = entries[4 * i];
        palette.green[i] = entries[4 * i + 1];
        palette.red[i] = entries[4 * i + 2];
        // Any entry whose three components differ clears grey, so a single coloured entry turns
        // the whole image into an RGBImage.
        if (palette.blue[i] != palette.green[i] || palette.red[i] != palette.blue[i]) {
            palette.grey = false;
        }
    }
    return true;
}

AnImage* makePaletteImage(const BmpHeader& h, const BmpPalette& palette) {
    const int w = h.width;
    // A negative height gives a positive row count; INT_MIN was already refused by
    // bmpGeometryValid.
    const int rows = h.height < 0 ? -h.height : h.height;
    // The size is checked before anything is allocated; a zero result refuses it.
    if (checkedImageBytes(w, rows, palette.grey ? 1 : 3) == 0) {
        return nullptr;
    }
    try {
        if (palette.grey) {
            return new ByteImage(w, rows);
        }
        return new RGBImage(w, rows);
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}

void paintPaletteEntry(AnImage* image, const BmpPalette& palette, bool grey, int x, int y,
                       unsigned char index) {
    if (grey) {
        // In a grey palette all three components are equal, so blue stands for the grey value.
        image->setGrey(x, y, palette.blue[index]);
    } else {
        image->setRed(x, y, palette.red[index]);
        image->setGreen(x, y, palette.green[index]);
        image->setBlue(x, y, palette.blue[index]);
    }
}

std::vector<unsigned char> encodeBmpPalette(const BmpPalette& palette) {
    // The output is always 256 four-byte entries of blue, green, red and a zero reserved byte.
    std::vector<unsigned char> bytes(4 * 256, 0);
    for (int i = 0; i < 256; ++i) {
        const bool own = i < palette.count;
        const auto grey = static_cast<unsigned char>(i);
        // Entries beyond the palette's count are filled with the grey ramp i, i, i.
        bytes[4 * i] = own ? palette.blue[i] : grey;
        bytes[4 * i + 1] = own ? palette.green[i] : grey;
        bytes[4 * i + 2] = own ? palette.red[i] : grey;
    }
    return bytes;
}
