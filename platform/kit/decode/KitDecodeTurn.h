// The turns of the decode helpers of this process: no more than kitDecodesAtOnce() run at once,
// so that a busy program's decodes share the cores it may run on instead of each getting a
// sliver of them.
#pragma once

class KitImage;

// One turn, held while it lives. The wait for it looks at the image's escape value every 10 ms
// (that value is no signal) and ends without a turn when it goes above 0.
class KitDecodeTurn {
  public:
    explicit KitDecodeTurn(const KitImage& image);
    ~KitDecodeTurn();
    KitDecodeTurn(const KitDecodeTurn&) = delete;
    KitDecodeTurn& operator=(const KitDecodeTurn&) = delete;

    bool taken() const { return taken_; }

  private:
    bool taken_ = false;
};

// How many decodes of this process wait for a turn now.
int kitDecodesWaitingForATurn();
