/*
 * Shows one check box per save option bit and keeps the chosen bits in a file-wide value shared by
 * every dialog. A dialog reads that value when it is built and OK replaces it; options and
 * setOptions read and set it directly.
 */
#include "demo/ui/rawscan/DlgNBXSaveTiff.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "demo/ui/framework/WholeTitle.h"
#include "demo/ui/rawscan/NbxDialogWidgets.h"
#include "demo/rawscan/RawScanSave.h"

namespace {

int g_saveOptions = kNbxSaveDefaultOptions;

struct Box {
    int bit;
    const char* text;
};
// Order matches boxes_ by index; box and onOk map between bits and boxes through it.
constexpr Box kBoxes[5] = {{kNbxSaveImage, "Save Image"},
                           {kNbxSaveIrImage, "Save IR Image"},
                           {kNbxDeleteFiles, "Delete NBX files"},
                           {kNbxCloseCurrent, "Close Current"},
                           {kNbxLoadNext, "Load Next"}};

}  // namespace

DlgNBXSaveTiff::DlgNBXSaveTiff(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Save 48-bits Tiff");
    auto* layout = new QVBoxLayout(this);
    for (size_t i = 0; i < boxes_.size(); ++i) {
        boxes_[i] = new QCheckBox(kBoxes[i].text, this);
        // The box text doubles as its object name.
        boxes_[i]->setObjectName(kBoxes[i].text);
        // "Save IR Image" starts unticked for each scan: a tick left from the previous scan
        // would quietly write another large file.
        const bool shown = kBoxes[i].bit != kNbxSaveIrImage;
        boxes_[i]->setChecked(shown && (g_saveOptions & kBoxes[i].bit) != 0);
        layout->addWidget(boxes_[i]);
    }
    addNbxOkCancel(this, layout, [this] { onOk(); });
    keepTitleWhole(this);
}

int DlgNBXSaveTiff::options() {
    return g_saveOptions;
}

void DlgNBXSaveTiff::setOptions(int bits) {
    g_saveOptions = bits;
}

// Null for a bit not in the table.
QCheckBox* DlgNBXSaveTiff::box(int bit) const {
    for (size_t i = 0; i < boxes_.size(); ++i)
        if (kBoxes[i].bit == bit)
            return boxes_[i];
    return nullptr;
}

void DlgNBXSaveTiff::onOk() {
    int bits = 0;
    // Every ticked box counts, Save IR Image included, though the next dialog starts with that box
    // unticked.
    for (size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->isChecked())
            bits |= kBoxes[i].bit;
    g_saveOptions = bits;
    accept();
}
