// Keeps SANE's test backend loaded for the whole test program, so that what it allocates and
// never frees is reported under its own name (and suppressed) rather than under a module that
// sane_exit has already unloaded.
#pragma once

#include <dlfcn.h>

inline void keepSaneTestBackend() {
    static void* const handle = ::dlopen(SANE_TEST_BACKEND, RTLD_NOW | RTLD_NODELETE);
    (void)handle;
}
