// The record of refused allocations in the helper: under its memory limit a refused allocation
// means the limit was reached, which tells that apart from a decoder's own refusal. The helper
// program's allocation functions (KitDecodeMallocWatch.c) and the kit's large blocks note here.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Notes an allocation of `bytes` that the system refused. Safe anywhere, even inside malloc.
void kitNoteRefusedAllocation(size_t bytes);

#ifdef __cplusplus
}

// The largest refused allocation so far, 0 for none.
size_t kitLargestRefusedAllocation() noexcept;
#endif
