// Glue between libjpeg and the kit: the error manager that turns libjpeg's fatal errors into
// our error text, and the source and destination managers over a KitFile.
//
// libjpeg reports a fatal error by calling error_exit, which here jumps back to the setjmp of
// the guarded step that called libjpeg. The structures below are plain C data, and no function
// between a setjmp and libjpeg holds an object with a destructor, so the jump skips nothing.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "platform/kit/KitFile.h"
#include "platform/kit/codecs/jpeg/KitJpegWork.h"

struct KitJpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    KitJpegWork work;  // the blocks the scans read so far pass over, against the picture's
    // While the markers before the first scan are read, warnings (bytes between markers, a
    // damaged APP block) are counted but do not fail the decode: they concern no pixel.
    bool inHeader;
};

// Installs the error manager on `cinfo` (before jpeg_create_*) and a progress monitor that
// counts the work of each scan as libjpeg comes to it, and stops the decode at the scan that
// passes the limit (KitJpegWork.h).
void kitJpegInitError(j_common_ptr cinfo, KitJpegError& error, jpeg_progress_mgr& progress);

constexpr size_t kJpegBufferBytes = 4096;
// The error text of a file whose data end before the end of the picture.
constexpr const char* kJpegTruncatedText = "the file ends before the end of the picture";

struct KitJpegSource {
    jpeg_source_mgr pub;
    KitFile* file;
    bool truncated;  // the file ended before the end-of-image marker
    JOCTET buffer[kJpegBufferBytes];
};

struct KitJpegDestination {
    jpeg_destination_mgr pub;
    KitFile* file;
    JOCTET buffer[kJpegBufferBytes];
};

void kitJpegUseSource(j_decompress_ptr cinfo, KitJpegSource& source, KitFile& file);
void kitJpegUseDestination(j_compress_ptr cinfo, KitJpegDestination& destination, KitFile& file);

// "JPEG: " followed by libjpeg's text of the error.
std::string kitJpegErrorText(const KitJpegError& error);
