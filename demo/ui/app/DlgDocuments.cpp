/*
 * Builds three parameter dialogs whose drop-down lists offer the open documents that hold an
 * image. documentsWithImage walks the application's document template, documentList turns the
 * result into a combo box whose item data is the document pointer, and chosen reads that pointer
 * back. DlgCombine and DlgFFT only collect choices. DlgMix also draws a scaled-down preview of the
 * mix when a list changes, when Refresh is pressed and on OK.
 */
#include "demo/ui/app/DlgDocuments.h"

#include <QFormLayout>
#include <algorithm>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "platform/ui/IconButton.h"
#include "platform/kit/KitImage.h"
#include "demo/ui/framework/KitQImage.h"

std::vector<CDemoDoc*> documentsWithImage() {
    std::vector<CDemoDoc*> docs;
    CDemoApp* app = theApp();
    // Without an application or template the result is empty, so every list then holds only
    // "(None)" or nothing.
    if (app == nullptr || app->docTemplate() == nullptr)
        return docs;
    for (CDocument* d : app->docTemplate()->documents())
        if (auto* doc = dynamic_cast<CDemoDoc*>(d); doc != nullptr && doc->HasImage())
            docs.push_back(doc);
    return docs;
}

namespace {

QComboBox* documentList(QWidget* parent, bool withNone) {
    auto* box = new QComboBox(parent);
    // Item 0 is "(None)" and carries a null pointer, so chosen returns null for it.
    if (withNone)
        box->addItem("(None)", QVariant::fromValue<void*>(nullptr));
    for (CDemoDoc* doc : documentsWithImage())
        box->addItem(doc->GetTitle(), QVariant::fromValue<void*>(doc));
    // The first entry is selected, or none (index -1) when the box is empty.
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    return box;
}

CDemoDoc* chosen(const QComboBox* box) {
    // Both an empty box and the "(None)" item give null, so callers must check the result.
    if (box->currentIndex() < 0)
        return nullptr;
    return static_cast<CDemoDoc*>(box->currentData().value<void*>());
}

}  // namespace

DlgCombine::DlgCombine(QWidget* parent) : ParamDialog(parent, "Combine") {
    const char* labels[4] = {"Red / H / Y / X", "Green / S / U / I / Y", "Blue / L / V / Q / Z",
                             "Alpha"};
    // Starting channel per row, as an index into gray, red, green, blue: the red row starts on red
    // (1), green on 2, blue on 3 and alpha on gray (0).
    const int starts[4] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
        // Only the alpha row (i == 3) offers "(None)".
        sources[i] = documentList(this, i == 3);
        channels[i] = combo({"gray", "red", "green", "blue"}, starts[i]);
        auto* row = new QHBoxLayout;
        row->addWidget(sources[i], 1);
        row->addWidget(channels[i]);
        form()->addRow(labels[i], row);
    }
    colorSpace = combo({"RGB", "HSL", "YUV", "YIQ", "XYZ"}, 0);
    form()->addRow("Color Space", colorSpace);
}

CDemoDoc* DlgCombine::source(int i) const {
    return chosen(sources[i]);
}

DlgFFT::DlgFFT(QWidget* parent) : ParamDialog(parent, "FFT") {
    real = documentList(this, true);
    imaginary = documentList(this, true);
    form()->addRow("Real", real);
    form()->addRow("Imaginary", imaginary);
    inverse = field<CheckField>("Inverse", false);
    magnitude = field<CheckField>("Compute magnitude", false);
    force = field<CheckField>("Force FFT", true);
    for (CheckField* c : {inverse, magnitude, force})
        form()->addRow(c->widget());
}

CDemoDoc* DlgFFT::realDoc() const {
    return chosen(real);
}

CDemoDoc* DlgFFT::imaginaryDoc() const {
    return chosen(imaginary);
}

bool DlgFFT::onOK() {
    // OK is refused only when both lists are on "(None)"; a real or an imaginary part alone is
    // enough.
    return realDoc() != nullptr || imaginaryDoc() != nullptr;
}

DlgMix::DlgMix(QWidget* parent) : ParamDialog(parent, "Mix") {
    destination = documentList(this, false);
    source = documentList(this, false);
    // With two or more documents, destination starts on the second and source on the first, so
    // they differ by default.
    if (destination->count() >= 2)
        destination->setCurrentIndex(1);
    form()->addRow("Dst :", destination);
    form()->addRow("Src :", source);
    operation = new QComboBox(this);
    // The codes do not follow list order (OpScreen is 9 but fifth), so op() reads the item data
    // and never the index.
    const std::pair<const char*, int> ops[] = {
        {"OpAdd", 0},  {"OpAnd", 1},     {"OpXor", 2},     {"OpOr", 3},  {"OpScreen", 9},
        {"OpMask", 4}, {"OpSrcCopy", 5}, {"OpDstCopy", 6}, {"OpSub", 7}, {"OpSrcBlend", 8}};
    for (auto [name, value] : ops)
        operation->addItem(name, value);
    operation->setCurrentIndex(1);
    form()->addRow("OpType :", operation);
    xOffset = field<IntField>(0);
    yOffset = field<IntField>(0);
    form()->addRow("X offset :", xOffset->widget());
    form()->addRow("Y offset :", yOffset->widget());
    mixAlpha = field<CheckField>("Mix alpha channel", false);
    form()->addRow(mixAlpha->widget());
    preview = new QLabel(this);
    preview->setObjectName("preview");
    preview->setFixedSize(200, 200);
    preview->setAlignment(Qt::AlignCenter);
    form()->addRow(preview);
    IconButton* refresh = iconButton("Refresh Preview");
    form()->addRow(refresh);
    connect(refresh, &QPushButton::clicked, this, &DlgMix::refreshPreview);
    // The offset fields and the alpha box have no signal here, so their edits show only after
    // Refresh or OK.
    for (QComboBox* box : {destination, source, operation})
        connect(box, &QComboBox::currentIndexChanged, this, &DlgMix::refreshPreview);
}

CDemoDoc* DlgMix::destinationDoc() const {
    return chosen(destination);
}

CDemoDoc* DlgMix::sourceDoc() const {
    return chosen(source);
}

int DlgMix::op() const {
    return operation->currentData().toInt();
}

void DlgMix::refreshPreview() {
    (void)xOffset->read();
    (void)yOffset->read();
    (void)mixAlpha->read();
    CDemoDoc* dst = destinationDoc();
    CDemoDoc* src = sourceDoc();
    if (dst == nullptr || src == nullptr || !dst->HasImage() || !src->HasImage()) {
        preview->setPixmap(QPixmap());
        return;
    }
    const KitImage& d = *dst->image;
    const double larger = std::max(d.GetWidth(), d.GetHeight());
    // Both pictures shrink by one factor taken from the destination's larger side and capped at 1:
    // a 1000x500 destination gives 0.2, so it becomes 200x100 and a 400x300 source becomes 80x60.
    const double scale = std::min(1.0, 200.0 / larger);
    KitImage smallDst(d);
    KitImage smallSrc(*src->image);
    smallDst.Resample(int64_t(d.GetWidth() * scale), int64_t(d.GetHeight() * scale), 1);
    smallSrc.Resample(int64_t(src->image->GetWidth() * scale),
                      int64_t(src->image->GetHeight() * scale), 1);
    KitImage mixed(smallDst);
    // Offsets scale too, so an X offset of 50 at scale 0.2 moves the source 10 preview pixels.
    mixed.Mix(smallSrc, op(), int(xOffset->value * scale), int(yOffset->value * scale),
              mixAlpha->value);
    if (mixAlpha->value) {
        KitRGBQuad white;
        white.red = white.green = white.blue = 255;
        mixed.SetTransColor(white);
        mixed.AlphaDelete();
    }
    preview->setPixmap(QPixmap::fromImage(kitToQImage(mixed)));
}

bool DlgMix::onOK() {
    // OK always succeeds, after redrawing the preview.
    refreshPreview();
    return true;
}
