// The compression libraries' decode calls, counted and passed on: the test programs define
// them, and the libraries that call them (libtiff, the kit's codecs) reach these first.
#include "platform/kit/tests/support/KitCodecWork.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <zlib.h>

namespace {

std::atomic<uint64_t> inflated{0};
std::atomic<uint64_t> jpegRows{0};

template <typename Call>
Call next(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

// libjpeg's call `name` that decodes rows into `Samples` (rows or planes), counting the rows.
template <typename Samples>
JDIMENSION countedRows(const char* name, j_decompress_ptr info, Samples samples, JDIMENSION count) {
    static const auto real = next<JDIMENSION (*)(j_decompress_ptr, Samples, JDIMENSION)>(name);
    const JDIMENSION read = real(info, samples, count);
    jpegRows += read;
    return read;
}

}  // namespace

namespace kittest {

CodecWork codecWork() {
    return CodecWork{inflated.load(), jpegRows.load()};
}

void resetCodecWork() {
    inflated = 0;
    jpegRows = 0;
}

}  // namespace kittest

extern "C" {

int inflate(z_streamp stream, int flush) {
    static const auto real = next<int (*)(z_streamp, int)>("inflate");
    const uLong before = stream->total_out;
    const int result = real(stream, flush);
    inflated += stream->total_out - before;
    return result;
}

// libdeflate's whole-buffer decode, which libtiff uses for a strip read whole; declared as
// libdeflate.h declares it, a header the project's packages need not bring.
int libdeflate_zlib_decompress(void* decompressor, const void* in, size_t inBytes, void* out,
                               size_t outBytes, size_t* written) {
    static const auto real =
        next<int (*)(void*, const void*, size_t, void*, size_t, size_t*)>("libdeflate_zlib_decompress");
    const int result = real(decompressor, in, inBytes, out, outBytes, written);
    if (result == 0) {  // LIBDEFLATE_SUCCESS
        inflated += written != nullptr ? *written : outBytes;
    }
    return result;
}

JDIMENSION jpeg_read_scanlines(j_decompress_ptr info, JSAMPARRAY rows, JDIMENSION count) {
    return countedRows("jpeg_read_scanlines", info, rows, count);
}

JDIMENSION jpeg_read_raw_data(j_decompress_ptr info, JSAMPIMAGE planes, JDIMENSION count) {
    return countedRows("jpeg_read_raw_data", info, planes, count);
}

}  // extern "C"
