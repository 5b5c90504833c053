// The body of the kit's lane-parallel kernel correlation, included once per vector width
// inside a namespace that defines V (integer vector), F (float vector), kBytes and the small
// operations used below; see KitImageFilters.cpp.
// No include guard: each inclusion compiles the same loops for another width.

// Sums the taps over whole blocks of kBytes values in wrapping 16-bit lanes, starting from
// `start`, and writes each block's results through the division of KitLaneDivision.h.
// Returns how many values were written (a multiple of kBytes).
inline size_t correlateBlocks(const uint8_t* const* from, const int16_t* weights, size_t taps,
                              size_t n, uint16_t start, const kitops::LaneDivision& d,
                              uint8_t* out) {
    const V zero = zeroes();
    const V bias = words(static_cast<int16_t>(start));
    const F scale = floats(d.scale), begin = floats(d.start), reciprocal = floats(d.reciprocal);
    const V offset = ints(d.offset);
    // round(sum / divisor) + offset for lanes of 32-bit sums above the lowest one.
    const auto divide = [&](V above) {
        const F q = mulF(addF(mulF(toFloat(above), scale), begin), reciprocal);
        return add32(add32(truncate(q), belowZero(q)), offset);
    };
    size_t i = 0;
    for (; i + kBytes <= n; i += kBytes) {
        V lo = bias, hi = bias;
        for (size_t t = 0; t < taps; ++t) {
            const V v = load(from[t] + i);
            const V w = words(weights[t]);
            lo = add16(lo, mul16(lowBytes(v, zero), w));
            hi = add16(hi, mul16(highBytes(v, zero), w));
        }
        const V a = packInts(divide(lowWords(lo, zero)), divide(highWords(lo, zero)));
        const V b = packInts(divide(lowWords(hi, zero)), divide(highWords(hi, zero)));
        store(out + i, packWords(a, b));
    }
    return i;
}
