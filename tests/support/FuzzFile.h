// The readers of the library and of the programs take file names: each fuzz input is written to a
// file of this process under the temporary folder, with the extension the reader wants.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzzfile {

inline std::string write(const uint8_t* data, size_t size, const std::string& name) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("fuzz-" + std::to_string(::getpid()) + "-" + name);
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path.string();
}

}  // namespace fuzzfile
