/*
 * Builds the failure line for an export that threw. bufferLeft, buffersLeft and noFileWritten
 * supply the closing clause, and reportFailure rethrows the exception in flight to pick its cause,
 * path and reason before printing.
 */
#include "inpaint/api/CallFailure.h"

#include <cstdio>
#include <new>

namespace mendlib {

LeftAsItWas bufferLeft() noexcept {
    return {"the buffer is left as it was"};
}

LeftAsItWas buffersLeft() noexcept {
    return {"the buffers are left as they were"};
}

LeftAsItWas noFileWritten(const char* outFile) noexcept {
    return {"no file was written to ", outFile};
}

void reportFailure(const char* call, const LeftAsItWas& left) noexcept {
    const char* cause = "an unknown failure";
    const char* path = nullptr;
    const char* reason = "";
    try {
        // This rethrows the exception currently being handled, which is why reportFailure may only
        // be called from inside a catch block.
        throw;
    } catch (const CallFailure& failure) {
        cause = failure.what();
        path = failure.path();
        reason = failure.reason().c_str();
    } catch (const std::bad_alloc&) {
        cause = "out of memory";
    } catch (const std::exception& error) {
        cause = error.what();
    } catch (...) {
    }
    std::fflush(stdout);  // the trace printed so far comes first
    // For example, with call doReadWrite, a CallFailure("cannot read", "in.jpg") and
    // noFileWritten("out.jpg"), this prints "doReadWrite: cannot read in.jpg; no file was written
    // to out.jpg".
    std::fprintf(stderr, "%s: %s%s%s%s%s; %s%s\n", call, cause, path ? " " : "", path ? path : "",
                 *reason != '\0' ? ": " : "", reason, left.text, left.file ? left.file : "");
}

}  // namespace mendlib
