// The grid of a fast march: a state per cell and, for the cells that take part, a node.
//
// Storage is compact so that a march over a large frame costs little beyond its cells: one
// 32-bit word per grid cell (node number and state, in blocks of 8 x 8 cells) and a pool
// holding the nodes. A cell without a node is CELL_OUTSIDE. Nodes live as long as the domain and
// keep their addresses. The grid is read as three arrays through accessors of the same shape:
//   nodes(y * width + x)    the node of (x, y), or NULL (row after row);
//   states(x * height + y)  the state of (x, y) (column after column);
//   columns(x)[y]           the state of (x, y) through column x.
//
// Contract with the candidate heap: the heap sorts on keys it caches when a node is queued
// (CandidateHeapList::keys), not on the node's T. A march that changes the T of a node that
// is in the heap (heapIndex >= 0 and state CELL_TRIAL) calls updateData(node) afterwards to
// re-sort it, or refreshKey(node) when the order cannot change. Changing T without either
// call leaves the heap ordering on the old value.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "inpaint/operators/fmm/NodePool.h"
#include "inpaint/operators/fmm/Psi2DValue.h"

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
    // their unlisted neighbours form an ALIVE ring of T 0. cellCount = n. Points outside the
    // interior (1 .. w - 2, 1 .. h - 2) are no cells.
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
    bool interior(int x, int y) const {
        return x >= 1 && x <= width - 2 && y >= 1 && y <= height - 2;
    }
    // The node of (x, y), or NULL.
    Psi2DValue* node(int x, int y) const {
        const uint32_t k = cellNode[index(x, y)] & kNodeMask;
        return k == 0 ? nullptr : &pool[k - 1];
    }
    int state(int x, int y) const {
        const uint32_t c = cellNode[index(x, y)];
        return (c & kNodeMask) == 0 ? static_cast<int>(CELL_OUTSIDE)
                                    : static_cast<int>(c >> kStateShift);
    }
    // Sets the state (one of the CellState values) of a cell that has a node; cells without
    // a node stay CELL_OUTSIDE.
    void setState(int x, int y, int s) {
        uint32_t& c = cellNode[index(x, y)];
        if ((c & kNodeMask) != 0) {
            c = (static_cast<uint32_t>(s) << kStateShift) | (c & kNodeMask);
        }
    }
    // The grid read as its three arrays (see the top of this file).
    Psi2DValue* nodes(int k) const { return node(k % width, k / width); }
    int states(int k) const { return state(k / height, k % height); }
    // Column x of the states: columns(x)[y] is the state of (x, y).
    class StateColumn {
      public:
        StateColumn(const DomainOfAction& d, int x) : domain(d), column(x) {}
        int operator[](int y) const { return domain.state(column, y); }

      private:
        const DomainOfAction& domain;
        int column;
    };
    StateColumn columns(int x) const { return StateColumn(*this, x); }

    // Number of nodes and the node with a given number (0 .. nodeCount() - 1).
    int nodeCount() const { return static_cast<int>(pool.size()); }
    Psi2DValue* nodeAt(int k) { return &pool[k]; }
    // The nodes of the cells that start as candidates, ordered by x, then y.
    const std::vector<Psi2DValue*>& startCandidates() const { return trialOrder; }

  private:
    // Cell words live in their own anonymous mapping (zero-filled by the system, large pages
    // where available: the march reads them at random over the whole frame). A domain clears
    // the words it set when it ends and leaves the mapping for the next domain, so a march pays
    // for the cells of its mask, not for a fresh grid of the whole frame.
    struct CellWords {
        uint32_t* words = nullptr;
        size_t bytes = 0;
        CellWords() = default;
        void allocate(size_t count);
        // Gives the mapping, all zero again, to the next domain (or back to the system).
        void release();
        CellWords(const CellWords&) = delete;
        CellWords& operator=(const CellWords&) = delete;
        ~CellWords();
        uint32_t& operator[](size_t i) const { return words[i]; }
        uint32_t* get() const { return words; }
    };

    // Cells are stored in blocks of 8 x 8 (row after row inside a block, blocks row after row):
    // a cell and its four neighbours mostly share one or two cache lines, which matters as the
    // march jumps between the fronts of all the mask's parts.
    static constexpr int kBlockShift = 3;
    static constexpr int kBlockMask = (1 << kBlockShift) - 1;
    size_t index(int x, int y) const {
        const size_t block = static_cast<size_t>(y >> kBlockShift) * blocksPerRow +
                             static_cast<size_t>(x >> kBlockShift);
        return (block << (2 * kBlockShift)) |
               static_cast<size_t>(((y & kBlockMask) << kBlockShift) | (x & kBlockMask));
    }
    void allocateGrid(int w, int h);
    Psi2DValue* addNode(int x, int y, float t, int s);
    void addRing(int x, int y);
    void addRingCell(int x, int y);
    void buildFromMask(AnImage* mask, bool includeBorder);
    void sortByColumn(const std::vector<Psi2DValue*>& cells);

    // Per cell, in its block: the node number + 1 in the low bits (0: no node), the state in
    // the top four bits, so that a state is read without visiting the node.
    static constexpr int kStateShift = 28;
    static constexpr uint32_t kNodeMask = (1u << kStateShift) - 1;

    size_t blocksPerRow = 0;
    CellWords cellNode;
    NodePool pool;
    std::vector<Psi2DValue*> trialOrder;
};
