// The drawing-work budget of the metafile players: each drawing call is paid for before it is
// done, in units of about one pixel written; once the budget cannot pay, drawing stops and the
// picture is refused with kTooMuchDrawingWork.
#pragma once

#include <cstdint>

namespace wmf {

inline constexpr const char* kTooMuchDrawingWork = "the picture needs too much drawing work";
// The text of a play stopped by the image's escape value, as the kit's other readers say it.
inline constexpr const char* kCancelled = "Cancelled";

class DrawingBudget {
  public:
    explicit DrawingBudget(uint64_t units) : left_(units) {}
    // Charges `units` of work; false (and exhausted from then on) when the budget cannot pay.
    bool charge(uint64_t units) {
        if (exhausted_ || units > left_) {
            exhausted_ = true;
            return false;
        }
        left_ -= units;
        return true;
    }
    bool exhausted() const { return exhausted_; }

  private:
    uint64_t left_;
    bool exhausted_ = false;
};

}  // namespace wmf
