// The repeating wrapper of every filter root: n runs of a filter step, each reading the
// result of the previous one from a working copy.
#pragma once

// step(work, out) returns the object holding its result, or null when it made none; then the
// repetition stops and the previous out is returned. With n <= 0 the result is out, or a new
// copy of in when out is null.
template <class P, class Step>
P* repeatFilter(int n, P* in, P* out, Step step) {
    if (out == nullptr) {
        out = in->copy();
    }
    P* work = in->copy();
    for (int k = 0; k < n; ++k) {
        P* result = step(work, out);
        if (result == nullptr) {
            break;
        }
        out = result;
        work->set(*out);
    }
    delete work;
    return out;
}
