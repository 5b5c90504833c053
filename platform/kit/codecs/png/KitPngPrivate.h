// Glue between libpng and the kit: libpng's errors jump back to the setjmp of the guarded step
// that called it, with the text kept for our error message; warnings are dropped. Reads and
// writes go through a KitFile. No function between a setjmp and libpng holds an object with a
// destructor, so the jump skips nothing.
//
// Reading follows the chunk stream that passes through the read callback: a chunk whose length
// is over `chunkLimit` (pixel data excepted) and more than the rest of the file holds is refused
// as soon as its 8-byte head has been read, before libpng allocates anything for it. libpng's
// own chunk limit only warns and then allocates the whole length anyway.
#pragma once

#include <cstdint>
#include <string>

#include <png.h>

#include "platform/kit/KitFile.h"

struct KitPngIO {
    KitFile* file;
    char message[200];
    // Reading only: longest chunk other than pixel data taken without asking whether the file
    // holds it (0: no limit), and where the read callback stands in the chunk stream (the
    // signature is read before libpng starts).
    uint32_t chunkLimit;
    uint64_t chunkLeft;  // data and CRC bytes of the current chunk still to come
    uint32_t headHave;   // bytes of the next chunk head seen so far
    png_byte head[8];
};

// Error and warning handlers for png_create_*_struct (error pointer: the KitPngIO).
void kitPngError(png_structp png, png_const_charp message);
void kitPngWarning(png_structp png, png_const_charp message);

// Read and write callbacks over the KitFile of a KitPngIO (io pointer).
void kitPngRead(png_structp png, png_bytep data, size_t length);
void kitPngWrite(png_structp png, png_bytep data, size_t length);
void kitPngFlush(png_structp png);

// "PNG: " followed by libpng's text of the error.
std::string kitPngErrorText(const KitPngIO& io);
