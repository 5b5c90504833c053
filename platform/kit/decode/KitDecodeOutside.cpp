#include "platform/kit/decode/KitDecodeOutside.h"

// Placeholder until the helper program lands: decodes in this process.
bool kitDecodeOutside(KitImage& image, const std::string& path, uint32_t imageType) {
    image.GetRawScan().fileName = path;
    return image.Load(path.c_str(), imageType);
}

namespace {
KitDecodeLimits currentLimits;
}

KitDecodeLimits kitDecodeLimits() {
    return currentLimits;
}

void kitSetDecodeLimits(const KitDecodeLimits& limits) {
    currentLimits = limits;
}

void kitSetDecodeHelper(const std::string&) {}
