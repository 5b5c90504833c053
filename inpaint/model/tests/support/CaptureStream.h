// Text written to a C stream, captured in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

template <class F>
std::string captureStream(F write) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    write(f);
    std::fclose(f);
    std::string text(buf, len);
    std::free(buf);
    return text;
}
