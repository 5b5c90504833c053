// The Options dialog: JPEG quality, resolutions, the codec options of TIFF, GIF, PNG and
// JPEG, and the EXIF record of a JPEG document.
#pragma once

#include "demo/ui/dialogs/ParamDialog.h"
#include "platform/kit/codecs/jpeg/KitImageJPG.h"

class DlgOptions : public ParamDialog {
    Q_OBJECT
  public:
    explicit DlgOptions(QWidget* parent = nullptr);
    ByteField* quality;  // 1..255
    LongField* xDpi;     // 0..10000
    ULongField* yDpi;    // 0..10000
    // Presets and results: the codec options of each format.
    uint32_t tiffOption = 0, gifOption = 0, jpegOption = 0, pngOption = 0;
    const KitImageJPG* jpegInfo = nullptr;

    QButtonGroup* tiff;
    QButtonGroup* gif;
    QButtonGroup* png;
    QButtonGroup* jpeg;
    CheckField* optimize;
    QWidget* exifButton;

  protected:
    void onInit() override;
    bool onOK() override;
};

// Radio index of a TIFF option on opening, and the option of a radio index.
int tiffRadioOf(uint32_t option);
uint32_t tiffOptionOf(int radio);
