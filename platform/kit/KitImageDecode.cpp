// Decoder dispatch of KitImage: one format, or every format in the probe order for type 0.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitSignature.h"
#include "platform/files/RegularFile.h"

namespace {

std::atomic<KitFormatDecoder> nbxDecoder{nullptr};

// Type 0 tries the formats in this order; the first that decodes wins.
constexpr uint32_t kProbeOrder[] = {
    KIT_FORMAT_BMP, KIT_FORMAT_JPG, KIT_FORMAT_ICO, KIT_FORMAT_GIF,  KIT_FORMAT_PNG, KIT_FORMAT_NBX,
    KIT_FORMAT_TIF, KIT_FORMAT_TGA, KIT_FORMAT_PCX, KIT_FORMAT_WBMP, KIT_FORMAT_WMF, KIT_FORMAT_JP2,
    KIT_FORMAT_JPC, KIT_FORMAT_PGX, KIT_FORMAT_PNM, KIT_FORMAT_RAS};

KitFormatDecoder decoderFor(uint32_t imageType) {
    switch (imageType) {
        case KIT_FORMAT_BMP:
            return kitDecodeBMP;
        case KIT_FORMAT_GIF:
            return kitDecodeGIF;
        case KIT_FORMAT_JPG:
            return kitDecodeJPG;
        case KIT_FORMAT_PNG:
            return kitDecodePNG;
        case KIT_FORMAT_TIF:
            return kitDecodeTIF;
        case KIT_FORMAT_PNM:
            return kitDecodePNM;
        case KIT_FORMAT_TGA:
            return kitDecodeTGA;
        case KIT_FORMAT_PCX:
            return kitDecodePCX;
        case KIT_FORMAT_WBMP:
            return kitDecodeWBMP;
        case KIT_FORMAT_RAS:
            return kitDecodeRAS;
        case KIT_FORMAT_ICO:
            return kitDecodeICO;
        case KIT_FORMAT_PGX:
            return kitDecodePGX;
        case KIT_FORMAT_JP2:
        case KIT_FORMAT_JPC:
            return kitDecodeJP2;
        case KIT_FORMAT_WMF:
            return kitDecodeWMF;
        case KIT_FORMAT_NBX:
            return nbxDecoder.load();
        default:
            return nullptr;
    }
}

}  // namespace

void kitRegisterNbxDecoder(KitFormatDecoder decoder) {
    nbxDecoder.store(decoder);
}

KitFormatDecoder kitNbxDecoder() {
    return nbxDecoder.load();
}

bool KitImage::Load(const char* path, uint32_t imageType) {
    if (path == nullptr || *path == '\0') {
        SetLastError("cannot open image: no file name");
        return false;
    }
    KitIOFile file;
    if (!file.Open(path, "rb")) {
        SetLastError(std::string("cannot open ") + path + ": " + regularFileErrorText(errno));
        return false;
    }
    return Decode(&file, imageType);
}

bool KitImage::Decode(KitFile* file, uint32_t imageType) {
    if (file == nullptr) {
        SetLastError("cannot decode: no file");
        return false;
    }
    if (imageType == KIT_FORMAT_UNKNOWN) {
        return probeFormats(*file);
    }
    return decodeFormat(*file, imageType);
}

bool KitImage::Decode(FILE* stream, uint32_t imageType) {
    KitIOFile file(stream);
    return Decode(&file, imageType);
}

bool KitImage::Decode(const uint8_t* buffer, size_t size, uint32_t imageType) {
    KitMemFile file(buffer, size);
    return Decode(&file, imageType);
}

// Decodes into a fresh image that starts from this image's record, so that a failure leaves
// this image as it was apart from the frame count and the error text.
bool KitImage::decodeFormat(KitFile& file, uint32_t imageType) {
    KitFormatDecoder decoder = decoderFor(imageType);
    if (decoder == nullptr) {
        SetLastError("cannot decode: image format " + std::to_string(imageType) +
                     " is not supported");
        return false;
    }
    KitImage fresh(imageType);
    fresh.CopyInfo(*this);
    fresh.SetEscape(GetEscape());
    fresh.progressEcho_ = this;
    fresh.SetLastError("");
    fresh.SetNotice("");
    // A decoded picture starts fully opaque; palette alphas read from the file enable
    // themselves (below).
    fresh.AlphaSetMax(255);
    fresh.AlphaPaletteEnable(false);
    bool ok = false;
    try {
        ok = decoder(fresh, file);
    } catch (const std::bad_alloc&) {
        fresh.SetLastError("cannot decode: not enough memory");
    }
    // Escape -1 asks to keep whatever a failed decode produced.
    if (!ok && GetEscape() == -1 && fresh.IsValid()) {
        ok = true;
    }
    if (!ok) {
        info_.frameCount = fresh.GetNumFrames();
        SetLastError(fresh.GetInfo().lastError.empty() ? "cannot decode image"
                                                       : fresh.GetInfo().lastError);
        return false;
    }
    fresh.AlphaPaletteEnable(fresh.AlphaPaletteIsValid());
    Transfer(fresh);
    info_.type = imageType;
    return true;
}

namespace {

// While probing, a file is taken for JPEG only when it begins with the start-of-image marker:
// the JPEG reader skips bytes before that marker when it is asked for JPEG by name, and other
// formats may carry a whole JPEG inside (a thumbnail, a compressed strip).
bool startsAsJpeg(KitFile& file, int64_t start) {
    uint8_t head[2] = {0, 0};
    const bool read = file.ReadExact(head, sizeof head);
    file.Seek(start, SEEK_SET);
    return read && head[0] == 0xFF && head[1] == 0xD8;
}

// The first format of the probe order whose signature the file begins with, or
// KIT_FORMAT_UNKNOWN; the file is left at `start`.
uint32_t formatOfSignature(KitFile& file, int64_t start) {
    uint8_t head[64];
    const size_t got = file.Read(head, 1, sizeof head);
    if (start < 0 || !file.Seek(start, SEEK_SET)) {
        return KIT_FORMAT_UNKNOWN;
    }
    return kitSignatureFormat(head, got);
}

}  // namespace

uint32_t kitSignatureFormat(const uint8_t* head, std::size_t size) {
    for (uint32_t format : kProbeOrder) {
        if (kitStartsAsFormat(head, size, format)) {
            return format;
        }
    }
    return KIT_FORMAT_UNKNOWN;
}

bool KitImage::probeFormats(KitFile& file) {
    int64_t start = file.Tell();
    // When no format reads the file, the reader its signature names says why it refused it.
    const uint32_t named = formatOfSignature(file, start);
    std::string namedRefusal;
    for (uint32_t format : kProbeOrder) {
        if (format == KIT_FORMAT_JPG && !startsAsJpeg(file, start)) {
            continue;
        }
        if (decodeFormat(file, format)) {
            return true;
        }
        if (format == named) {
            namedRefusal = GetLastError();
        }
        if (start < 0 || !file.Seek(start, SEEK_SET)) {
            SetLastError("cannot decode: the file cannot be rewound");
            return false;
        }
    }
    SetLastError(namedRefusal.empty() ? "cannot decode: unknown image format" : namedRefusal);
    return false;
}
