// Encoder dispatch of KitImage and the safe save: encode to a temporary file beside the target,
// then rename it over the target, so that a failed save never damages an existing file.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/KitImage.h"
#include "platform/files/ReplacingFile.h"

namespace {

using KitFormatEncoder = bool (*)(KitImage& image, KitFile& file);

// Formats without a writer, including NBX, give nullptr, and Encode then reports that the format
// cannot be written. JP2 and JPC each have their own writer.
KitFormatEncoder encoderFor(uint32_t imageType) {
    switch (imageType) {
        case KIT_FORMAT_BMP:
            return kitEncodeBMP;
        case KIT_FORMAT_GIF:
            return kitEncodeGIF;
        case KIT_FORMAT_JPG:
            return kitEncodeJPG;
        case KIT_FORMAT_PNG:
            return kitEncodePNG;
        case KIT_FORMAT_TIF:
            return kitEncodeTIF;
        case KIT_FORMAT_PNM:
            return kitEncodePNM;
        case KIT_FORMAT_TGA:
            return kitEncodeTGA;
        case KIT_FORMAT_PCX:
            return kitEncodePCX;
        case KIT_FORMAT_WBMP:
            return kitEncodeWBMP;
        case KIT_FORMAT_RAS:
            return kitEncodeRAS;
        case KIT_FORMAT_ICO:
            return kitEncodeICO;
        case KIT_FORMAT_PGX:
            return kitEncodePGX;
        case KIT_FORMAT_JP2:
            return kitEncodeJP2;
        case KIT_FORMAT_JPC:
            return kitEncodeJPC;
        case KIT_FORMAT_WMF:
            return kitEncodeWMF;
        default:
            return nullptr;
    }
}

// Encoders read the alpha plane as stored; an image whose opacity maximum is below 255 is
// encoded from a copy whose plane holds the effective alpha.
bool needsEffectiveAlpha(const KitImage& image) {
    // This is true only for an image that has an alpha plane and whose maximum is not 255.
    return image.AlphaIsValid() && image.AlphaGetMax() != 255;
}

// The original image is never altered. Each byte of the copy's plane is overwritten with the
// effective alpha read from the original.
KitImage withEffectiveAlpha(const KitImage& image) {
    KitImage copy(image);
    const uint32_t w = image.GetWidth();
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        uint8_t* a = copy.AlphaGetPointer(0, static_cast<int32_t>(y));
        for (uint32_t x = 0; x < w; ++x) {
            a[x] = image.AlphaGetEffective(static_cast<int32_t>(x), static_cast<int32_t>(y));
        }
    }
    // A maximum of 255 marks the rewritten plane as already effective, so needsEffectiveAlpha is
    // false for the copy.
    copy.AlphaSetMax(255);
    return copy;
}

}  // namespace

// The checks run in order: null file, empty image, unknown format. Each one sets its own message
// before anything is written.
bool KitImage::Encode(KitFile* file, uint32_t imageType) {
    if (file == nullptr) {
        SetLastError("cannot encode: no file");
        return false;
    }
    if (!IsValid()) {
        SetLastError("cannot encode: the image is empty");
        return false;
    }
    KitFormatEncoder encoder = encoderFor(imageType);
    if (encoder == nullptr) {
        SetLastError("cannot encode: image format " + std::to_string(imageType) +
                     " cannot be written");
        return false;
    }
    // A std::bad_alloc from making the copy or from the encoder becomes a false return with a
    // message, instead of escaping to the caller.
    try {
        if (needsEffectiveAlpha(*this)) {
            KitImage effective = withEffectiveAlpha(*this);
            const bool ok = encoder(effective, *file);
            // The encoder recorded its error text on the copy, so that text is carried back to
            // this image.
            SetLastError(effective.GetLastError());
            return ok;
        }
        return encoder(*this, *file);
    } catch (const std::bad_alloc&) {
        SetLastError("cannot encode: not enough memory");
        return false;
    }
}

bool KitImage::Encode(FILE* stream, uint32_t imageType) {
    KitIOFile file(stream);
    return Encode(&file, imageType);
}

// The buffer is replaced only on success; after a failure it keeps its old contents.
bool KitImage::Encode(std::vector<uint8_t>& buffer, uint32_t imageType) {
    KitMemFile file;
    if (!Encode(&file, imageType)) {
        return false;
    }
    buffer = file.TakeData();
    return true;
}

// Every page is validated before any byte is written, and only TIF and GIF can hold several pages.
bool KitImage::Encode(KitFile* file, KitImage* const* pages, int32_t pageCount,
                      uint32_t imageType) {
    if (file == nullptr || pages == nullptr || pageCount <= 0) {
        SetLastError("cannot encode: no pages");
        return false;
    }
    for (int32_t i = 0; i < pageCount; ++i) {
        if (pages[i] == nullptr || !pages[i]->IsValid()) {
            SetLastError("cannot encode: page " + std::to_string(i) + " is empty");
            return false;
        }
    }
    try {
        // Pages with an opacity maximum below 255 are written from copies holding it.
        std::vector<KitImage> effective;
        // The caller's array is copied so it is never modified. Entries that need effective alpha
        // are redirected to copies.
        std::vector<KitImage*> pointers(pages, pages + pageCount);
        // The reserve is required. Pushing at most pageCount copies then never reallocates, so the
        // pointers already taken with &effective.back() stay valid.
        effective.reserve(static_cast<size_t>(pageCount));
        for (KitImage*& page : pointers) {
            if (needsEffectiveAlpha(*page)) {
                effective.push_back(withEffectiveAlpha(*page));
                page = &effective.back();
            }
        }
        pages = pointers.data();
        if (imageType == KIT_FORMAT_TIF) {
            return kitEncodeTIFPages(*this, *file, pages, pageCount);
        }
        if (imageType == KIT_FORMAT_GIF) {
            return kitEncodeGIFFrames(*this, *file, pages, pageCount, false);
        }
    } catch (const std::bad_alloc&) {
        SetLastError("cannot encode: not enough memory");
        return false;
    }
    // Every format other than TIF and GIF ends here, after any effective-alpha copies have been
    // made and discarded.
    SetLastError("cannot encode: image format " + std::to_string(imageType) +
                 " holds one image only");
    return false;
}

// With a one-element list holding this image, the overload below picks the single-image Encode, so
// one-image formats such as BMP work.
bool KitImage::Save(const char* path, uint32_t imageType) {
    KitImage* self = this;
    return Save(path, &self, 1, imageType);
}

bool KitImage::Save(const char* path, KitImage* const* pages, int32_t pageCount,
                    uint32_t imageType) {
    if (path == nullptr || *path == '\0') {
        SetLastError("cannot save: no file name");
        return false;
    }
    if (pages == nullptr || pageCount <= 0) {
        SetLastError("cannot save: no pages");
        return false;
    }
    // A null stream means the replacement file could not be opened, and the message comes from
    // ReplacingFile.
    ReplacingFile replacing(path);
    std::FILE* stream = replacing.stream();
    if (stream == nullptr) {
        SetLastError(replacing.message());
        return false;
    }
    bool ok;
    {
        KitIOFile file(stream);
        // Any other list goes to the multi-page encoder. That includes a single page that is not
        // this image, which fails for one-image formats.
        ok = pageCount == 1 && pages[0] == this ? Encode(&file, imageType)
                                                : Encode(&file, pages, pageCount, imageType);
    }
    if (!ok) {
        return false;  // the encoder's own message stays; the temporary goes with `replacing`
    }
    // Committing is the only step that replaces the target, and it runs only after a successful
    // encode.
    if (!replacing.commit()) {
        SetLastError(replacing.message());
        return false;
    }
    return true;
}
