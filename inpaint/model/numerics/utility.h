// Elapsed-time helper of the restoration code.
#pragma once

#include <ctime>

// Seconds elapsed since `start`, a stamp taken with clock_gettime(CLOCK_MONOTONIC, &start).
// The stamp is only read.
double timeUsed(const timespec* start);
