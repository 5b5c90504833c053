// libpng's error, warning and I/O callbacks over a KitFile.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/kit/codecs/png/KitPngPrivate.h"

void kitPngError(png_structp png, png_const_charp message) {
    auto* io = static_cast<KitPngIO*>(png_get_error_ptr(png));
    std::snprintf(io->message, sizeof io->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void kitPngWarning(png_structp, png_const_charp) {}

namespace {

// Follows the chunk stream through `length` bytes just read; refuses a chunk over the limit.
void watchChunks(png_structp png, KitPngIO& io, const png_byte* data, size_t length) {
    while (length > 0) {
        if (io.chunkLeft > 0) {
            const size_t step = size_t(std::min<uint64_t>(io.chunkLeft, length));
            io.chunkLeft -= step, data += step, length -= step;
            continue;
        }
        io.head[io.headHave++] = *data++;
        --length;
        if (io.headHave < sizeof io.head) {
            continue;
        }
        io.headHave = 0;
        const uint32_t size = png_get_uint_32(io.head);
        const png_byte* type = io.head + 4;
        const bool pixels = std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "fdAT", 4) == 0;
        // A long chunk that the file really holds costs no more than the file (libpng warns
        // and reads it); one that claims more than the rest of the file is refused.
        const int64_t fileSize = io.file->Size(), at = io.file->Tell();
        const bool held = fileSize >= 0 && at >= 0 && fileSize >= at &&
                          uint64_t(size) + 4 <= uint64_t(fileSize - at) + length;
        if (size > io.chunkLimit && !pixels && !held) {
            // No object with a destructor lives here: the jump below skips this frame.
            char name[5] = {};
            for (int i = 0; i < 4; ++i) {
                name[i] = std::isalpha(type[i]) ? char(type[i]) : '?';
            }
            std::snprintf(io.message, sizeof io.message,
                          "the %s chunk of %u bytes runs past the end of the file", name,
                          unsigned(size));
            png_longjmp(png, 1);
        }
        io.chunkLeft = uint64_t(size) + 4;  // the data and the CRC
    }
}

}  // namespace

void kitPngRead(png_structp png, png_bytep data, size_t length) {
    auto* io = static_cast<KitPngIO*>(png_get_io_ptr(png));
    if (!io->file->ReadExact(data, length)) {
        png_error(png, "the file ends too early");
    }
    if (io->chunkLimit != 0) {
        watchChunks(png, *io, data, length);
    }
}

void kitPngWrite(png_structp png, png_bytep data, size_t length) {
    auto* io = static_cast<KitPngIO*>(png_get_io_ptr(png));
    if (!io->file->WriteExact(data, length)) {
        png_error(png, "cannot write the file");
    }
}

void kitPngFlush(png_structp png) {
    auto* io = static_cast<KitPngIO*>(png_get_io_ptr(png));
    io->file->Flush();
}

std::string kitPngErrorText(const KitPngIO& io) {
    return std::string("PNG: ") + (io.message[0] ? io.message : "unknown error");
}
