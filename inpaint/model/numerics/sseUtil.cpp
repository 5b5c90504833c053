/*
 * Implements the header's copies with SSE2 intrinsics. fastcopy and fastcopySa share pageCopy,
 * which copies the bytes past the last whole 4096-byte page with memcpy and then streams each page
 * after prefetching it. The m-prefixed wrappers send copies up to kFastCopyThreshold bytes to
 * plain memcpy instead. fastcopySaFloat4 streams 64-byte blocks and finishes the tail piecewise,
 * while the memcpy64 and memcpy128 routines copy whole register blocks through blockCopy64 and
 * blockCopy128. Aligned or unaligned moves are chosen once per call from the 16-byte alignment of
 * the pointers.
 */
#include "inpaint/model/numerics/sseUtil.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace {

bool aligned16(const void* p) {
    // An address of 48 passes; 40 fails, because 40 & 15 = 8.
    return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0;
}

__m128i load(const char* p, bool alignedLoad) {
    const auto* q = reinterpret_cast<const __m128i*>(p);
    // _mm_load_si128 requires a 16-byte aligned address, so alignedLoad may be true only after
    // aligned16 has confirmed it.
    return alignedLoad ? _mm_load_si128(q) : _mm_loadu_si128(q);
}

// Streaming store when the target is aligned, an ordinary unaligned store otherwise.
void streamStore(char* p, __m128i v, bool alignedStore) {
    auto* q = reinterpret_cast<__m128i*>(p);
    if (alignedStore) {
        // _mm_stream_si128 needs an aligned target and writes past the caches; pageCopy and
        // fastcopySaFloat4 issue _mm_sfence after their loops to order these stores.
        _mm_stream_si128(q, v);
    } else {
        _mm_storeu_si128(q, v);
    }
}

void plainStore(char* p, __m128i v, bool alignedStore) {
    auto* q = reinterpret_cast<__m128i*>(p);
    if (alignedStore) {
        _mm_store_si128(q, v);
    } else {
        _mm_storeu_si128(q, v);
    }
}

void prefetchNta(const char* p) {
    // Brings the line in with minimal cache pollution; it is only a hint and copies nothing.
    _mm_prefetch(p, _MM_HINT_NTA);
}

// Shared body of fastcopy and fastcopySa: the rest first, then whole pages by streaming.
void pageCopy(unsigned char* dst, unsigned char* src, int count, bool wantAlignedLoads) {
    if (count <= 0) {
        return;
    }
    // count rounded down to a multiple of 4096: count = 10000 gives pages = 8192 and rest = 1808,
    // copied at offset 8192.
    const int pages = count & ~4095;
    const int rest = count - pages;
    if (rest > 0) {
        std::memcpy(dst + pages, src + pages, static_cast<size_t>(rest));
    }
    // With count below 4096, pages is 0 and the memcpy above has already copied every byte.
    if (pages < 4096) {
        return;
    }
    char* d = reinterpret_cast<char*>(dst);
    const char* s = reinterpret_cast<const char*>(src);
    // fastcopy passes false here, so it always loads unaligned; fastcopySa loads aligned whenever
    // the source lies on a 16-byte boundary.
    const bool alignedLoads = wantAlignedLoads && aligned16(s);
    const bool alignedStores = aligned16(d);
    for (int p = 0; p < pages; p += 4096) {
        // Prefetches the page at offsets 32 to 4064 before copying it; the line at offset 0 is
        // read by the copy loop itself.
        for (int i = p + 32; i <= p + 4064; i += 32) {
            prefetchNta(s + i);
        }
        // i runs from p to p + 4064 in steps of 32: 128 rounds of 32 bytes, exactly one page.
        for (int i = p; i <= p + 4064; i += 32) {
            const __m128i a = load(s + i, alignedLoads);
            const __m128i b = load(s + i + 16, alignedLoads);
            streamStore(d + i, a, alignedStores);
            streamStore(d + i + 16, b, alignedStores);
        }
    }
    // Orders the streaming stores of all pages before any later store.
    _mm_sfence();
}

// Copies `blocks` blocks of `regs` 16-byte registers each; all loads of a block are done
// before its stores.
template <int regs>
void blockCopy128(const char* s, char* d, int blocks, bool alignedLoads, bool alignedStores,
                  bool streaming) {
    for (int b = 0; b < blocks; ++b) {
        __m128i v[regs];
        for (int r = 0; r < regs; ++r) {
            // All regs loads of a block come before its stores; with regs = 4 a block is 64 bytes
            // held in four registers.
            v[r] = load(s + 16 * r, alignedLoads);
        }
        for (int r = 0; r < regs; ++r) {
            if (streaming) {
                streamStore(d + 16 * r, v[r], alignedStores);
            } else {
                plainStore(d + 16 * r, v[r], alignedStores);
            }
        }
        s += 16 * regs;
        d += 16 * regs;
    }
}

// Copies `blocks` blocks of `regs` 8-byte moves each.
template <int regs>
void blockCopy64(const char* s, char* d, int blocks) {
    for (int b = 0; b < blocks; ++b) {
        __m128i v[regs];
        for (int r = 0; r < regs; ++r) {
            // _mm_loadl_epi64 moves 8 bytes into the low half of a register and needs no
            // alignment, so no alignment test is made here.
            v[r] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 8 * r));
        }
        for (int r = 0; r < regs; ++r) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 8 * r), v[r]);
        }
        s += 8 * regs;
        d += 8 * regs;
    }
}

}  // namespace

void mfastcopy(unsigned char* dst, unsigned char* src, int count) {
    if (count <= 0) {
        return;
    }
    // Up to 131072 bytes go to memcpy; larger copies use the page-streaming fastcopy.
    if (count <= kFastCopyThreshold) {
        std::memcpy(dst, src, static_cast<size_t>(count));
    } else {
        fastcopy(dst, src, count);
    }
}

void mfastcopySa(unsigned char* dst, unsigned char* src, int count) {
    if (count <= 0) {
        return;
    }
    if (count <= kFastCopyThreshold) {
        std::memcpy(dst, src, static_cast<size_t>(count));
    } else {
        fastcopySa(dst, src, count);
    }
}

void mfastcopySaFloat4(float* dst, float* src, int count) {
    if (count <= 0) {
        return;
    }
    // The threshold counts bytes while count counts floats, so the cut falls at 32768 floats;
    // above it the byte count 4 * count is passed on.
    if (count <= kFastCopyThreshold / 4) {
        for (int i = 0; i < count; ++i) {
            dst[i] = src[i];
        }
    } else {
        fastcopySaFloat4(dst, src, 4 * count);
    }
}

void fastcopy(unsigned char* dst, unsigned char* src, int count) {
    pageCopy(dst, src, count, false);
}

void fastcopySa(unsigned char* dst, unsigned char* src, int count) {
    pageCopy(dst, src, count, true);
}

void fastcopySaFloat4(float* dst, float* src, int count) {
    if (count <= 0) {
        return;
    }
    const char* s = reinterpret_cast<const char*>(src);
    char* d = reinterpret_cast<char*>(dst);
    // Prefetches five 64-byte lines, at offsets 0 to 256, before the loop starts.
    for (int off = 0; off <= 256; off += 64) {
        prefetchNta(s + off);
    }
    // count = 199 bytes gives blocks = 3, so 192 bytes are streamed, and tail = 7.
    const int blocks = count >> 6;
    const int tail = count & 63;
    const bool alignedLoads = aligned16(s);
    const bool alignedStores = aligned16(d);
    for (int b = 0; b < blocks; ++b) {
        // Keeps the prefetch 320 bytes, five blocks, ahead of the block being copied.
        prefetchNta(s + 320);
        blockCopy128<4>(s, d, 1, alignedLoads, alignedStores, true);
        s += 64;
        d += 64;
    }
    _mm_sfence();
    // Tail: 32-bit words, then a 16-bit unit, then a byte.
    const int words = tail / 4;
    // For tail = 7 this copies one 4-byte word, then the 16-bit unit, then the last byte.
    std::memcpy(d, s, static_cast<size_t>(words) * 4);
    d += 4 * words;
    s += 4 * words;
    if (tail & 2) {
        std::memcpy(d, s, 2);
        d += 2;
        s += 2;
    }
    if (tail & 1) {
        *d = *s;
    }
}

void memcpy64(char* src, char* dst, int count) {
    if (count > 0) {
        // Whole 8-byte moves only: count = 20 copies 16 bytes and leaves 4.
        blockCopy64<1>(src, dst, count / 8);
    }
}

void memcpy64_2(char* src, char* dst, int count) {
    if (count > 0) {
        blockCopy64<2>(src, dst, count / 16);
    }
}

void memcpy64_4(char* src, char* dst, int count) {
    if (count > 0) {
        blockCopy64<4>(src, dst, count / 32);
    }
}

void memcpy128(char* src, char* dst, int count) {
    if (count > 0) {
        // Ordinary stores; loads and stores are each aligned only where their own pointer allows.
        blockCopy128<1>(src, dst, count / 16, aligned16(src), aligned16(dst), false);
    }
}

void memcpy128_2(char* src, char* dst, int count) {
    if (count > 0) {
        // Aligned loads only when both pointers are aligned, while the streaming stores depend on
        // dst alone.
        const bool both = aligned16(src) && aligned16(dst);
        blockCopy128<2>(src, dst, count / 32, both, aligned16(dst), true);
    }
}

void memcpy128_2f(float* src, float* dst, int count) {
    if (count > 0) {
        const bool both = aligned16(src) && aligned16(dst);
        // count is in floats, turned into 4 * count bytes in 32-byte blocks: count = 20 copies 16
        // floats. One flag governs both loads and stores.
        blockCopy128<2>(reinterpret_cast<const char*>(src), reinterpret_cast<char*>(dst),
                        (4 * count) / 32, both, both, false);
    }
    // The fence runs even when count is zero or less.
    _mm_sfence();
}

void memcpy128_4(char* src, char* dst, int count) {
    if (count > 0) {
        blockCopy128<4>(src, dst, count / 64, aligned16(src), aligned16(dst), false);
    }
}

void memcpy128_8(char* src, char* dst, int count) {
    if (count > 0) {
        // Blocks of 128 bytes held in eight registers.
        blockCopy128<8>(src, dst, count / 128, aligned16(src), aligned16(dst), false);
    }
}
