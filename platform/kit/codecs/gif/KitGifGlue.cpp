// giflib's stream callbacks, error texts and the grey ramp of files without a colour table.
#include "platform/kit/codecs/gif/KitGifPixels.h"

// Returns the number of bytes the file actually gave, which may be short at the end of the data. A
// request of zero or fewer bytes reads nothing.
int kitGifRead(GifFileType* gif, GifByteType* buffer, int length) {
    if (length <= 0) {
        return 0;
    }
    auto* file = static_cast<KitFile*>(gif->UserData);
    return static_cast<int>(file->Read(buffer, 1, static_cast<size_t>(length)));
}

int kitGifWrite(GifFileType* gif, const GifByteType* buffer, int length) {
    if (length <= 0) {
        return 0;
    }
    auto* file = static_cast<KitFile*>(gif->UserData);
    return static_cast<int>(file->Write(buffer, 1, static_cast<size_t>(length)));
}

// The bracketed reason is added only when giflib has a text for the code.
std::string kitGifErrorText(const char* what, int code) {
    const char* reason = GifErrorString(code);
    std::string text = std::string("GIF: ") + what;
    if (reason) {
        text += std::string(" (") + reason + ")";
    }
    return text;
}

void KitGifReaderCloser::operator()(GifFileType* gif) const {
    int error = 0;
    // The error code from closing is discarded.
    DGifCloseFile(gif, &error);
}

void KitGifWriterCloser::operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
}

const ColorMapObject* kitGifGreyRamp() {
    // Built once, on first use. The colours array is static too, so the table's Colors pointer
    // stays valid for the life of the program. For example, index 128 is the grey (128, 128, 128).
    static const ColorMapObject ramp = [] {
        static GifColorType colours[256];
        for (int i = 0; i < 256; ++i) {
            const auto level = static_cast<GifByteType>(i);
            colours[i] = GifColorType{level, level, level};
        }
        ColorMapObject map{};
        map.ColorCount = 256;
        map.BitsPerPixel = 8;
        map.SortFlag = false;
        map.Colors = colours;
        return map;
    }();
    return &ramp;
}
