// libFuzzer target: the library's JPEG reader (header, colour and grey decodes).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "AnImage.h"
#include "AnImageReader.h"
#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = std::freopen("/dev/null", "w", stderr) != nullptr;  // warnings
    (void)quiet;
    const std::string path = fuzzfile::write(data, size, "input.jpg");
    AnImageReader reader;
    std::unique_ptr<AnImage> image(reader.readImage(path.c_str()));
    std::unique_ptr<AnImage> grey(reader.readByteImage(path.c_str()));
    return 0;
}
