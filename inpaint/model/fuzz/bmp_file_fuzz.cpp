// libFuzzer target: the library's BMP readers (header, uncompressed 8-bit, RLE8).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/files/AnImageReader.h"
#include "tests/support/FuzzFile.h"

// Writes the input to a file and runs both readers on it. unique_ptr frees each result and nothing
// else is checked, so only crashes and sanitizer reports count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzfile::write(data, size, "input.bmp");
    AnImageReader reader;
    std::unique_ptr<AnImage> image(reader.readImage(path.c_str()));
    std::unique_ptr<AnImage> rle(reader.readBitmapPaletteRLE8(path.c_str()));
    return 0;
}
