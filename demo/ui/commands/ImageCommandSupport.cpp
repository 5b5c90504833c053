/*
 * Helpers shared by the image commands. They find the main window as a dialog parent, turn a
 * failed kit call into an exception or an error box, and pack a real number into an int with three
 * decimals. They also clamp sizes, number new images and open a document around a ready image.
 * Those that read theApp fall back to a default when there is no application.
 */
#include "demo/ui/commands/ImageCommandSupport.h"

#include <cmath>
#include <stdexcept>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "demo/ui/framework/CommandIds.h"
#include "platform/ui/DialogSeam.h"
#include "platform/kit/KitImage.h"

QWidget* commandParent() {
    CDemoApp* app = theApp();
    return app ? app->mainWindow() : nullptr;
}

std::string kitErrorText(const KitImage& image) {
    std::string text = image.GetLastError();
    return text.empty() ? std::string("The image operation failed.") : text;
}

void kitCheck(const KitImage& image, bool ok) {
    if (!ok)
        throw std::runtime_error(kitErrorText(image));
}

bool kitReport(const KitImage& image, bool ok) {
    if (!ok)
        showError(commandParent(), QString::fromStdString(kitErrorText(image)));
    return ok;
}

// Keeps three decimals, truncated toward zero: 1.2345 packs to 1234 and unpacks to 1.234, and
// -1.2345 packs to -1234. NaN gives 0, and infinities clamp to ±2147483000.
int packReal(double value) {
    constexpr double kLimit = 2147483.0;  // x 1000 stays below 2^31
    if (std::isnan(value))
        return 0;
    value = std::fmax(-kLimit, std::fmin(kLimit, value));
    return int(std::trunc(value * 1000.0));
}

double unpackReal(int packed) {
    return packed / 1000.0;
}

int clampSize(double value) {
    // The negated test also sends NaN to 0; 3.9 gives 3, and anything from 2^31 - 1 up, infinity
    // included, gives 2147483647.
    if (!(value > 0))
        return 0;
    return value >= 2147483647.0 ? 2147483647 : int(value);
}

int nextImageNumber() {
    CDemoApp* app = theApp();
    // Hands out the current number and then advances it; without an application every call returns
    // 1.
    return app ? app->m_nextImageNumber++ : 1;
}

CDemoDoc* openImageDocument(std::unique_ptr<KitImage> image, const QString& title) {
    CDemoApp* app = theApp();
    CDocTemplate* docTemplate = app ? app->docTemplate() : nullptr;
    // On either early return the image is destroyed with its unique_ptr and null comes back.
    if (docTemplate == nullptr)
        return nullptr;
    auto* doc = dynamic_cast<CDemoDoc*>(docTemplate->OpenDocumentFile(QString()));
    if (doc == nullptr)
        return nullptr;
    doc->SetImage(std::move(image));
    doc->SetTitle(title);
    doc->Refresh(HINT_NEW_IMAGE);
    doc->UpdateStatusBar();
    return doc;
}
