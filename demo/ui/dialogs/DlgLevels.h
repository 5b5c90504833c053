// Parameter dialogs of one or a few values: Threshold, Opacity, Gamma, JPEG compression,
// Repair and Colorize.
#pragma once

#include "demo/ui/dialogs/ParamDialog.h"

class DlgThreshold : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgThreshold(QWidget* parent = nullptr);
    ByteField* level;
};

class DlgOpacity : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgOpacity(QWidget* parent = nullptr);
    ByteField* level;
};

class DlgGamma : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgGamma(QWidget* parent = nullptr);
    FloatField* gamma;  // no range: the kit refuses what it cannot do
};

class DlgJpegCompression : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgJpegCompression(QWidget* parent = nullptr);
    LongField* level;      // 0..255
    QButtonGroup* format;  // 0 JPEG, 1 JPEG 2000
};

class DlgRepair : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgRepair(QWidget* parent = nullptr);
    FloatField* radius;
    IntField* iterations;  // 1..50
    QComboBox* colorSpace;
};

class DlgColorize : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgColorize(QWidget* parent = nullptr);
    ByteField* hue;
    ByteField* saturation;
    LongField* red;
    LongField* green;
    LongField* blue;
    ByteField* blend;    // percent
    QButtonGroup* mode;  // 0 "HSL", 1 "RGB"
    bool hslMode() const { return mode->checkedId() == 0; }

    // The colour "Colors..." starts from, and what a chosen colour sets, in the current mode.
    QColor startColor() const;
    void takeColor(const QColor& color);

  private:
    void chooseColor();
};

// The colour spaces of Repair and Combine.
QStringList colorSpaceNames();
