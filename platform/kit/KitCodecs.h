// The codecs behind KitImage's Decode and Encode dispatch, one decode and one encode function
// per format. Each decodes the frame selected in `image` into `image` (or encodes `image`) and
// returns false with the last-error text set on failure.
#pragma once

#include <cstdint>

#include "platform/kit/KitFile.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitStoredDepth.h"

bool kitDecodeBMP(KitImage& image, KitFile& file);
bool kitEncodeBMP(KitImage& image, KitFile& file);

bool kitDecodeJPG(KitImage& image, KitFile& file);
bool kitEncodeJPG(KitImage& image, KitFile& file);

bool kitDecodePNG(KitImage& image, KitFile& file);
bool kitEncodePNG(KitImage& image, KitFile& file);

bool kitDecodeTIF(KitImage& image, KitFile& file);
bool kitEncodeTIF(KitImage& image, KitFile& file);
// Writes `pages` as the pages of one TIFF file; errors go to `image`.
bool kitEncodeTIFPages(KitImage& image, KitFile& file, KitImage* const* pages, int32_t count);

bool kitDecodeGIF(KitImage& image, KitFile& file);
bool kitEncodeGIF(KitImage& image, KitFile& file);
// Writes `frames` as one animated GIF (comment, loop count from the first frame; delay and
// disposal method per frame); `localColorMaps` gives every frame its own colour table.
bool kitEncodeGIFFrames(KitImage& image, KitFile& file, KitImage* const* frames, int32_t count,
                        bool localColorMaps);

bool kitDecodePNM(KitImage& image, KitFile& file);
bool kitEncodePNM(KitImage& image, KitFile& file);

bool kitDecodeTGA(KitImage& image, KitFile& file);
bool kitEncodeTGA(KitImage& image, KitFile& file);

bool kitDecodePCX(KitImage& image, KitFile& file);
bool kitEncodePCX(KitImage& image, KitFile& file);

bool kitDecodeWBMP(KitImage& image, KitFile& file);
bool kitEncodeWBMP(KitImage& image, KitFile& file);

bool kitDecodeRAS(KitImage& image, KitFile& file);
bool kitEncodeRAS(KitImage& image, KitFile& file);

bool kitDecodeICO(KitImage& image, KitFile& file);
bool kitEncodeICO(KitImage& image, KitFile& file);

bool kitDecodePGX(KitImage& image, KitFile& file);
bool kitEncodePGX(KitImage& image, KitFile& file);

// JPEG-2000: either id reads the JP2 file format and the bare codestream alike; format 11
// writes JP2 files, format 12 codestreams.
bool kitDecodeJP2(KitImage& image, KitFile& file);
bool kitEncodeJP2(KitImage& image, KitFile& file);
bool kitEncodeJPC(KitImage& image, KitFile& file);

bool kitDecodeWMF(KitImage& image, KitFile& file);

// Header readers: the depth of the first picture, from the header at the file's position
// alone (no pixels are decoded), with the checks the decoder makes of that header; false when
// the decoder would refuse it. The netpbm reader takes PAM (P7) headers too, with the same rules
// for their numbers and raster; the PNG reader has libpng check the header as the decoder does.
bool kitStoredDepthPNM(KitFile& file, KitStoredDepth& depth);
bool kitStoredDepthPGX(KitFile& file, KitStoredDepth& depth);
bool kitStoredDepthTGA(KitFile& file, KitStoredDepth& depth);
bool kitStoredDepthPNG(KitFile& file, KitStoredDepth& depth);
bool kitStoredDepthJP2(KitFile& file, KitStoredDepth& depth);
bool kitEncodeWMF(KitImage& image, KitFile& file);

// The raw-scan decoder (format 16) lives with the raw-scan code, which registers it at start-up.
// It receives a fresh image that carries the caller's information record (so it sees the
// raw-scan record's file name) and, on success, leaves the decoded bitmap and record in it;
// on failure it leaves the frame count and the error text, which the dispatch hands back.
// Until one is registered, format 16 fails like any format that is not built. A raw-scan class
// derived from KitImage registers a function that copies the record into an instance
// (CopyInfo), decodes it and moves the result back (Transfer).
using KitFormatDecoder = bool (*)(KitImage& image, KitFile& file);
void kitRegisterNbxDecoder(KitFormatDecoder decoder);
KitFormatDecoder kitNbxDecoder();
