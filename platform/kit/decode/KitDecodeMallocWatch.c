/* The helper program's allocation functions: glibc's own, noting each request the system
 * refuses (KitDecodeAllocations.h). Linked into kit-decode alone, and not in sanitizer builds,
 * whose allocators replace these. Every library of the program allocates through them. */
#include <errno.h>
#include <stddef.h>
#include <stdint.h>

#include "platform/kit/decode/KitDecodeAllocations.h"

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

static void* noted(void* block, size_t bytes) {
    if (block == NULL && bytes != 0) {
        kitNoteRefusedAllocation(bytes);
    }
    return block;
}

static int powerOfTwo(size_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

void* malloc(size_t size) {
    return noted(__libc_malloc(size), size);
}

void* calloc(size_t count, size_t size) {
    const size_t bytes = size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size;
    return noted(__libc_calloc(count, size), bytes);
}

void* realloc(void* block, size_t size) {
    return noted(__libc_realloc(block, size), size);
}

void* memalign(size_t alignment, size_t size) {
    return noted(__libc_memalign(alignment, size), size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    if (!powerOfTwo(alignment)) {
        errno = EINVAL;
        return NULL;
    }
    return noted(__libc_memalign(alignment, size), size);
}

int posix_memalign(void** block, size_t alignment, size_t size) {
    if (alignment % sizeof(void*) != 0 || !powerOfTwo(alignment)) {
        return EINVAL;
    }
    void* got = noted(__libc_memalign(alignment, size), size);
    if (got == NULL && size != 0) {
        return ENOMEM;
    }
    *block = got;
    return 0;
}
