/*
 * Writes the two demo files from built-in pictures: a three-page TIFF and a seven-frame looping
 * GIF. Each save function returns an empty string on success, or else the text to show, taken from
 * the kit's last error where there is one. The two CDemoApp handlers turn that result into a
 * message or an error box. The paths are relative, so the files land in the current folder.
 */
#include "demo/ui/commands/DemoFileCommands.h"

#include <memory>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/framework/DemoResources.h"
#include "platform/ui/DialogSeam.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/codecs/gif/KitImageGIF.h"

namespace {

// Loads a built-in picture; false with its last-error text in `error`.
bool loadBuiltIn(KitImage& image, int commandId, std::string& error) {
    // A missing built-in picture for the id and a failed load both end here; the generic text
    // covers an image that holds no error of its own.
    const ResourceImage* resource = findResourceImage(commandId);
    if (resource == nullptr || !loadResource(image, *resource)) {
        error = image.GetLastError();
        if (error.empty())
            error = "cannot load a built-in picture";
        return false;
    }
    return true;
}

std::string failedWrite(const std::string& path, const KitImage& image) {
    std::string text = image.GetLastError();
    return text.empty() ? "Could not write " + path : text;
}

}  // namespace

std::string saveDemoMultiPageTiff(const std::string& path) {
    KitImage tif, gif, jpg;
    std::string error;
    // Stop after a failed load: there is nothing sound to write.
    if (!loadBuiltIn(tif, ID_IMAGE_LOAD_TIF_RESOURCE, error) ||
        !loadBuiltIn(gif, ID_IMAGE_LOAD_GIF_RESOURCE, error) ||
        !loadBuiltIn(jpg, ID_IMAGE_LOAD_JPEG_RESOURCE, error))
        return error;
    // The JPEG page is cut to 8 bits per pixel before encoding; a failure stops the save with the
    // kit's text.
    if (!jpg.DecreaseBpp(8, true))
        return jpg.GetLastError();
    KitIOFile file;
    // Created or truncated: an older, longer file must not keep its tail.
    if (!file.Open(path.c_str(), "w+b"))
        return "Could not create " + path;
    KitImage* pages[3] = {&tif, &gif, &jpg};
    KitImage writer(KIT_FORMAT_TIF);
    const bool ok = writer.Encode(&file, pages, 3, KIT_FORMAT_TIF);
    // Close runs even when Encode failed, so the file is always closed; either failure reports the
    // writer's error or the fallback text.
    const bool closed = file.Close();
    if (!ok || !closed)
        return failedWrite(path, writer);
    return {};
}

std::string saveDemoAnimatedGif(const std::string& path) {
    KitImage base;
    std::string error;
    if (!loadBuiltIn(base, ID_IMAGE_LOAD_GIF_RESOURCE, error))
        return error;
    if (!base.IncreaseBpp(24))
        return base.GetLastError();
    // Every frame starts from the 24-bit base. Frame i then goes through Light(22 * i, 0), giving
    // 0, 22, 44 and 66, and the last frame's delay is twice the others.
    KitImage frames[4] = {base, base, base, base};
    const int delays[4] = {22, 22, 22, 44};
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && !frames[i].Light(22 * i, 0))
            return frames[i].GetLastError();
        if (!frames[i].DecreaseBpp(8, false))
            return frames[i].GetLastError();
        // The transparent index is read after the reduction to 8 bits, from the palette index of
        // pixel (0, 0), so it names an entry of the frame's final palette.
        frames[i].SetTransIndex(frames[i].GetPixelIndex(0, 0));
        frames[i].SetFrameDelay(delays[i]);
    }
    // The order 0, 1, 2, 3, 2, 1, 0 plays the frames up and back down; frames 0, 1 and 2 appear
    // twice through the same objects.
    KitImage* sequence[7] = {&frames[0], &frames[1], &frames[2], &frames[3],
                             &frames[2], &frames[1], &frames[0]};
    KitImageGIF gif;
    gif.SetComment("demo");
    gif.SetLoops(3);
    gif.SetDisposalMethod(2);
    KitIOFile file;
    if (!file.Open(path.c_str(), "wb"))
        return "Could not create " + path;
    const bool ok = gif.Encode(&file, sequence, 7, false);
    const bool closed = file.Close();
    if (!ok || !closed)
        return failedWrite(path, gif);
    return {};
}

void CDemoApp::OnImageSaveMultiPageTiff() {
    const std::string error = saveDemoMultiPageTiff("multipage.tif");
    if (error.empty())
        showMessage(mainWindow(), "file mulipage.tif saved to disk");
    else
        showError(mainWindow(), QString::fromStdString(error));
}

void CDemoApp::OnImageSaveAnimatedGif() {
    const std::string error = saveDemoAnimatedGif("ani.gif");
    if (error.empty())
        showMessage(mainWindow(), "file ani.gif saved to disk");
    else
        showError(mainWindow(), QString::fromStdString(error));
}
