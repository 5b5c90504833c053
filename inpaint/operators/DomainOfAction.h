// The grid of a fast march: a state per cell and, for the cells that take part, a node.
//
// Storage is compact so that a march over a large frame costs little beyond its cells: one
// 32-bit node number per grid cell (0 = no node) and a pool holding the nodes with their
// states. A cell without a node is CELL_OUTSIDE. Nodes live as long as the domain and keep
// their addresses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Psi2DValue.h"

class AnImage;

enum CellState { CELL_ALIVE = 0, CELL_TRIAL = 1, CELL_FAR = 2, CELL_OUTSIDE = 9 };

class DomainOfAction {
public:
    int cellCount = 0;  // cells the domain was built for (see the constructors)
    int width;
    int height;

    // Seed form: every interior cell FAR, the seed ALIVE (T 0) and its four neighbours TRIAL
    // (T 1). cellCount = (w - 1) * (h - 1) - 1.
    DomainOfAction(int w, int h, int x0, int y0);
    // Point-list form: the listed cells are TRIAL, with T 1 when a neighbour is not listed;
    // their unlisted neighbours form an ALIVE ring of T 0. cellCount = n.
    DomainOfAction(int w, int h, int n, const int* xs, const int* ys);
    // Mask form: the interior pixels of grey value > 0 are cells; those next to a pixel of
    // grey 0 are TRIAL (T 1), the others FAR; the outside neighbours of the TRIAL cells form
    // an ALIVE ring of T 0. cellCount = number of mask cells. With includeBorder, mask
    // pixels on the image's outer rows and columns are cells too (their edge test looks at
    // their in-image neighbours only).
    explicit DomainOfAction(AnImage* mask, bool includeBorder = false);
    virtual ~DomainOfAction();
    DomainOfAction(const DomainOfAction&) = delete;
    DomainOfAction& operator=(const DomainOfAction&) = delete;

    // Writes nothing.
    virtual void report(FILE* stream);

    bool inGrid(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height; }
    // The node of (x, y), or NULL.
    Psi2DValue* node(int x, int y) const {
        const uint32_t k = cellNode[index(x, y)];
        return k == 0 ? nullptr : &pool[k - 1];
    }
    int state(int x, int y) const {
        const uint32_t k = cellNode[index(x, y)];
        return k == 0 ? static_cast<int>(CELL_OUTSIDE) : static_cast<int>(states[k - 1]);
    }
    // Sets the state of a cell that has a node; cells without a node stay CELL_OUTSIDE.
    void setState(int x, int y, int s) {
        const uint32_t k = cellNode[index(x, y)];
        if (k != 0) {
            states[k - 1] = static_cast<unsigned char>(s);
        }
    }
    // Number of nodes and the node with a given number (0 .. nodeCount() - 1).
    int nodeCount() const { return static_cast<int>(pool.size()); }
    Psi2DValue* nodeAt(int k) { return &pool[k]; }
    // The nodes of the cells that start as candidates, ordered by x, then y.
    const std::vector<Psi2DValue*>& startCandidates() const { return trialOrder; }

private:
    struct FreeDeleter {
        void operator()(uint32_t* p) const { std::free(p); }
    };

    size_t index(int x, int y) const { return static_cast<size_t>(y) * width + x; }
    void allocateGrid(int w, int h);
    Psi2DValue* addNode(int x, int y, float t, int s);
    void addRing(int x, int y);
    void addRingCell(int x, int y);
    void buildFromMask(AnImage* mask, bool includeBorder);
    void collectTrialsByColumn();

    std::unique_ptr<uint32_t[], FreeDeleter> cellNode;  // node number + 1 per cell, row-major
    mutable std::vector<Psi2DValue> pool;
    std::vector<unsigned char> states;  // parallel to pool
    std::vector<Psi2DValue*> trialOrder;
};
