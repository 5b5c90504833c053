/*
 * Prints the held count, then has each held node report to the same stream; a plain Psi2DValue
 * writes nothing there, so only the header and a blank line appear.
 */
#include "inpaint/operators/fmm/NeigbourSet.h"

void NeigbourSet::write(FILE* stream) {
    std::fprintf(stream, "NeigbourSet(%d)\n", count);
    std::fflush(stream);
    for (int i = 0; i < count; ++i) {
        nodes[i]->report(stream);
    }
    std::fprintf(stream, "\n");
    std::fflush(stream);
}
