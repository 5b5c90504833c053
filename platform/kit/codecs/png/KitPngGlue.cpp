// libpng's error, warning and I/O callbacks over a KitFile.
#include <cstdio>

#include "KitPngPrivate.h"

void kitPngError(png_structp png, png_const_charp message) {
    auto* io = static_cast<KitPngIO*>(png_get_error_ptr(png));
    std::snprintf(io->message, sizeof io->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void kitPngWarning(png_structp, png_const_charp) {}

void kitPngRead(png_structp png, png_bytep data, size_t length) {
    auto* io = static_cast<KitPngIO*>(png_get_io_ptr(png));
    if (!io->file->ReadExact(data, length)) {
        png_error(png, "the file ends too early");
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
