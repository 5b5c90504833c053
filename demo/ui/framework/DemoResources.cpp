/*
 * Loads the demo's built-in pictures and icons through the Qt resource system. A fixed table ties
 * each load command to a resource file, a format number passed to the kit's decoder and a title
 * pattern. Every function that reads resources first makes sure the resource block is registered,
 * so callers need no set order of calls.
 */
#include "demo/ui/framework/DemoResources.h"

#include <QFile>

#include "demo/ui/framework/CommandIds.h"
#include "platform/kit/KitImage.h"

// The resource block lives in this static library; register it before the first use.
static void registerDemoResources() {
    // A function-local static runs its initializer once, even when first calls happen together.
    static const bool done = [] {
        Q_INIT_RESOURCE(demo_resources);
        return true;
    }();
    (void)done;
}

const std::vector<ResourceImage>& resourceImages() {
    static const std::vector<ResourceImage> images = {
        {ID_IMAGE_LOAD_BITMAP_RESOURCE, "131.bmp", 1, "BITMAP Resource Image %1"},
        {ID_IMAGE_LOAD_JPEG_RESOURCE, "IDR_JPG2.jpg", 3, "JPEG Resource Image %1"},
        {ID_IMAGE_LOAD_ICON_RESOURCE, "135.ico", 5, "Icon Resource Image %1"},
        {ID_IMAGE_LOAD_GIF_RESOURCE, "136.gif", 2, "GIF Resource Image %1"},
        {ID_IMAGE_LOAD_PNG_RESOURCE, "137.png", 4, "PNG Resource Image %1"},
        {ID_IMAGE_LOAD_TIF_RESOURCE, "141.tif", 6, "TIF Resource Image %1"},
    };
    return images;
}

const ResourceImage* findResourceImage(int commandId) {
    for (const ResourceImage& image : resourceImages())
        if (image.commandId == commandId)
            return &image;
    return nullptr;
}

QByteArray resourceData(const QString& path) {
    // A missing or unreadable path, or an empty file, gives an empty array, which loadResource
    // reports as not built in.
    registerDemoResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool loadResource(KitImage& image, const ResourceImage& resource) {
    const QByteArray bytes = resourceData(QString(":/demo/pictures/") + resource.name);
    if (bytes.isEmpty()) {
        image.SetLastError(std::string("cannot load resource ") + resource.name +
                           ": it is not built into the program");
        return false;
    }
    // The kit reads straight from the bytes in memory, so `bytes` must outlive the Decode call
    // below.
    KitMemFile file(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    // The table's format number is passed to Decode as the format id.
    return image.Decode(&file, uint32_t(resource.formatId));
}

QIcon commandIcon(int commandId) {
    registerDemoResources();
    const QString path = QString(":/demo/toolbar/%1.png").arg(commandId);
    // A command without a toolbar picture gets a null icon instead of an error.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

QIcon programIcon(int id) {
    registerDemoResources();
    const QString path = QString(":/demo/icons/%1.png").arg(id);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}
