// The up to four neighbours gathered around the cell taken in one march step. The set does
// not own the nodes.
#pragma once

#include <cstdio>

#include "inpaint/operators/fmm/Psi2DValue.h"

class NeigbourSet {
  public:
    int count = 0;
    int capacity = 4;
    Psi2DValue* nodes[4] = {nullptr, nullptr, nullptr, nullptr};

    // Appends the node while fewer than four are held; a fifth is ignored.
    void add(Psi2DValue* node) {
        if (count < capacity) {
            nodes[count++] = node;
        }
    }
    void write(FILE* stream);
};
