// The pictures, toolbar images and icons built into demo. They are drawn by the project's
// resource generator at build time and compiled in with Qt's resource system; the pictures
// are decoded by the kit, like any file.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <vector>

class KitImage;

struct ResourceImage {
    int commandId;
    const char* name;         // resource file under :/demo/pictures/
    int formatId;             // the kit format it is decoded as
    const char* titleFormat;  // %1: the image counter
};

const std::vector<ResourceImage>& resourceImages();
const ResourceImage* findResourceImage(int commandId);
// Decodes the resource into `image` with the kit from memory; false with the kit's
// last-error text set when it cannot.
bool loadResource(KitImage& image, const ResourceImage& resource);
// The bytes of a built-in file (":/demo/..." path), empty when there is none.
QByteArray resourceData(const QString& path);
// The toolbar image of a command, or a null icon.
QIcon commandIcon(int commandId);
// Icons 152 to 157 of the dialogs (155: OK).
QIcon programIcon(int id);
