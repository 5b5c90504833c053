// libFuzzer target: a raw scan's ".nbx" descriptor and pass description.
#include <cstddef>
#include <cstdint>

#include "tests/support/FuzzFile.h"
#include "demo/rawscan/NbxDescriptor.h"
#include "demo/rawscan/RawScanError.h"

// Feeds the input file to the descriptor reader and to the pass-description reader with infrared
// off and on. RawScanError is the expected rejection and is swallowed; any other exception or a
// crash reaches the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzfile::write(data, size, "input.nbx");
    try {
        readNbxDescriptor(path);
    } catch (const RawScanError&) {
    }
    for (bool infrared : {false, true}) {
        try {
            readPassDescription(path, infrared);
        } catch (const RawScanError&) {
        }
    }
    return 0;
}
