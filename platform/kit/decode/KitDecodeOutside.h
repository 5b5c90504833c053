// Decoding a picture from outside in the kit's helper program, kit-decode: one picture a
// process, under hard memory and time limits, the pixels handed back through shared memory.
// A file whose decoding reaches a limit, or crashes the decoder, ends the helper alone: the
// calling program reports it as a refusal and goes on.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kit/KitImage.h"

// Decodes frame `image.GetFrame()` of the file at `path` as format `imageType` (0 probes the
// formats) into `image`, in the helper program. The image's codec options and frame go to
// the helper; its progress follows the helper's; an escape value above 0, set from another
// thread, stops the helper. On success the image holds the picture and its information
// record; the raw-scan record's file name is `path`. False with the last-error text set: the
// decoder's own refusal, or the limit that was reached ("decoding needs more than 2048 MB, the
// most one picture may take here", "decoding took longer than 12 s" of CPU time, whatever the
// helper did with its own limits, "the decoder failed (signal 11)", "the decoder failed (more
// than 16 threads)"; the wall clock's "decoding made no progress for 20 s of wall-clock time",
// "decoding ran past its wall-clock limit of 120 s"), or "Cancelled" when the escape value
// stopped it. No more than
// kitDecodesAtOnce() helpers run at once in this process: a decode beyond them waits for its
// turn, and an escape value above 0 ends the wait with "Cancelled".
bool kitDecodeOutside(KitImage& image, const std::string& path, uint32_t imageType);

// The limits one decode runs under. Memory: an address-space limit of the smaller of
// `memoryCapBytes` and, once the header names the picture, `memoryFactor` times the picture's
// bytes plus `memoryBaseBytes`, plus the file's bytes for a reader that holds the whole file
// (kitDecodeReaderHoldsFile). CPU time: `cpuBaseSeconds` plus `cpuNanosPerPixel` a pixel of
// the named picture plus `cpuNanosPerFileByte` a byte of the file. The wall clock is a
// backstop that judges no file: the caller kills a helper whose decoder's CPU time has not
// moved for `stallSeconds` (the time its progress reports take is not the decoder's), or that
// has run for the larger of `wallFloorSeconds` and `wallFactor` times
// its CPU time, however busy the machine.
//
// The defaults hold every legitimate picture measured with room to spare (the helper's own
// address space before a decode is 20 MB). Memory: the largest factor is JPEG-2000's (openjpeg
// keeps 4 bytes a sample of every component besides the picture): 5.3 for RGB, 7.0 for RGBA,
// against 3.2 at most for every other format (a 16-bit RGB TIFF is read whole into memory);
// a picture's bytes count at least one byte a pixel. CPU time, with the page faults of a fresh
// process: up to 160 ns a pixel (JPEG-2000 in colour, whose flat 8000 x 8000 picture takes
// 8 s), 140 ns for the others. Entropy decoding costs time by the coded byte: a lossless
// 5904 x 4000 JPEG-2000 file of 49 MB takes openjpeg 12.5 s (opj_decompress alike), 280 ns a
// byte; hostile files are small, so the byte term gives them next to nothing. The base is
// twice the drawing budget a metafile may use (about 2 s on a quiet machine): a metafile's cost
// is its drawing, not its pixels, and on a machine whose other cores are busy the same drawing
// was measured at up to 1.7 times its quiet CPU time.
struct KitDecodeLimits {
    uint64_t memoryCapBytes = 0;  // 0: the smaller of 4 GiB and half the physical memory
    double memoryFactor = 8.0;
    uint64_t memoryBaseBytes = uint64_t{256} << 20;
    double cpuBaseSeconds = 4.0;
    double cpuNanosPerPixel = 250.0;
    double wallFactor = 10.0;
    double cpuNanosPerFileByte = 400.0;
    double wallFloorSeconds = 60.0;
    double stallSeconds = 20.0;
};

// The limits in force for every later decode, and their replacement (tests and tools).
KitDecodeLimits kitDecodeLimits();
void kitSetDecodeLimits(const KitDecodeLimits& limits);
// The most helpers this process runs at once: one a core it may run on, and no more than the
// machine's memory holds when each takes the most one decode may (the memory cap).
int kitDecodesAtOnce();
// Whether a refusal's text is one of a limit of the helper (memory, CPU time, the wall clock)
// or of a decoder that crashed: the same file would meet the same end as another format.
bool kitDecodeEndedAtLimit(const std::string& error);
// The helper program that decodes: empty for the one built with the kit.
void kitSetDecodeHelper(const std::string& path);
