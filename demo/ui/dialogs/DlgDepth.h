// Parameter dialogs of the colour-depth commands: Decrease Bpp, Increase Bpp and Dither.
#pragma once

#include "demo/ui/dialogs/ParamDialog.h"

class DlgDecreaseBpp : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgDecreaseBpp(QWidget* parent = nullptr, int presetBits = 4);
    QButtonGroup* bits;     // 0 "1", 1 "4", 2 "8"
    QButtonGroup* palette;  // 0 "Standard", 1 "Optimized"
    CheckField* errorDiffusion;
    CheckField* limitColors;
    LongField* maxColors;  // 2..256

    // Results after OK.
    int bitsPerPixel = 4;
    int method = 1;  // 1 optimized
    bool diffusion = false;
    int colors = 256;

  protected:
    bool onOK() override;
};

class DlgIncreaseBpp : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgIncreaseBpp(QWidget* parent = nullptr, int presetBits = 24);
    QButtonGroup* bits;  // 0 "4", 1 "8", 2 "24"
    int bitsPerPixel() const;
};

class DlgDither : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgDither(QWidget* parent = nullptr);
    QButtonGroup* methods;
    int method() const;
};

// The colour count Decrease Bpp hands on: without the limit 2, 16 or 256 for 1, 4 or 8 bits;
// with it the typed number, lowered to that when larger.
int decreaseBppColors(int bits, bool limit, int typed);
