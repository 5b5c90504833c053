// Glue between libtiff and the kit: a TIFF handle whose offsets count from the file position
// where the TIFF starts, with per-handle error and warning handlers that keep libtiff's first
// error text for our message and print nothing. libtiff always works on a block of memory: a
// TIFF opened for reading is first copied in and handed to libtiff as a mapped file (libtiff's
// unmapped path fails on some uncompressed tiled files); one opened for writing is built there
// (libtiff reads back what it wrote when it adds a page, which a write-only file cannot give)
// and stored into the KitFile by kitTiffStore once libtiff is closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>

#include "platform/kit/KitFile.h"
#include "platform/kit/KitImage.h"

struct KitTiffStream {
    KitFile* file = nullptr;
    int64_t base = 0;            // file position of the TIFF header
    std::string error;           // first error libtiff reported, empty when none
    std::vector<uint8_t> bytes;  // the whole TIFF
    size_t position = 0;         // libtiff's offset in `bytes`
    KitImage* progress = nullptr;  // shows the reading of the file, when set
    // Set when libjpeg found the data of a JPEG strip or tile damaged ("Corrupt JPEG data: ...",
    // "Premature end of JPEG file"): libtiff passes that on as a warning and decodes on, filling
    // in what it could not read, so the readers refuse the pixels of the read that raised it,
    // as the kit's JPEG reader refuses such a file. The warning's text becomes `error` unless
    // libtiff had spoken before.
    bool corruptData = false;
};

// Share of a TIFF's reading, in percent, that copying the file into memory takes: about as
// long as reading an uncompressed picture's pixels, the bulk of the work for a 16-bit scan.
constexpr int kTiffLoadShare = 50;
// Shows on `image` that `done` of `total` rows (or bands) of the pixels are read, after the
// file's copy.
void kitTiffRowsProgress(KitImage& image, uint64_t done, uint64_t total);

struct KitTiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using KitTiffPtr = std::unique_ptr<TIFF, KitTiffCloser>;

// Opens libtiff on `stream` (mode "r" or "w"); null when libtiff refuses, with stream.error set.
KitTiffPtr kitTiffOpen(KitTiffStream& stream, const char* mode);

// Writes the TIFF built in memory at the KitFile's position; false with stream.error set.
bool kitTiffStore(KitTiffStream& stream);

// "TIFF: <what>" followed by libtiff's own text when it gave one, unless that text carries a
// number above the largest signed 64-bit one (a negative count printed unsigned): such a text
// is not shown.
std::string kitTiffErrorText(const KitTiffStream& stream, const char* what);

// Largest TIFF file read into memory.
constexpr int64_t kTiffMaxFileBytes = int64_t{2} << 30;
// Largest block libtiff may allocate at once while reading untrusted files.
constexpr int64_t kTiffMaxSingleAlloc = int64_t{1} << 30;
