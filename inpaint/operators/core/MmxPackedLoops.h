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

// The cross element's extreme for the vector at column x: five unaligned loads (the centre
// row's three overlap and come from the first level cache).
template <bool Dilate>
inline V crossAt(const unsigned char* up, const unsigned char* mid, const unsigned char* down,
                 int x) {
    V v = pickV<Dilate>(load(up + x), load(down + x));
    v = pickV<Dilate>(v, load(mid + x));
    v = pickV<Dilate>(v, load(mid + x - 1));
    return pickV<Dilate>(v, load(mid + x + 1));
}

// The line element's extreme for the vector at column x.
template <bool Dilate>
inline V lineAt(const unsigned char* const* at, int x) {
    return pickV<Dilate>(pickV<Dilate>(load(at[0] + x), load(at[1] + x)), load(at[2] + x));
}

// Columns [1, width - 1) of one row, a vector at a time. The columns left after the whole
// vectors are done by one more vector ending at width - 1, which recomputes some columns with
// the same values; when the result overwrites its source that would read written bytes, so
// then they go byte by byte. Returns the first column not done.
template <class AtColumn>
inline int vectorColumns(int width, bool separate, unsigned char* out, const AtColumn& at) {
    int x = 1;
    if (width < kLanes + 2) {
        return x;
    }
    for (; x + kLanes <= width - 1; x += kLanes) {
        store(out + x, at(x));
    }
    if (x < width - 1 && separate) {
        x = width - 1 - kLanes;
        store(out + x, at(x));
        x = width - 1;
    }
    return x;
}

// Cross element over interior rows [y0, y1).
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
        if (src != dst) {
            x = vectorColumns(width, true, out,
                              [&](int c) { return crossAt<Dilate>(up, mid, down, c); });
        } else if (width >= kLanes + 2) {
            // Written over its source: each centre byte is loaded once, before the vector
            // that holds it is stored, and the neighbours come from those loads by shifting.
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
        const int x = vectorColumns(width, src != dst, out,
                                    [&](int c) { return lineAt<Dilate>(at, c); });
        extremeBytes<Dilate, 3>(at, out, x, width - 1);
    }
}
