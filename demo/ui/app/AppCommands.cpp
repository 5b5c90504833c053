// Commands of the application object: open, new, close all, about, the built-in images and
// the generated test image.
#include <algorithm>
#include <vector>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/framework/DemoResources.h"
#include "platform/ui/DialogSeam.h"
#include "demo/ui/dialogs/DlgAbout.h"
#include "platform/kit/KitImage.h"
#include "demo/ui/rawscan/NbxBatchCommand.h"

// Registers the application object's menu commands in its command map: one per recent-file slot,
// with an update handler, and one per built-in image under that image's own command id.
void CDemoApp::addCommands() {
    CommandMap& map = commands();
    map.on(ID_FILE_NEW, [this] { OpenDocumentFile(QString()); });
    map.on(ID_FILE_OPEN, [this] { OnFileOpen(); });
    map.on(ID_WINDOW_CLOSEALL, [this] { OnWindowCloseAll(); });
    map.on(ID_APP_ABOUT, [this] { OnAppAbout(); });
    map.on(ID_IMAGE_CREATE_FROM_ARRAY, [this] { OnImageCreateFromArray(); });
    map.on(ID_IMAGE_DOWNLOAD_FROM_URL, [this] { OnImageDownloadFromUrl(); });
    map.on(ID_IMAGE_SAVE_MULTIPAGE_TIFF, [this] { OnImageSaveMultiPageTiff(); });
    map.on(ID_IMAGE_SAVE_ANIMATED_GIF, [this] { OnImageSaveAnimatedGif(); });
    // Slot i gets ID_FILE_MRU_FIRST + i for each i below RecentFileList::kSize; a slot past the
    // list's end does nothing when run.
    for (int i = 0; i < RecentFileList::kSize; ++i) {
        map.on(
            ID_FILE_MRU_FIRST + i,
            [this, i] {
                const auto& entries = recentFiles.entries();
                if (size_t(i) < entries.size())
                    openRecentFile(entries[size_t(i)]);
            },
            [this, i](CmdUI& ui) {
                const auto& entries = recentFiles.entries();
                if (size_t(i) < entries.size()) {
                    // Shown as an accelerator number and the path; slot 0 reads "&1 " followed by
                    // its path.
                    ui.SetText(QString("&%1 %2").arg(i + 1).arg(
                        QString::fromStdString(entries[size_t(i)])));
                } else {
                    ui.Enable(false);
                    ui.visible = i == 0;  // "Recent File", greyed, while the list is empty
                }
            });
    }
    for (const ResourceImage& resource : resourceImages())
        map.on(resource.commandId, [this, id = resource.commandId] { loadResourceImage(id); });
}

void CDemoApp::openRecentFile(const std::string& path) {
    // A file that cannot be opened leaves the list, whether it is refused at once or once it
    // has been read on the worker; one whose open is cancelled stays.
    auto forget = [this, path] {
        const auto& entries = recentFiles.entries();
        const auto it = std::find(entries.begin(), entries.end(), path);
        if (it != entries.end())
            recentFiles.remove(size_t(it - entries.begin()));
    };
    auto* doc = dynamic_cast<CDemoDoc*>(OpenDocumentFile(QString::fromStdString(path)));
    // A null result, or one that is not a CDemoDoc, counts as refused at once.
    if (doc == nullptr)
        forget();
    else if (doc->IsOpening())
        QObject::connect(doc, &CDemoDoc::openFailed, doc, forget);
}

void CDemoApp::OnNbxBatchConversion() {
    runNbxBatchConversion(mainWindow());
}

void CDemoApp::OnAppAbout() {
    DlgAbout dialog(mainWindow());
    dialog.exec();
}

void CDemoApp::loadResourceImage(int commandId) {
    const ResourceImage* resource = findResourceImage(commandId);
    if (resource == nullptr)
        return;
    auto image = std::make_unique<KitImage>(uint32_t(resource->formatId));
    // The image is made with the resource's format id before loading; on failure its last error is
    // shown and no document is made.
    if (!loadResource(*image, *resource)) {
        showError(mainWindow(), QString::fromStdString(image->GetLastError()));
        return;
    }
    NewImageDocument(std::move(image), resource->titleFormat);
}

void CDemoApp::OnImageCreateFromArray() {
    // The test image is 256 x 256 pixels at 32 bits, with rows of kLine = 1024 bytes (256 x 4) and
    // no padding.
    constexpr int kSide = 256;
    constexpr int kLine = 1024;
    std::vector<uint8_t> buffer(size_t(kSide) * kLine);
    for (int l = 0; l < kSide; ++l) {
        // r and c fall from 128 at index 0 by half a step per index; for example, index 100 gives
        // (32768 - 12800) / 256 = 78. h is half the row number.
        const int r = (32768 - 128 * l) / 256;
        const int h = l / 2;
        for (int p = 0; p < kSide; ++p) {
            const int c = (32768 - 128 * p) / 256;
            uint8_t* px = &buffer[size_t(l) * kLine + size_t(p) * 4];
            // Each byte is taken modulo 256; for example, r = c = 128 gives 255 - 256 = -1, stored
            // as 255, and 256 in px[2] is stored as 0.
            px[0] = uint8_t((255 - (r + c)) & 0xff);
            px[1] = uint8_t((255 - (c + h)) & 0xff);
            px[2] = uint8_t((r + c) & 0xff);
            px[3] = uint8_t((c + h) & 0xff);
        }
    }
    auto image = std::make_unique<KitImage>();
    image->CreateFromArray(buffer.data(), kSide, kSide, 32, kLine, false);
    // Success is judged by the image's validity after the call, and its last error is shown
    // otherwise.
    if (!image->IsValid()) {
        showError(mainWindow(), QString::fromStdString(image->GetLastError()));
        return;
    }
    NewImageDocument(std::move(image), "CreateFromArray Image %1");
}
