// Helpers the image commands share: the parent of their dialogs, reporting a failed kit
// operation, packing real values into the worker's integer parameters, and new documents.
#pragma once

#include <QString>
#include <memory>
#include <string>

class CDemoDoc;
class KitImage;
class QWidget;

// The main window, parent of the commands' dialogs and message boxes.
QWidget* commandParent();

// Throws the image's last-error text when a kit operation failed (on the worker thread the
// document shows it when the command ends).
void kitCheck(const KitImage& image, bool ok);
// Shows the image's last-error text when a kit operation on the user-interface thread failed;
// returns ok.
bool kitReport(const KitImage& image, bool ok);
std::string kitErrorText(const KitImage& image);

// A real value as the worker's integer: value x 1000 truncated toward zero, the value first
// limited so that the product fits 32 bits.
int packReal(double value);
double unpackReal(int packed);
// A size in pixels, truncated, limited to 0..2^31-1 before the conversion.
int clampSize(double value);

// Opens a new document holding `image` titled `title` (the counter is the caller's).
CDemoDoc* openImageDocument(std::unique_ptr<KitImage> image, const QString& title);
// Takes and raises the application's image counter.
int nextImageNumber();
