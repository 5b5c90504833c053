// The resident memory of the test's process, from the kernel's own count of its pages.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdio>

// Resident bytes of this process (/proc/self/statm); 0 when it cannot be read.
inline std::size_t residentBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    unsigned long pages = 0, resident = 0;
    const bool read = statm != nullptr && std::fscanf(statm, "%lu %lu", &pages, &resident) == 2;
    if (statm != nullptr) {
        std::fclose(statm);
    }
    return read ? resident * std::size_t(::sysconf(_SC_PAGESIZE)) : 0;
}

// The same in whole megabytes.
inline long residentMegabytes() {
    return long(residentBytes() >> 20);
}
