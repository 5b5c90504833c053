// A steady clock the test moves by hand, for the program's clocks that tests replace (the
// stopwatch of a document, the guard of a dialog that came unasked).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// The hand clock's time, in milliseconds since its epoch.
inline std::atomic<int64_t> handClockMilliseconds{0};

inline std::chrono::steady_clock::time_point handClock() {
    return std::chrono::steady_clock::time_point(
        std::chrono::milliseconds(handClockMilliseconds.load()));
}
