/*
 * Implements the bitmap storage of KitImage: rows padded to four bytes, a grey palette set up for
 * depths of 8 bits or less, optional alpha and selection buffers, and an info record that holds
 * codec options per format. Create and CreateForOverwrite check depth and size, announce the
 * picture to the listener and then allocate; AdoptPixels applies the same checks to a ready block.
 * Copying, Transfer and CopyInfo pass the record and pixels between images. The file also maps
 * file extensions to format ids.
 */
#include "platform/kit/KitDecodeBudget.h"
#include "platform/kit/KitImage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Rows are padded to whole 32-bit words: width 5 at 24 bpp is 120 bits, which makes 4 words or 16
// bytes.
uint32_t paddedRowBytes(uint32_t width, uint32_t bpp) {
    uint64_t bits = static_cast<uint64_t>(width) * bpp;
    return static_cast<uint32_t>(((bits + 31) / 32) * 4);
}

bool validDepth(uint32_t bpp) {
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24;
}

}  // namespace

bool KitImage::SizeIsSane(uint64_t width, uint64_t height, uint32_t bpp) {
    if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) {
        return false;
    }
    // Row size is counted at no fewer than 8 bits per pixel, so 1- and 4-bit pictures meet the
    // byte limit as if they were 8-bit; width 100 gives ((800+31)/32)*4 = 100 bytes per row.
    uint64_t rowBytes = ((width * std::max<uint32_t>(bpp, 8) + 31) / 32) * 4;
    return width * height <= kMaxPixels && rowBytes * height <= kMaxBytes;
}

KitImage::KitImage(uint32_t imageType) {
    info_.type = imageType;
}

KitImage::KitImage(const char* fileName, uint32_t imageType) {
    info_.type = imageType;
    // The file name is put in the raw-scan record before Load, and a null name becomes an empty
    // string.
    info_.rawScan.fileName = fileName != nullptr ? fileName : "";
    Load(fileName, imageType);
}

KitImage::KitImage(const KitImage& src, bool copyPixels, bool copySelection, bool copyAlpha)
    : info_(src.info_) {
    copyBitmap(src, copyPixels, copySelection, copyAlpha);
}

KitImage& KitImage::operator=(const KitImage& src) {
    if (this != &src) {
        info_ = src.info_;
        copyBitmap(src, true, true, true);
    }
    return *this;
}

KitImage::~KitImage() = default;

void KitImage::copyBitmap(const KitImage& src, bool copyPixels, bool copySelection,
                          bool copyAlpha) {
    width_ = src.width_;
    height_ = src.height_;
    bpp_ = src.bpp_;
    effWidth_ = src.effWidth_;
    palette_ = src.palette_;
    if (copyPixels) {
        bits_ = src.bits_;
    } else if (!bits_.allocate(src.bits_.size(), true)) {
        throw std::bad_alloc();
    }
    selection_ = copySelection ? src.selection_ : std::vector<uint8_t>();
    selectionBox_ = copySelection ? src.selectionBox_ : KitRect();
    alpha_ = copyAlpha ? src.alpha_ : std::vector<uint8_t>();
}

uint8_t* KitImage::Create(uint32_t width, uint32_t height, uint32_t bpp, uint32_t imageType) {
    return createBitmap(width, height, bpp, imageType, true);
}

uint8_t* KitImage::CreateForOverwrite(uint32_t width, uint32_t height, uint32_t bpp) {
    return createBitmap(width, height, bpp, KIT_FORMAT_UNKNOWN, false);
}

// The pixels come from KitPixelBlock (a freed large block is reused); unless `zeroed`, only
// the padding at the end of each row is set, to 0, so that files written from the rows hold no
// leftover bytes.
uint8_t* KitImage::createBitmap(uint32_t width, uint32_t height, uint32_t bpp, uint32_t imageType,
                                bool zeroed) {
    if (!validDepth(bpp)) {
        SetLastError("cannot create image: unsupported bit depth " + std::to_string(bpp));
        return nullptr;
    }
    if (!SizeIsSane(width, height, bpp)) {
        SetLastError("cannot create image: size " + std::to_string(width) + "x" +
                     std::to_string(height) + " is out of range");
        return nullptr;
    }
    // The failed checks above leave the old bitmap untouched. The picture is announced before
    // Destroy and allocation, so the listener sees its size even when the allocation then fails.
    kitAnnouncePicture(width, height, bpp);
    Destroy();
    uint32_t rowBytes = paddedRowBytes(width, bpp);
    if (!bits_.allocate(static_cast<size_t>(rowBytes) * height, zeroed)) {
        SetLastError("cannot create image: not enough memory");
        return nullptr;
    }
    // These are the bytes a row really uses: width 5 at 4 bpp is 20 bits, so 3 of the 4 row bytes
    // are used and 1 is zeroed.
    const size_t used = (static_cast<size_t>(width) * bpp + 7) / 8;
    if (!zeroed && used < rowBytes) {
        for (uint32_t y = 0; y < height; ++y) {
            std::memset(bits_.data() + static_cast<size_t>(y) * rowBytes + used, 0, rowBytes - used);
        }
    }
    width_ = width;
    height_ = height;
    bpp_ = bpp;
    effWidth_ = rowBytes;
    // KIT_FORMAT_UNKNOWN, which CreateForOverwrite passes, keeps the image's current type.
    if (imageType != KIT_FORMAT_UNKNOWN) {
        info_.type = imageType;
    }
    if (bpp <= 8) {
        SetGrayPalette();
    }
    return bits_.data();
}

bool KitImage::AdoptPixels(KitPixelBlock block, uint32_t width, uint32_t height, uint32_t bpp) {
    // The block must hold exactly the padded rows times the height. On refusal the image stays as
    // it was and the block is dropped along with the parameter.
    if (!validDepth(bpp) || !SizeIsSane(width, height, bpp) ||
        block.size() != static_cast<size_t>(paddedRowBytes(width, bpp)) * height) {
        SetLastError("cannot take the pixels: they do not hold a picture of " +
                     std::to_string(width) + " x " + std::to_string(height) + " pixels at " +
                     std::to_string(bpp) + " bits");
        return false;
    }
    Destroy();
    bits_ = std::move(block);
    width_ = width;
    height_ = height;
    bpp_ = bpp;
    effWidth_ = paddedRowBytes(width, bpp);
    if (bpp <= 8) {
        SetGrayPalette();
    }
    return true;
}

uint32_t kitFormatFromExtension(const std::string& extension) {
    static const std::pair<const char*, uint32_t> table[] = {
        {"bmp", KIT_FORMAT_BMP},  {"gif", KIT_FORMAT_GIF},   {"jpg", KIT_FORMAT_JPG},
        {"jpeg", KIT_FORMAT_JPG}, {"png", KIT_FORMAT_PNG},   {"ico", KIT_FORMAT_ICO},
        {"tif", KIT_FORMAT_TIF},  {"tiff", KIT_FORMAT_TIF},  {"tga", KIT_FORMAT_TGA},
        {"pcx", KIT_FORMAT_PCX},  {"wbmp", KIT_FORMAT_WBMP}, {"wmf", KIT_FORMAT_WMF},
        {"emf", KIT_FORMAT_WMF},  {"jp2", KIT_FORMAT_JP2},   {"j2k", KIT_FORMAT_JP2},
        {"jpc", KIT_FORMAT_JPC},  {"j2c", KIT_FORMAT_JPC},   {"pgx", KIT_FORMAT_PGX},
        {"pnm", KIT_FORMAT_PNM},  {"pgm", KIT_FORMAT_PNM},   {"ppm", KIT_FORMAT_PNM},
        {"ras", KIT_FORMAT_RAS},  {"nbx", KIT_FORMAT_NBX}};
    // Matching ignores case and wants the extension without its dot: "BMP" matches, ".bmp" does
    // not. Several names share an id, such as jpeg and jpg, or emf and wmf.
    std::string lower = extension;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& [name, type] : table) {
        if (lower == name) {
            return type;
        }
    }
    return KIT_FORMAT_UNKNOWN;
}

void KitImage::Destroy() {
    bits_.clear();
    palette_.clear();
    alpha_.clear();
    alpha_.shrink_to_fit();
    selection_.clear();
    selection_.shrink_to_fit();
    selectionBox_ = KitRect();
    width_ = height_ = bpp_ = effWidth_ = 0;
}

void KitImage::Transfer(KitImage& from) {
    if (&from == this) {
        return;
    }
    // Everything moves to this image; `from` then gets a fresh record and an empty bitmap.
    // Transferring an image to itself does nothing.
    info_ = std::move(from.info_);
    width_ = from.width_;
    height_ = from.height_;
    bpp_ = from.bpp_;
    effWidth_ = from.effWidth_;
    bits_ = std::move(from.bits_);
    palette_ = std::move(from.palette_);
    alpha_ = std::move(from.alpha_);
    selection_ = std::move(from.selection_);
    selectionBox_ = from.selectionBox_;
    from.info_ = KitImageInfo();
    from.Destroy();
}

void KitImage::CopyInfo(const KitImage& src) {
    if (&src != this) {
        info_ = src.info_;
    }
}

uint8_t* KitImage::GetBits(uint32_t row) {
    // nullptr comes back when there are no pixels or the row is past the height; rows lie
    // effWidth_ bytes apart, starting with row 0.
    if (bits_.empty() || row >= height_) {
        return nullptr;
    }
    return bits_.data() + static_cast<size_t>(row) * effWidth_;
}

const uint8_t* KitImage::GetBits(uint32_t row) const {
    return const_cast<KitImage*>(this)->GetBits(row);
}

bool KitImage::SetCodecOption(uint32_t option, uint32_t imageType) {
    // KIT_FORMAT_UNKNOWN means the image's own type; ids past the option table are refused here,
    // and GetCodecOption reads them as 0.
    uint32_t format = imageType == KIT_FORMAT_UNKNOWN ? info_.type : imageType;
    if (format >= KIT_FORMAT_COUNT) {
        return false;
    }
    info_.codecOptions[format] = option;
    return true;
}

uint32_t KitImage::GetCodecOption(uint32_t imageType) const {
    uint32_t format = imageType == KIT_FORMAT_UNKNOWN ? info_.type : imageType;
    return format < KIT_FORMAT_COUNT ? info_.codecOptions[format] : 0;
}
