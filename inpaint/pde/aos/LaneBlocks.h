// Moving plane lines into and out of four-lane vectors (lane l of element i at float 4i + l).
// Four rows y0 .. y0+3 of a column-major plane are four adjacent floats of every column, so a
// group of rows is one unaligned load per column; four columns are transposed in 4 x 4 tiles.
// A single line is broadcast into all four lanes, and only lane 0 of its solution is used.
#pragma once

#include <xmmintrin.h>

#include "inpaint/model/images/FImage.h"

namespace lane_blocks {

// Groups g < groups of the rows y0 + 4g .. y0 + 4g + 3: bufs[g][4x + l] = p(x, y0 + 4g + l).
// Columns lie a page or more apart in a large plane, out of reach of the hardware prefetcher:
// the run of column x + kAhead is fetched while column x is moved.
constexpr int kAhead = 8;

inline void prefetchRun(const FImage& p, int x, int y0, int groups) {
    if (x + kAhead < p.width) {
        const float* next = p.columns[x + kAhead] + y0;
        for (int g = 0; g < groups; g += 4) {
            _mm_prefetch(reinterpret_cast<const char*>(next + 4 * g), _MM_HINT_T0);
        }
    }
}

inline void gatherRowGroups(const FImage& p, int y0, int groups, float* const* bufs) {
    for (int x = 0; x < p.width; ++x) {
        prefetchRun(p, x, y0, groups);
        const float* col = p.columns[x] + y0;
        for (int g = 0; g < groups; ++g) {
            _mm_store_ps(bufs[g] + 4 * x, _mm_loadu_ps(col + 4 * g));
        }
    }
}

// The reverse of gatherRowGroups; add: p += the lanes instead of p = the lanes.
inline void scatterRowGroups(FImage& p, int y0, int groups, const float* const* bufs, bool add) {
    for (int x = 0; x < p.width; ++x) {
        prefetchRun(p, x, y0, groups);
        float* col = p.columns[x] + y0;
        for (int g = 0; g < groups; ++g) {
            __m128 v = _mm_load_ps(bufs[g] + 4 * x);
            if (add) {
                v = _mm_add_ps(_mm_loadu_ps(col + 4 * g), v);
            }
            _mm_storeu_ps(col + 4 * g, v);
        }
    }
}

// buf[4y + l] = p(x0 + l, y) for l < 4.
inline void gatherColumns(const FImage& p, int x0, float* buf) {
    const float* c0 = p.columns[x0];
    const float* c1 = p.columns[x0 + 1];
    const float* c2 = p.columns[x0 + 2];
    const float* c3 = p.columns[x0 + 3];
    int y = 0;
    for (; y + 4 <= p.height; y += 4) {
        __m128 r0 = _mm_loadu_ps(c0 + y);
        __m128 r1 = _mm_loadu_ps(c1 + y);
        __m128 r2 = _mm_loadu_ps(c2 + y);
        __m128 r3 = _mm_loadu_ps(c3 + y);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_store_ps(buf + 4 * y, r0);
        _mm_store_ps(buf + 4 * y + 4, r1);
        _mm_store_ps(buf + 4 * y + 8, r2);
        _mm_store_ps(buf + 4 * y + 12, r3);
    }
    for (; y < p.height; ++y) {
        _mm_store_ps(buf + 4 * y, _mm_setr_ps(c0[y], c1[y], c2[y], c3[y]));
    }
}

// The reverse of gatherColumns; add as in scatterRowGroups.
inline void scatterColumns(FImage& p, int x0, const float* buf, bool add) {
    float* c[4] = {p.columns[x0], p.columns[x0 + 1], p.columns[x0 + 2], p.columns[x0 + 3]};
    int y = 0;
    for (; y + 4 <= p.height; y += 4) {
        __m128 r0 = _mm_load_ps(buf + 4 * y);
        __m128 r1 = _mm_load_ps(buf + 4 * y + 4);
        __m128 r2 = _mm_load_ps(buf + 4 * y + 8);
        __m128 r3 = _mm_load_ps(buf + 4 * y + 12);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        const __m128 rows[4] = {r0, r1, r2, r3};
        for (int l = 0; l < 4; ++l) {
            __m128 v = rows[l];
            if (add) {
                v = _mm_add_ps(_mm_loadu_ps(c[l] + y), v);
            }
            _mm_storeu_ps(c[l] + y, v);
        }
    }
    for (; y < p.height; ++y) {
        for (int l = 0; l < 4; ++l) {
            const float v = buf[4 * y + l];
            c[l][y] = add ? c[l][y] + v : v;
        }
    }
}

// Row y in all four lanes.
inline void gatherRow(const FImage& p, int y, float* buf) {
    for (int x = 0; x < p.width; ++x) {
        _mm_store_ps(buf + 4 * x, _mm_set1_ps(p.columns[x][y]));
    }
}

// Column x in all four lanes.
inline void gatherColumn(const FImage& p, int x, float* buf) {
    const float* col = p.columns[x];
    for (int y = 0; y < p.height; ++y) {
        _mm_store_ps(buf + 4 * y, _mm_set1_ps(col[y]));
    }
}

// Lane 0 of row y, or of column x, back into the plane.
inline void scatterRow(FImage& p, int y, const float* buf, bool add) {
    for (int x = 0; x < p.width; ++x) {
        float& s = p.columns[x][y];
        s = add ? s + buf[4 * x] : buf[4 * x];
    }
}

inline void scatterColumn(FImage& p, int x, const float* buf, bool add) {
    float* col = p.columns[x];
    for (int y = 0; y < p.height; ++y) {
        col[y] = add ? col[y] + buf[4 * y] : buf[4 * y];
    }
}

}  // namespace lane_blocks
