/*
 * Runs one decode in a forked child whose processor time and address space are capped by
 * setrlimit, and turns the outcome into the exit code the child returns.
 */
#include "platform/kit/tests/support/KitLimitedDecode.h"

#include <sys/resource.h>

#include <fstream>
#include <string>

#include "platform/kit/KitImage.h"
#include "tests/support/ForkedChild.h"

namespace kittest {

namespace {

// The process's address space in bytes (VmSize), 0 when unknown.
uint64_t addressSpaceBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            uint64_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
    }
    return 0;
}

}  // namespace

int decodeInLimitedChild(const HostileFile& f, int cpuSeconds, uint64_t extraBytes,
                         int waitSeconds) {
    return runInForkedChild(
        [&] {
            const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds) + 1};
            // The cap is measured from the child's own size, read after the fork, so `extraBytes`
            // is the room left for the decode itself; when VmSize cannot be read the cap is
            // `extraBytes` alone.
            const uint64_t space = addressSpaceBytes() + extraBytes;
            const rlimit memory{space, space};
            if (setrlimit(RLIMIT_CPU, &cpu) != 0 || setrlimit(RLIMIT_AS, &memory) != 0)
                return 2;
            KitImage image;
            const bool decoded = image.Decode(f.bytes.data(), f.bytes.size(), f.format);
            const std::string text = decoded ? image.GetNotice() : image.GetLastError();
            return decoded == !f.refused && text.find(f.text) != std::string::npos ? 0 : 1;
        },
        waitSeconds);
}

}  // namespace kittest
