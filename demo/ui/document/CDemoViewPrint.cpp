// Printing and print preview of the view's image: one page, the image at its own DPI.
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/KitQImage.h"

QRect CDemoView::printRect(int deviceDpiX, int deviceDpiY, const KitImage& image) {
    const int64_t imageDpiX = image.GetXDPI() > 0 ? image.GetXDPI() : 96;
    const int64_t imageDpiY = image.GetYDPI() > 0 ? image.GetYDPI() : 96;
    const int64_t w = int64_t(deviceDpiX) * image.GetWidth() / imageDpiX;
    const int64_t h = int64_t(deviceDpiY) * image.GetHeight() / imageDpiY;
    // The image's own size from the page's top-left margin point, never mirrored.
    return QRect(100, 100, int(w), int(h));
}

namespace {

// A copy for paper: transparent colour and palette entry white, no alpha.
QImage paperPicture(const KitImage& image) {
    KitImage copy(image, true, false, false);
    copy.AlphaDelete();
    if (copy.GetTransIndex() >= 0 && copy.GetBpp() <= 8) {
        copy.SetPaletteColor(uint8_t(copy.GetTransIndex()), 255, 255, 255);
    }
    copy.SetTransIndex(-1);
    return kitToQImage(copy);
}

}  // namespace

void CDemoView::printTo(QPrinter& printer) {
    CDemoDoc* doc = GetDocument();
    if (doc == nullptr || !doc->HasImage() || doc->IsBusy())
        return;
    printer.setFromTo(1, 1);
    QPainter painter(&printer);
    if (!painter.isActive())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect rect = printRect(printer.logicalDpiX(), printer.logicalDpiY(), *doc->image);
    // Device units from the printable area's top-left corner.
    painter.drawImage(rect, paperPicture(*doc->image));
}

// Both use the application's printer, so that Print Setup carries over.
void CDemoView::OnFilePrint() {
    if (theApp() == nullptr)
        return;
    QPrinter& printer = theApp()->printer();
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, 1);
    if (dialog.exec() == QDialog::Accepted)
        printTo(printer);
}

void CDemoView::OnFilePrintPreview() {
    if (theApp() == nullptr)
        return;
    QPrintPreviewDialog preview(&theApp()->printer(), this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { printTo(*target); });
    preview.exec();
}
