// Fast-marching operator: propagates arrival values T outward from the cells that start as
// candidates (the edge of a mask, a list of cells, or a seed) across a DomainOfAction,
// always taking the candidate of smallest T next and updating its four neighbours with the
// first-order quadratic update. On its own it turns a mask into a distance map or lists the
// mask's pixels in march order; subclasses override the selection, potential and data steps.
//
// Step budget: the counter is raised before it is tested, so a march takes at most
// maxIterations - 1 cells; setData gives a mask of n pixels the budget n.
#pragma once

#include <memory>

#include "inpaint/operators/core/AnImageOp.h"
#include "inpaint/operators/fmm/CandidateHeapList.h"
#include "inpaint/operators/fmm/DomainOfAction.h"
#include "inpaint/operators/fmm/NeigbourSet.h"

class RImage;

class DistanceFMM : public AnImageOp {
  public:
    DistanceFMM();
    ~DistanceFMM() override;

    using AnImageOp::filter;
    using AnImageOp::report;
    using AnImageOp::selectedFilter;
    // Distance map of the mask src (pixels of non-zero grey) into dst, or into a copy of src
    // when dst is NULL: the ring around the mask 0, the largest T 255.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    // The same march over mask, written into dst or a copy of src.
    AnImage* selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override;

    // Potential of a cell: FMM_NO_VALUE outside the domain, else `speed`.
    virtual double getPotential(int x, int y);
    // The candidate to take next (the heap's first), or NULL.
    virtual Psi2DValue* select();
    // Gathers the TRIAL and FAR neighbours of (x, y) into the neighbour set.
    virtual void getSelectionNeighbour(int x, int y);
    // First-order update of the T of (x, y) from its four neighbours.
    virtual void resolve(int x, int y);
    virtual void setData(int w, int h, int n, int* xs, int* ys);
    virtual void setData(AnImage* mask);
    virtual int getMaxIterations();
    virtual int numberOfIteration();
    virtual void setIteration(int count);
    // One march step; false when the budget is used up, no candidate is left, or the taken
    // cell's potential stops the march.
    virtual bool iterate();
    virtual bool iterate(int* x, int* y);
    virtual bool iterate(int* x, int* y, double* t);
    // Runs the march and writes T of every non-outside cell into out, or into a new plane
    // (filled with -1.0, owned by the caller) when out is NULL.
    virtual RImage* compute(RImage* out);
    // Runs the march over mask and returns the cells taken, in march order (forward) or
    // reversed, in new[] arrays owned by the caller; *n is the number of cells taken.
    virtual void sortedArea(AnImage* mask, int* n, int** xs, int** ys, bool forward);
    virtual void sortedArea(AnImage* mask, int* n, int** xs, int** ys, double** ts, bool forward);
    // Writes nothing.
    virtual void report();

  protected:
    // Installs a new domain and heap and inserts the domain's starting candidates, those
    // outside the interior only when withBorder is set.
    void startMarch(std::unique_ptr<DomainOfAction> d, int budget, bool withBorder);
    void runMarch();
    void writeDistanceMap(AnImage* dst);
    void runSortedArea(AnImage* mask, int* n, int** xs, int** ys, double** ts, bool forward);
    double nodeT(int x, int y) const {
        const Psi2DValue* p = domain->node(x, y);
        return p != nullptr ? static_cast<double>(p->T) : FMM_NO_VALUE;
    }

    int iterationCount = 0;
    double lastT = FMM_NO_VALUE;
    double speed = 1.0;
    std::unique_ptr<NeigbourSet> neighbours;
    std::unique_ptr<CandidateHeapList> candidates;
    int maxIterations = 1;
    int width = 0;
    int height = 0;
    std::unique_ptr<DomainOfAction> domain;
    int selX = 0;
    int selY = 0;
};
