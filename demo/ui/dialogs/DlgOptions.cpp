/*
 * Builds the Options dialog and maps the stored codec options to radio states and back. onInit
 * reads the preset members into the radios and the optimize box, and onOK writes the checked
 * states back into the same members, so they serve as both presets and results.
 */
#include "demo/ui/dialogs/DlgOptions.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/ui/DialogSeam.h"
#include "demo/edit/ExifText.h"
#include "platform/ui/IconButton.h"

namespace {
// Indexed by TIFF radio; tiffRadioOf is its inverse.
const uint32_t kTiffOptions[7] = {0, 1, 2, 4, 32773, 7, 5};
}

int tiffRadioOf(uint32_t option) {
    switch (option) {
        case 1:
            return 1;
        case 2:
            return 2;
        // Options 3 and 4 share radio 3, which maps back to 4, so a preset of 3 comes back as 4
        // after OK; any unlisted option opens on the default radio.
        case 3:
        case 4:
            return 3;
        case 32773:
            return 4;
        case 7:
            return 5;
        case 5:
            return 6;
        default:
            return 0;
    }
}

uint32_t tiffOptionOf(int radio) {
    return radio >= 0 && radio < 7 ? kTiffOptions[radio] : 0;
}

DlgOptions::DlgOptions(QWidget* parent) : ParamDialog(parent, "Options") {
    quality = field<ByteField>(uint8_t(90));
    quality->setRange(1, 255);
    form()->addRow("JPEG quality [0 ... 100]", quality->widget());
    xDpi = field<LongField>(96);
    xDpi->setRange(0, 10000);
    form()->addRow("X resolution [DPI]", xDpi->widget());
    yDpi = field<ULongField>(96u);
    yDpi->setRange(0, 10000);
    form()->addRow("Y resolution [DPI]", yDpi->widget());
    auto* codecs = new QHBoxLayout;
    // TIFF sits in the row, GIF and PNG stack in a middle column, and JPEG comes last.
    tiff = radios("TIFF", {"Default : auto", "none", "RLE", "Fax", "Packbits", "Jpeg", "LZW"}, 0,
                  codecs);
    auto* middle = new QVBoxLayout;
    gif = radios("GIF", {"Default : LZW", "None", "RLE"}, 0, middle);
    png = radios("PNG", {"Default : not interlaced", "interlaced"}, 0, middle);
    codecs->addLayout(middle);
    jpeg = radios("JPEG", {"Default : baseline", "progressive"}, 0, codecs);
    form()->addRow(codecs);
    optimize = field<CheckField>("Optimize", false);
    form()->addRow(optimize->widget());
    IconButton* exif = iconButton("Exif");
    exifButton = exif;
    form()->addRow(exif);
    connect(exif, &QPushButton::clicked, this, [this] {
        if (jpegInfo == nullptr)
            return;
        dialogs().message(
            this, MessageRequest{QString::fromStdString(exifText(jpegInfo->GetExifInfo())), "EXIF",
                                 MessageButtons::Ok, MessageIcon::Question});
    });
}

void DlgOptions::onInit() {
    tiff->button(tiffRadioOf(tiffOption))->setChecked(true);
    gif->button(gifOption == 1 || gifOption == 2 ? int(gifOption) : 0)->setChecked(true);
    png->button(pngOption == 1 ? 1 : 0)->setChecked(true);
    // Bit 16 of the JPEG option marks progressive and bit 8 optimize, so 24 checks both.
    jpeg->button((jpegOption & 16) ? 1 : 0)->setChecked(true);
    optimize->value = (jpegOption & 8) != 0;
    optimize->show();
    // Exif is offered only for a JPEG document that has an EXIF record.
    exifButton->setEnabled(jpegInfo != nullptr && jpegInfo->HasExif());
}

bool DlgOptions::onOK() {
    tiffOption = tiffOptionOf(tiff->checkedId());
    // No checked GIF radio (-1) stores 0.
    gifOption = uint32_t(gif->checkedId() < 0 ? 0 : gif->checkedId());
    pngOption = png->checkedId() == 1 ? 1 : 0;
    jpegOption = (jpeg->checkedId() == 1 ? 16u : 0u) + (optimize->value ? 8u : 0u);
    return true;
}
