// Big-endian fields of the scanner's command blocks and replies, packed and unpacked byte by
// byte so the code means the same on any host.
#pragma once

#include <cstdint>
#include <cstring>

inline void fsPut16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

inline void fsPut24(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 16);
    fsPut16(p + 1, v);
}

inline void fsPut32(uint8_t* p, uint32_t v) {
    fsPut16(p, v >> 16);
    fsPut16(p + 2, v);
}

inline uint32_t fsGet16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

inline uint32_t fsGet32(const uint8_t* p) {
    return fsGet16(p) << 16 | fsGet16(p + 2);
}

// 16-bit field in host order, as a caller keeps it in a block it hands over.
inline uint16_t fsGetHost16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void fsPutHost16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, sizeof v);
}
