// What both scsicmd device modules remember of the last command, and how a device answer
// becomes the modules' common result code:
//   n >= 0  good status, n bytes not transferred (the residue)
//   -2      CHECK CONDITION with sense and no residue; -258 the same with a residue
//   -1      any other failure
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/scsi/ScsiTarget.h"

struct ScsiModuleResult {
    int result = -1;
    long transferred = -1;  // -1 while unset
    std::array<uint8_t, scsi::kMaxSense> sense{};
    int senseLength = -1;  // -1 while unset

    void clear() {
        result = -1;
        transferred = -1;
        senseLength = -1;
    }
    long bytesTransferred(long fallback) const { return transferred < 0 ? fallback : transferred; }
    // Copies up to `max` sense bytes; returns how many, or `fallback` when none are known.
    int copySense(uint8_t* buffer, int max, int fallback) const {
        if (senseLength < 0)
            return fallback;
        int n = senseLength < max ? senseLength : max;
        if (n > 0)
            std::memcpy(buffer, sense.data(), static_cast<size_t>(n));
        return n;
    }
    // Applies CHECK CONDITION to a residue result r and records the sense bytes, which
    // must fit the configured sense length (-1 otherwise).
    int checkCondition(int r, const uint8_t* bytes, int length, int configured) {
        r = r > 0 ? -258 : (r == 0 ? -2 : -3);
        if (length < 0 || length > configured || length > static_cast<int>(sense.size()))
            return -1;
        std::memcpy(sense.data(), bytes, static_cast<size_t>(length));
        senseLength = length;
        return r;
    }
};
