// Glue between libpng and the kit: libpng's errors jump back to the setjmp of the guarded step
// that called it, with the text kept for our error message; warnings are dropped. Reads and
// writes go through a KitFile. No function between a setjmp and libpng holds an object with a
// destructor, so the jump skips nothing.
#pragma once

#include <string>

#include <png.h>

#include "KitFile.h"

struct KitPngIO {
    KitFile* file;
    char message[200];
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
