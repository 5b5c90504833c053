// kit-decode: the kit's decode helper program.
//
//   kit-decode FILE [FRAME]   decodes frame FRAME (from 0) of FILE under the helper's limits
//                             and prints "ok WIDTH HEIGHT BITS FRAMES" (exit 0) or
//                             "refused: REASON" (exit 1); for scripts and tests. The
//                             reader is chosen as the programs that open files choose it
//                             (kitDecodeNamedFile): the one FILE's extension names, so that
//                             a decoder's refusal shows its reason, then the formats probed
//                             when the content is not of that kind.
//   kit-decode --serve        one decode for a calling program (KitDecodeServe.h).
//   kit-decode --try-namespaces  whether the kernel makes the helper namespaces of its own
//                             (KitDecodeRoot.h): exit status 0 when it does.
//
// Run on a file, it is its own caller: it starts itself as the helper through the same code
// that every program of the kit uses, so the limits and their words are the same.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeNamed.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/decode/KitDecodeRoot.h"
#include "platform/kit/decode/KitDecodeServe.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: kit-decode FILE [FRAME]\n");
    return 2;
}

// The format FILE's extension names, KIT_FORMAT_UNKNOWN for none.
uint32_t formatOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const bool named = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return named ? kitFormatFromExtension(path.substr(dot + 1)) : KIT_FORMAT_UNKNOWN;
}

std::string thisProgram() {
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    path.resize(length > 0 ? std::size_t(length) : 0);
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--serve") == 0) {
        kitDecodeServe();
    }
    if (argc == 2 && std::strcmp(argv[1], kKitTryNamespacesArgument) == 0) {
        kitTryNamespaces();
    }
    if (argc < 2 || argc > 3) {
        return usage();
    }
    int32_t frame = 0;
    if (argc == 3) {
        char* end = nullptr;
        const long value = std::strtol(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || value < 0 || value > INT32_MAX) {
            return usage();
        }
        frame = int32_t(value);
    }
    kitSetDecodeHelper(thisProgram());
    KitImage image;
    image.SetFrame(frame);
    if (kitDecodeNamedFile(image, argv[1], formatOf(argv[1]), kitDecodeOutside) ==
        KIT_FORMAT_UNKNOWN) {
        std::printf("refused: %s\n", image.GetLastError());
        return 1;
    }
    std::printf("ok %u %u %u %d\n", image.GetWidth(), image.GetHeight(), image.GetBpp(),
                image.GetNumFrames());
    return 0;
}
