#include "inpaint/model/numerics/utility.h"

double timeUsed(const timespec* start) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole seconds plus the (possibly negative) difference of the sub-second parts, in
    // extended precision, as the stamp's two fields are kept apart.
    const long double elapsed = (static_cast<long double>(now.tv_sec) +
                                 static_cast<long double>(now.tv_nsec - start->tv_nsec) * 1e-9L) -
                                static_cast<long double>(start->tv_sec);
    return static_cast<double>(elapsed);
}
