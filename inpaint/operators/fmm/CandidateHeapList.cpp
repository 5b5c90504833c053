#include "inpaint/operators/fmm/CandidateHeapList.h"

#include <cstdio>

CandidateHeapList::CandidateHeapList(int cap) : capacity(cap) {}

void CandidateHeapList::insertData(Psi2DValue* node) {
    if (static_cast<size_t>(count) >= entries.size()) {
        entries.push_back(nullptr);
        keys.push_back(0.0f);
    }
    place(count, node, node->T);
    ++count;
    siftTowardRoot(count - 1);
}

void CandidateHeapList::removeFirstValue() {
    if (count == 0) {
        return;
    }
    --count;
    place(0, entries[count], keys[count]);
    siftTowardLeaves(0);
}

void CandidateHeapList::updateData(Psi2DValue* node) {
    const int i = node->heapIndex;
    keys[i] = node->T;
    siftTowardLeaves(i);
    siftTowardRoot(i);
}

void CandidateHeapList::refreshKey(Psi2DValue* node) {
    const int i = node->heapIndex;
    if (i >= 0 && i < count && entries[i] == node) {
        keys[i] = node->T;
    }
}

void CandidateHeapList::reorderUp(int i) {
    keys[i] = entries[i]->T;
    siftTowardLeaves(i);
}

void CandidateHeapList::reorderDown(int i) {
    keys[i] = entries[i]->T;
    siftTowardRoot(i);
}

// The node at i moves down while its T is not below its smaller child's (the right child on
// equal children); the children it passes move up one level.
void CandidateHeapList::siftTowardLeaves(int i) {
    Psi2DValue* node = entries[i];
    const float t = keys[i];
    for (;;) {
        const int l = 2 * i + 1;
        if (l >= count) {
            break;
        }
        int k = l;
        if (l + 1 < count && keys[l] >= keys[l + 1]) {
            k = l + 1;
        }
        if (t < keys[k]) {
            break;
        }
        place(i, entries[k], keys[k]);
        i = k;
    }
    place(i, node, t);
}

// The node at i moves up while its T is below its parent's.
void CandidateHeapList::siftTowardRoot(int i) {
    Psi2DValue* node = entries[i];
    const float t = keys[i];
    while (i != 0) {
        const int p = (i - 1) / 2;
        if (t >= keys[p]) {
            break;
        }
        place(i, entries[p], keys[p]);
        i = p;
    }
    place(i, node, t);
}

void CandidateHeapList::output() {
    std::printf("CandidateHeapList of %d elments, max size=%d\n", count, capacity);
}
