#include "demo/rawscan/ScratchDetection.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "demo/rawscan/IrCalibration.h"
#include "platform/files/LargeBlock.h"
#include "platform/parallel/RowBands.h"

namespace {

enum Mark : uint8_t { kNone = 0, kCandidate = 1, kRejected = 2, kDefect = 255 };

// Neighbour order of the region fills.
constexpr int32_t kNeighbours[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                       {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// The planes in detector coordinates: row v of `value` is plane row H-1-v.
struct Detector {
    int32_t W;
    int32_t H;
    LargeArray<uint8_t> value;  // written whole before it is read
    LargeArray<uint8_t> mark;
    int32_t c;

    uint8_t at(int32_t u, int32_t v) const { return value[size_t(v) * size_t(W) + size_t(u)]; }
    uint8_t& markAt(int32_t u, int32_t v) { return mark[size_t(v) * size_t(W) + size_t(u)]; }
    bool inside(int32_t u, int32_t v) const { return u >= 0 && v >= 0 && u < W && v < H; }

    // One side of a direction: some point brighter than the centre by more than c, and some
    // step toward the centre falling by more than c / 3.
    void side(int32_t u, int32_t v, int32_t a, int32_t b, int32_t L, bool& bright,
              bool& steep) const {
        const int32_t t = at(u, v);
        int32_t previous = t;
        for (int32_t k = 1; k <= L && !(bright && steep); ++k) {
            const int32_t p = at(u + k * a, v + k * b);
            bright = bright || p - t > c;
            steep = steep || p - previous > c / 3;
            previous = p;
        }
    }

    bool qualifies(int32_t u, int32_t v, int32_t a, int32_t b, int32_t L) const {
        if (L <= 0) {
            return false;
        }
        bool nearBright = false, farBright = false, nearSteep = false, farSteep = false;
        side(u, v, -a, -b, L, nearBright, nearSteep);
        if (!nearBright) {
            return false;
        }
        side(u, v, a, b, L, farBright, farSteep);
        return farBright && (nearSteep || farSteep);
    }
};

struct GrowFrame {
    int32_t u;
    int32_t v;
    int32_t next;
};

// Depth-first growth over candidates, as a recursion bounded to kMaxGrowthDepth levels would
// do it, kept on an explicit stack. Returns the number of cells marked as defect.
int32_t GrowDefectRegion(Detector& d, int32_t u, int32_t v, std::vector<GrowFrame>& stack) {
    if (d.markAt(u, v) != kCandidate) {
        return 0;
    }
    int32_t count = 1;
    d.markAt(u, v) = kDefect;
    stack.assign(1, GrowFrame{u, v, 0});
    while (!stack.empty()) {
        GrowFrame& f = stack.back();
        if (f.next == 8) {
            stack.pop_back();
            continue;
        }
        const int32_t nu = f.u + kNeighbours[f.next][0];
        const int32_t nv = f.v + kNeighbours[f.next][1];
        ++f.next;
        if (int32_t(stack.size()) > kMaxGrowthDepth || !d.inside(nu, nv) ||
            d.markAt(nu, nv) != kCandidate) {
            continue;
        }
        d.markAt(nu, nv) = kDefect;
        ++count;
        stack.push_back(GrowFrame{nu, nv, 0});
    }
    return count;
}

// Turns every defect cell 8-connected to (u, v) into a rejected one, earlier accepted pieces
// included. An explicit stack: the area can be as large as the picture.
void RejectDefectRegion(Detector& d, int32_t u, int32_t v) {
    std::vector<std::pair<int32_t, int32_t>> pending{{u, v}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (!d.inside(x, y) || d.markAt(x, y) != kDefect) {
            continue;
        }
        d.markAt(x, y) = kRejected;
        for (const auto& n : kNeighbours) {
            pending.emplace_back(x + n[0], y + n[1]);
        }
    }
}

#if defined(__SSE2__)

// x > limit for unsigned bytes, limit in 0..254: a byte mask of 0xFF or 0.
__m128i greaterThan(__m128i x, __m128i limit) {
    return _mm_xor_si128(_mm_cmpeq_epi8(_mm_subs_epu8(x, limit), _mm_setzero_si128()),
                         _mm_set1_epi8(-1));
}

// The direction test of sixteen neighbouring centres at once, as window maxima: some point of
// a side brighter than the centre by more than c is the side's maximum minus the centre above
// c, and some step toward the centre falling by more than c / 3 is the side's largest step
// above c / 3 (both limits between 0 and 254, so a saturated difference decides alike).
__m128i qualifiesPacked(const Detector& d, const uint8_t* centre, int32_t a, int32_t b, int32_t L,
                        __m128i t, __m128i c, __m128i c3) {
    const ptrdiff_t step = ptrdiff_t(b) * d.W + a;
    __m128i nearMax = _mm_setzero_si128(), farMax = nearMax, nearSteep = nearMax,
            farSteep = nearMax;
    __m128i nearPrevious = t, farPrevious = t;
    for (int32_t k = 1; k <= L; ++k) {
        const __m128i near = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre - k * step));
        const __m128i far = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + k * step));
        nearMax = _mm_max_epu8(nearMax, near);
        farMax = _mm_max_epu8(farMax, far);
        nearSteep = _mm_max_epu8(nearSteep, _mm_subs_epu8(near, nearPrevious));
        farSteep = _mm_max_epu8(farSteep, _mm_subs_epu8(far, farPrevious));
        nearPrevious = near;
        farPrevious = far;
    }
    const __m128i bright = _mm_and_si128(greaterThan(_mm_subs_epu8(nearMax, t), c),
                                         greaterThan(_mm_subs_epu8(farMax, t), c));
    const __m128i steep = _mm_or_si128(greaterThan(nearSteep, c3), greaterThan(farSteep, c3));
    return _mm_and_si128(bright, steep);
}

#endif

void candidatePass(Detector& d, int32_t r, const RawScanHooks& hooks, int32_t left, int32_t right,
                   int32_t top, int32_t bottom) {
    const auto diagonal = static_cast<int32_t>(r * 0.7072135785007072 + 0.5);
    // The bounds in 64 bits: a radius from the settings may be any 32-bit value. Every point a
    // direction test reads then lies inside the box.
    const int64_t firstRow = int64_t{top} + r, rowEnd = int64_t{bottom} - 1 - r;
    const int64_t firstColumn = int64_t{left} + r, columnEnd = int64_t{right} - 1 - r;
#if defined(__SSE2__)
    // Sixteen centres at a time when the limits fit in a byte test.
    const bool packed = d.c >= 0 && d.c <= 254 && diagonal > 0;
    const __m128i c = _mm_set1_epi8(static_cast<char>(packed ? d.c : 0));
    const __m128i c3 = _mm_set1_epi8(static_cast<char>(packed ? d.c / 3 : 0));
    const __m128i dark = _mm_set1_epi8(static_cast<char>(229));
#endif
    // Each row marks its own candidates only: the rows split over the worker threads. Progress
    // counts the rows begun, whichever band they lie in (one thread: the row itself).
    const size_t rows = rowEnd > firstRow ? size_t(rowEnd - firstRow) : 0;
    std::atomic<int64_t> rowsBegun{0};
    forEachBand(rows, 8, [&](size_t bandBegin, size_t bandEnd) {
        for (int64_t row = firstRow + int64_t(bandBegin); row < firstRow + int64_t(bandEnd);
             ++row) {
            const auto v = static_cast<int32_t>(row);
            hooks.report(static_cast<int32_t>(50LL * (firstRow + rowsBegun++) / d.H));
            int64_t column = firstColumn;
#if defined(__SSE2__)
            for (; packed && column + 16 <= columnEnd; column += 16) {
                const auto u = static_cast<int32_t>(column);
                const uint8_t* centre = &d.value[size_t(v) * size_t(d.W) + size_t(u)];
                const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre));
                // Centres of 230 and above are not tested: t <= 229.
                const __m128i tested = _mm_cmpeq_epi8(_mm_subs_epu8(t, dark), _mm_setzero_si128());
                if (_mm_movemask_epi8(tested) == 0) {
                    continue;
                }
                __m128i any = qualifiesPacked(d, centre, 1, 0, r, t, c, c3);
                any = _mm_or_si128(any, qualifiesPacked(d, centre, 0, 1, r, t, c, c3));
                any = _mm_or_si128(any, qualifiesPacked(d, centre, 1, 1, diagonal, t, c, c3));
                any = _mm_or_si128(any, qualifiesPacked(d, centre, -1, 1, diagonal, t, c, c3));
                const int hits = _mm_movemask_epi8(_mm_and_si128(any, tested));
                for (int i = 0; i < 16; ++i) {
                    if ((hits >> i) & 1) {
                        d.markAt(u + i, v) = kCandidate;
                    }
                }
            }
#endif
            for (; column < columnEnd; ++column) {
                const auto u = static_cast<int32_t>(column);
                if (d.at(u, v) >= 230) {
                    continue;
                }
                if (d.qualifies(u, v, 1, 0, r) || d.qualifies(u, v, 0, 1, r) ||
                    d.qualifies(u, v, 1, 1, diagonal) || d.qualifies(u, v, -1, 1, diagonal)) {
                    d.markAt(u, v) = kCandidate;
                }
            }
        }
    });
    hooks.report(75);
}

void regionPass(Detector& d, const RawScanHooks& hooks) {
    std::vector<GrowFrame> stack;
    for (int32_t v = 0; v < d.H; ++v) {
        hooks.report(static_cast<int32_t>(50 + 30LL * v / d.H));
        for (int32_t u = 0; u < d.W; ++u) {
            if (d.markAt(u, v) != kCandidate) {
                continue;
            }
            const int32_t count = GrowDefectRegion(d, u, v, stack);
            if (count <= 0 || count > kMaxDefectRegion) {
                RejectDefectRegion(d, u, v);
            }
        }
    }
}

}  // namespace

void DetectIRDefects(uint8_t* plane, int32_t W, int32_t H, int32_t r, int32_t c,
                     const RawScanHooks& hooks, int32_t left, int32_t right, int32_t top,
                     int32_t bottom) {
    if (r <= 0 || W <= 0 || H <= 0) {
        return;
    }
    static_assert(kNone == 0);
    Detector d{
        W, H, allocateLargeArray<uint8_t>(size_t(W) * size_t(H)),
        LargeArray<uint8_t>(static_cast<uint8_t*>(allocateZeroedLargeBlock(size_t(W) * size_t(H)))),
        c};
    if (!d.value || !d.mark) {
        throw std::bad_alloc();
    }
    for (int32_t v = 0; v < H; ++v) {
        const uint8_t* row = plane + size_t(H - 1 - v) * size_t(W);
        std::copy(row, row + W, d.value.get() + size_t(v) * size_t(W));
    }
    candidatePass(d, r, hooks, std::max(left, 0), std::min(right, W), std::max(top, 0),
                  std::min(bottom, H));
    regionPass(d, hooks);
    hooks.report(90);
    for (int32_t v = 0; v < H; ++v) {
        uint8_t* row = plane + size_t(H - 1 - v) * size_t(W);
        for (int32_t u = 0; u < W; ++u) {
            if (d.markAt(u, v) == kDefect) {
                row[u] = 0;
            }
        }
    }
    hooks.report(98);
}

void scratchDetectIR(RawScanState& ir, RawScanState& vis, const RawScanHooks& hooks) {
    if (!ir.isInfrared || vis.isInfrared || !ir.samples || !vis.samples) {
        throw RawScanError(
            "Scratch and dust detection needs the infrared image and the visible one");
    }
    if (ir.width != vis.width || ir.height != vis.height) {
        throw RawScanError("The infrared and visible scans differ in size (" +
                           std::to_string(ir.width) + " x " + std::to_string(ir.height) + " and " +
                           std::to_string(vis.width) + " x " + std::to_string(vis.height) + ")");
    }
    const int32_t W = ir.width;
    const int32_t H = ir.height;
    uint16_t* irs = ir.samples.get();
    const size_t pixels = size_t(W) * size_t(H);
    LargeArray<uint8_t> plane = allocateLargeArray<uint8_t>(pixels);
    if (!plane) {
        throw std::bad_alloc();
    }
    for (size_t i = 0; i < pixels; ++i) {
        plane[i] = static_cast<uint8_t>(irs[i] >> 8);
    }
    const IrFilmBox box = findIrFilmBox(irs, W, H);
    ir.irHolderThreshold = kIrHolderLevel;
    ir.cropLeft = box.left;
    ir.cropRight = box.right;
    ir.cropTop = box.top;
    ir.cropBottom = box.bottom;
    DetectIRDefects(plane.get(), W, H, ir.detectRadius, ir.detectThreshold, hooks, box.left,
                    box.right, box.top, box.bottom);
    uint16_t* vs = vis.samples.get();
    for (int32_t y = box.top + 1; y <= box.bottom - 2; ++y) {
        for (int32_t x = box.left + 1; x <= box.right - 2; ++x) {
            if (plane[size_t(y) * size_t(W) + size_t(x)] != 0) {
                continue;
            }
            for (int32_t by = y - 1; by <= y + 1; ++by) {
                for (int32_t bx = x - 1; bx <= x + 1; ++bx) {
                    const size_t i = size_t(by) * size_t(W) + size_t(bx);
                    irs[i] = 0;
                    vs[3 * i] = 65535;
                    vs[3 * i + 1] = 0;
                    vs[3 * i + 2] = 0;
                }
            }
        }
    }
}
