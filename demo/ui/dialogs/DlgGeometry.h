// Parameter dialogs of the geometry commands: Rotate, Resample (size factor or pixel size,
// linked fields) and Skew (slopes and angles recomputed from the skew in pixels).
#pragma once

#include <QCheckBox>

#include "demo/ui/dialogs/ParamDialog.h"

class DlgRotate : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgRotate(QWidget* parent = nullptr);
    FloatField* angle;         // degrees
    QComboBox* interpolation;  // 0..6
    QComboBox* overflow;       // 0..6
    CheckField* keepSize;
};

class DlgResample : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgResample(QWidget* parent = nullptr);
    // Presets of the caller: the image's size and aspect (width / height).
    uint32_t imageWidth = 0, imageHeight = 0;
    float aspect = 1.0f;

    FloatField* factor;
    ULongField* width;
    ULongField* height;
    QButtonGroup* mode;  // 0 "Size factor", 1 "Pixel Width x Height"
    CheckField* keepAspect;
    QComboBox* interpolation;  // 0..7
    // 1 when "Size factor" is checked, else 0.
    int sizeMode() const { return mode->checkedId() == 0 ? 1 : 0; }

    void onWidthEdited();
    void onHeightEdited();
    void onFactorEdited();
};

class DlgSkew : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgSkew(QWidget* parent = nullptr);
    uint32_t imageWidth = 1, imageHeight = 1;

    CheckField* interpolate;
    LongField* pivotX;
    LongField* pivotY;
    FloatField* skewX;
    FloatField* skewY;
    FloatField* angleX;
    FloatField* angleY;
    FloatField* slopeX;
    FloatField* slopeY;

    // Recomputes slopes and angles from the skew fields.
    void recompute();

  protected:
    void onInit() override { recompute(); }
};
