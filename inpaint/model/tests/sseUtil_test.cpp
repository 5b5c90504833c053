// Block copies: every routine copies exactly its whole blocks (or all bytes), from and to
// aligned and unaligned addresses, and leaves the bytes past its count untouched.
#include "inpaint/model/numerics/sseUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "inpaint/model/numerics/utility.h"

namespace {

// One copy routine under test, wrapped to a common byte-pointer signature.
struct CopyCase {
    std::string name;
    std::function<void(unsigned char* dst, unsigned char* src, int count)> copy;
    int count;          // argument passed
    int expectedBytes;  // bytes that must arrive
    int floatScale;     // 4 when the count is in floats (bytes = 4 * count)
};

// The destination starts filled with this byte, so any write past expectedBytes shows up.
constexpr unsigned char kMarker = 0xEE;

// Runs one copy with source and destination at the given offsets from 64-byte boundaries.
void runCase(const CopyCase& c, int srcOffset, int dstOffset) {
    // Checks 256 bytes past the copied span. The 128 extra bytes leave room for the up-to-63-byte
    // shift to a 64-byte boundary plus an offset of at most 12.
    const int span = c.count * c.floatScale + 256;
    std::vector<unsigned char> srcBuf(span + 128);
    std::vector<unsigned char> dstBuf(span + 128, kMarker);
    auto align64 = [](unsigned char* p) {
        return p + ((64 - reinterpret_cast<std::uintptr_t>(p) % 64) % 64);
    };
    unsigned char* src = align64(srcBuf.data()) + srcOffset;
    unsigned char* dst = align64(dstBuf.data()) + dstOffset;
    for (int i = 0; i < span; ++i) {
        // Values repeat with period 251, which is odd, so a block taken from the wrong place
        // almost surely differs.
        src[i] = static_cast<unsigned char>((i * 7 + 3) % 251);
    }
    c.copy(dst, src, c.count);
    const std::string where =
        c.name + " src+" + std::to_string(srcOffset) + " dst+" + std::to_string(dstOffset);
    // When expectedBytes is 0 this compares nothing, and the check falls to the marker loop.
    ASSERT_EQ(0, std::memcmp(dst, src, c.expectedBytes)) << where;
    for (int i = c.expectedBytes; i < span; ++i) {
        ASSERT_EQ(kMarker, dst[i]) << where << " byte " << i;
    }
}

auto bytes(void (*f)(unsigned char*, unsigned char*, int)) {
    return [f](unsigned char* d, unsigned char* s, int n) { f(d, s, n); };
}
// Float pointers stay 4-byte aligned (as floats must be); 16-byte alignment varies.
auto floats(void (*f)(float*, float*, int)) {
    return [f](unsigned char* d, unsigned char* s, int n) {
        f(reinterpret_cast<float*>(d), reinterpret_cast<float*>(s), n);
    };
}
// These routines take the source first and the destination second, so the adapter swaps the
// arguments.
auto reversed(void (*f)(char*, char*, int)) {
    return [f](unsigned char* d, unsigned char* s, int n) {
        f(reinterpret_cast<char*>(s), reinterpret_cast<char*>(d), n);
    };
}
auto reversedFloats(void (*f)(float*, float*, int)) {
    return [f](unsigned char* d, unsigned char* s, int n) {
        f(reinterpret_cast<float*>(s), reinterpret_cast<float*>(d), n);
    };
}

}  // namespace

TEST(SseCopies, CopyWholeBlocksFromAnyAlignment) {
    // expectedBytes is the count rounded down to whole blocks: 20 gives 16, 70 gives 64, and
    // memcpy128_8 gives 0 for 100 and 256 for 300. mfastcopySaFloat4 counts floats (32769 * 4 =
    // 131076 bytes), while fastcopySaFloat4 counts bytes. A zero or negative count must copy
    // nothing.
    const std::vector<CopyCase> cases = {
        {"mfastcopy memcpy path", bytes(mfastcopy), 131072, 131072, 1},
        {"mfastcopy streaming path", bytes(mfastcopy), 131073, 131073, 1},
        {"mfastcopySa streaming path", bytes(mfastcopySa), 140001, 140001, 1},
        {"mfastcopySaFloat4 plain path", floats(mfastcopySaFloat4), 32768, 131072, 4},
        {"mfastcopySaFloat4 streaming path", floats(mfastcopySaFloat4), 32769, 131076, 4},
        {"fastcopy 5000", bytes(fastcopy), 5000, 5000, 1},
        {"fastcopy 4095", bytes(fastcopy), 4095, 4095, 1},
        {"fastcopySa 8192", bytes(fastcopySa), 8192, 8192, 1},
        {"fastcopySaFloat4 103 bytes", floats(fastcopySaFloat4), 103, 103, 1},
        {"fastcopySaFloat4 60 bytes", floats(fastcopySaFloat4), 60, 60, 1},
        {"memcpy64 20", reversed(memcpy64), 20, 16, 1},
        {"memcpy64_2 40", reversed(memcpy64_2), 40, 32, 1},
        {"memcpy64_4 70", reversed(memcpy64_4), 70, 64, 1},
        {"memcpy128 40", reversed(memcpy128), 40, 32, 1},
        {"memcpy128_2 100", reversed(memcpy128_2), 100, 96, 1},
        {"memcpy128_2f 10 floats", reversedFloats(memcpy128_2f), 10, 32, 1},
        {"memcpy128_4 130", reversed(memcpy128_4), 130, 128, 1},
        {"memcpy128_8 100", reversed(memcpy128_8), 100, 0, 1},
        {"memcpy128_8 300", reversed(memcpy128_8), 300, 256, 1},
        {"mfastcopy zero", bytes(mfastcopy), 0, 0, 1},
        {"mfastcopy negative", bytes(mfastcopy), -5, 0, 1},
        {"fastcopySaFloat4 negative", floats(fastcopySaFloat4), -64, 0, 1},
        {"mfastcopySaFloat4 negative", floats(mfastcopySaFloat4), -1, 0, 1},
    };
    // Each pair is {source offset, destination offset} from a 64-byte boundary.
    const int byteOffsets[][2] = {{0, 0}, {3, 0}, {0, 5}, {8, 4}};
    const int floatOffsets[][2] = {{0, 0}, {4, 0}, {0, 12}, {8, 4}};
    for (const CopyCase& c : cases) {
        // Float-pointer routines are picked out by name and use offsets that are multiples of 4.
        const bool floatPointers = c.name.find("Float4") != std::string::npos ||
                                   c.name.find("128_2f") != std::string::npos;
        for (const auto& o : floatPointers ? floatOffsets : byteOffsets) {
            runCase(c, o[0], o[1]);
        }
    }
}

TEST(TimeUsed, CountsSecondsSinceTheStampAcrossASecondBoundary) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec past = now;
    past.tv_sec -= 3;
    const double elapsed = timeUsed(&past);
    EXPECT_GE(elapsed, 3.0);
    EXPECT_LT(elapsed, 60.0);
    // A stamp whose sub-second part is larger than the current one (negative difference).
    timespec borrow{};
    borrow.tv_sec = now.tv_sec - 1;
    borrow.tv_nsec = 999999999;
    const double e2 = timeUsed(&borrow);
    EXPECT_GT(e2, 0.0);
    EXPECT_LT(e2, 60.0);
}
