// Runs smoothing_reference.py on a plane and reads its result back (column-major float64).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "inpaint/model/images/RImage.h"
#include "tests/support/RunProgram.h"

// The reference result for `args` (mode first, then the extra arguments after W H), or null
// when SUITE_PYTHON is not set or the script fails.
inline std::unique_ptr<RImage> scipyReference(const RImage& in, const std::string& mode,
                                              const std::string& extra = "") {
    namespace fs = std::filesystem;
    // SUITE_PYTHON names the interpreter; when it is unset or empty the function returns null,
    // which the tests turn into a skip.
    const char* python = std::getenv("SUITE_PYTHON");
    if (python == nullptr || *python == '\0') {
        return nullptr;
    }
    // The process id together with a per-call counter gives each call its own directory, so
    // repeated calls and concurrent test processes never share files.
    static int serial = 0;
    const fs::path dir = fs::temp_directory_path() / ("smoothing_" + std::to_string(::getpid()) +
                                                      "_" + std::to_string(++serial));
    fs::create_directories(dir);
    {
        // The inner scope closes the stream, flushing in.raw before the script reads it.
        std::ofstream f(dir / "in.raw", std::ios::binary);
        // Writes width × height raw doubles straight from the plane's data array, in its in-memory
        // order.
        f.write(reinterpret_cast<const char*>(in.data),
                std::streamsize(sizeof(double)) * in.width * in.height);
    }
    // Arguments passed to the script are the interpreter, the script path under
    // SUITE_TEST_SOURCE_DIR, the mode, the working directory, then the width and height.
    std::vector<std::string> command = {python,
                                        SUITE_TEST_SOURCE_DIR "/smoothing_reference.py",
                                        mode,
                                        dir.string(),
                                        std::to_string(in.width),
                                        std::to_string(in.height)};
    // The words that runprogram::command produces from extra go after W and H.
    const std::vector<std::string> numbers = runprogram::command(extra);
    command.insert(command.end(), numbers.begin(), numbers.end());
    std::unique_ptr<RImage> out;
    // A result is read only when the script exits with status 0; any other status leaves out null.
    if (runprogram::run(command) == 0) {
        out = std::make_unique<RImage>(in.width, in.height);
        std::ifstream f(dir / "out.raw", std::ios::binary);
        f.read(reinterpret_cast<char*>(out->data),
               std::streamsize(sizeof(double)) * in.width * in.height);
        // A short or failed read drops the partly filled plane and returns null.
        if (!f) {
            out.reset();
        }
    }
    // The directory is removed whether or not the script succeeded.
    fs::remove_all(dir);
    return out;
}
