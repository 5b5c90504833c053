// Min-heap (array form) of march candidates ordered by T; every node keeps its own position
// in `heapIndex`, so a changed key is re-sorted from where the node stands. The tie rules
// decide the march order: a node equal to its smaller child moves down, a node equal to its
// parent stays, and of two equal children the right one is taken.
// Note the names: reorderUp sifts toward the leaves, reorderDown toward the root.
//
// The heap keeps a copy of each entry's T beside the entry, so that sifting compares within
// the heap's own arrays instead of visiting the nodes. A node's T therefore changes, while
// the node is in the heap, only followed by updateData (re-sort) or refreshKey (no re-sort):
// every march that lowers a queued candidate's T (distance, transport, similar-pixel and
// path-tracking marches) keeps to this.
// The arrays grow on demand up to `capacity`; the heap does not own its nodes.
#pragma once

#include <vector>

#include "inpaint/operators/fmm/Psi2DValue.h"

class CandidateHeapList {
  public:
    int capacity;
    int count = 0;
    std::vector<Psi2DValue*> entries;
    std::vector<float> keys;  // keys[i] is the T of entries[i]

    explicit CandidateHeapList(int capacity);

    void insertData(Psi2DValue* node);
    // Removes the root; nothing on an empty heap.
    void removeFirstValue();
    // Restores the order after the node's T has changed.
    void updateData(Psi2DValue* node);
    // Takes over the node's changed T without re-sorting (the heap then compares the new T).
    void refreshKey(Psi2DValue* node);
    void reorderUp(int i);
    void reorderDown(int i);
    void output();

    // The candidate of smallest T, or NULL.
    Psi2DValue* first() const { return count > 0 ? entries[0] : nullptr; }

  private:
    void siftTowardLeaves(int i);
    void siftTowardRoot(int i);
    void place(int i, Psi2DValue* node, float key) {
        entries[i] = node;
        keys[i] = key;
        node->heapIndex = i;
    }
};
