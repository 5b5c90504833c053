// libFuzzer target: the library's JPEG reader (header, colour and grey decodes). Its warnings
// go to standard error like every report of the sanitizers.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/files/AnImageReader.h"
#include "tests/support/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzfile::write(data, size, "input.jpg");
    AnImageReader reader;
    std::unique_ptr<AnImage> image(reader.readImage(path.c_str()));
    std::unique_ptr<AnImage> grey(reader.readByteImage(path.c_str()));
    return 0;
}
