/*
 * Implements the kit's random streams. A single process-wide 64-bit state, seeded on first use
 * from the steady and system clocks and guarded by a ForkSafeMutex, is advanced by splitMix to
 * give each new RandomStream its seed. The stream spreads that seed over its four state words with
 * further splitMix steps. seedKitRandom replaces the shared state, so streams created afterwards
 * follow from that seed.
 */
#include "platform/kit/ops/KitRandom.h"

#include <chrono>
#include <mutex>

#include "platform/files/ForkSafeMutex.h"

#include "platform/kit/KitImage.h"

namespace kitops {

namespace {

uint64_t splitMix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

ForkSafeMutex& kitRandomMutex() {
    static ForkSafeMutex m;
    return m;
}

uint64_t& kitRandomState() {
    // A function-local static, so the clocks are read once, on the first call.
    static uint64_t state =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    return state;
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

RandomStream::RandomStream(uint64_t seed) {
    for (uint64_t& s : s_) {
        s = splitMix(seed);
    }
}

uint64_t RandomStream::next() {
    // The output is taken from s_[1] before the state words are mixed.
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

RandomStream newRandomStream() {
    // The lock makes each concurrent call advance the shared state exactly once.
    std::lock_guard<ForkSafeMutex> lock(kitRandomMutex());
    return RandomStream(splitMix(kitRandomState()));
}

void seedKitRandom(uint64_t seed) {
    std::lock_guard<ForkSafeMutex> lock(kitRandomMutex());
    kitRandomState() = seed;
}

}  // namespace kitops

void KitImage::SetRandomSeed(uint64_t seed) { kitops::seedKitRandom(seed); }
