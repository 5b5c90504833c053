// The packed loops of binarization and of the line and cross dilation and erosion, written once
// over a vector type. MmxBytePaths.cpp includes this file inside a namespace per instruction
// set, after it has defined there: the vector type V, kLanes (bytes per vector), load, store,
// broadcast, largest, smallest, saturatingAdd, equalBytes, withLeft(prev, cur) (the bytes of cur
// moved one place up, prev's last byte in front) and withRight(cur, next) (moved one place down,
// next's first byte behind). No header is included here: everything this file makes stays
// inside that namespace and its instruction set.

// dst[i] = 255 where src[i] >= threshold, else 0, for n bytes.
inline void binarizeBytes(const unsigned char* src, unsigned char* dst, unsigned long n,
                          unsigned char threshold) {
    // Adding 255 - threshold saturates to 0xFF exactly when the byte reaches the threshold.
    const V lift = broadcast(static_cast<unsigned char>(255 - threshold));
    const V full = broadcast(0xFF);
    unsigned long i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        store(dst + i, equalBytes(saturatingAdd(load(src + i), lift), full));
    }
    for (; i < n; ++i) {
        dst[i] = src[i] < threshold ? 0 : 255;
    }
}

template <bool Dilate>
inline V pickV(V a, V b) {
    return Dilate ? largest(a, b) : smallest(a, b);
}

template <bool Dilate>
inline unsigned char pickByte(unsigned char a, unsigned char b) {
    return Dilate ? (a > b ? a : b) : (a < b ? a : b);
}

// The element's extreme at columns [x, end) of one row, byte by byte; at[k] is the byte of
// element pixel k for column 0.
template <bool Dilate, int Count>
inline void extremeBytes(const unsigned char* const* at, unsigned char* out, int x, int end) {
    for (; x < end; ++x) {
        unsigned char v = at[0][x];
        for (int k = 1; k < Count; ++k) {
            v = pickByte<Dilate>(v, at[k][x]);
        }
        out[x] = v;
    }
}

// Cross element over interior rows [y0, y1): the rows above, at and below are each loaded once
// per vector; the left and right neighbours come from the centre row's vectors by shifting.
template <bool Dilate>
void crossRows(const unsigned char* src, unsigned char* dst, int width, int y0, int y1) {
    const long stride = width;
    for (int y = y0; y < y1; ++y) {
        const unsigned char* mid = src + stride * y;
        const unsigned char* up = mid - stride;
        const unsigned char* down = mid + stride;
        unsigned char* out = dst + stride * y;
        const unsigned char* at[5] = {up, mid, down, mid - 1, mid + 1};
        int x = 1;
        // A vector at x needs the byte before it (from the previous vector, which starts
        // inside this or the row above) and the one after it (from the next vector, which ends
        // inside this or the row below).
        if (width >= kLanes + 2) {
            V prev = load(mid + x - kLanes);
            V cur = load(mid + x);
            for (; x + kLanes <= width - 1; x += kLanes) {
                const V next = load(mid + x + kLanes);
                V v = pickV<Dilate>(load(up + x), load(down + x));
                v = pickV<Dilate>(v, cur);
                v = pickV<Dilate>(v, withLeft(prev, cur));
                v = pickV<Dilate>(v, withRight(cur, next));
                store(out + x, v);
                prev = cur;
                cur = next;
            }
        }
        extremeBytes<Dilate, 5>(at, out, x, width - 1);
    }
}

// Three-pixel line over interior rows [y0, y1): element pixel k at column offset dx[k] of the
// row dy[k] away; each of the three is one load per vector.
template <bool Dilate>
void lineRows(const unsigned char* src, unsigned char* dst, int width, int y0, int y1,
              const int* dx, const int* dy) {
    const long stride = width;
    for (int y = y0; y < y1; ++y) {
        const unsigned char* centre = src + stride * y;
        const unsigned char* at[3] = {centre + stride * dy[0] + dx[0],
                                      centre + stride * dy[1] + dx[1],
                                      centre + stride * dy[2] + dx[2]};
        unsigned char* out = dst + stride * y;
        int x = 1;
        for (; x + kLanes <= width - 1; x += kLanes) {
            const V v = pickV<Dilate>(pickV<Dilate>(load(at[0] + x), load(at[1] + x)), load(at[2] + x));
            store(out + x, v);
        }
        extremeBytes<Dilate, 3>(at, out, x, width - 1);
    }
}
