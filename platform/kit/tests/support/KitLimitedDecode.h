// Decodes a hostile file in a forked child held to limits of its own, so that a file whose
// decoding runs away is ended by them instead of holding up the test run.
#pragma once

#include <cstdint>

#include "platform/kit/tests/support/KitHostileFiles.h"

namespace kittest {

// Decodes `f` in a child held to `cpuSeconds` of processor time and to `extraBytes` of address
// space more than the process had, waited for `waitSeconds`: 0 when it was refused or read as
// `f` says (its text in the error or the notice), 1 for another outcome, 2 when the limits could
// not be set, 128 + the signal that ended it, -1 when it still ran.
int decodeInLimitedChild(const HostileFile& f, int cpuSeconds, uint64_t extraBytes,
                         int waitSeconds);

}  // namespace kittest
