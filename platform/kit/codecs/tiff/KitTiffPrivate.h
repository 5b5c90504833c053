// Glue between libtiff and the kit: a TIFF handle over a KitFile whose offsets count from the
// file position where the TIFF starts, with per-handle error and warning handlers that keep
// libtiff's first error text for our message and print nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <tiffio.h>

#include "KitFile.h"

struct KitTiffStream {
    KitFile* file = nullptr;
    int64_t base = 0;     // file position of the TIFF header
    std::string error;    // first error libtiff reported, empty when none
};

struct KitTiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using KitTiffPtr = std::unique_ptr<TIFF, KitTiffCloser>;

// Opens libtiff on `stream` (mode "r" or "w"); null when libtiff refuses, with stream.error set.
KitTiffPtr kitTiffOpen(KitTiffStream& stream, const char* mode);

// "TIFF: <what>" followed by libtiff's own text when it gave one.
std::string kitTiffErrorText(const KitTiffStream& stream, const char* what);

// Largest block libtiff may allocate at once while reading untrusted files.
constexpr int64_t kTiffMaxSingleAlloc = int64_t{1} << 30;
