// The kit's random generator: one generator for the whole kit, seeded from the clock, from
// which each operation draws its own stream (so operations on two images may run at once).
#pragma once

#include <cstdint>

namespace kitops {

// A small fast generator (xoshiro256**) for one operation.
class RandomStream {
  public:
    explicit RandomStream(uint64_t seed);
    uint64_t next();
    // Uniform in lo..hi (inclusive).
    int32_t between(int32_t lo, int32_t hi) {
        const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
        return static_cast<int32_t>(lo + static_cast<int64_t>(((next() >> 32) * range) >> 32));
    }

  private:
    uint64_t s_[4];
};

// A stream seeded from the kit's generator.
RandomStream newRandomStream();
void seedKitRandom(uint64_t seed);

}  // namespace kitops
