#include "KitImage.h"

#include <algorithm>
#include <new>

#include <sys/mman.h>

namespace {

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
    uint64_t rowBytes = ((width * std::max<uint32_t>(bpp, 8) + 31) / 32) * 4;
    return width * height <= kMaxPixels && rowBytes * height <= kMaxBytes;
}

KitImage::KitImage(uint32_t imageType) {
    info_.type = imageType;
}

KitImage::KitImage(const char* fileName, uint32_t imageType) {
    info_.type = imageType;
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
    } else {
        bits_.assign(src.bits_.size(), 0);
    }
    selection_ = copySelection ? src.selection_ : std::vector<uint8_t>();
    selectionBox_ = copySelection ? src.selectionBox_ : KitRect();
    alpha_ = copyAlpha ? src.alpha_ : std::vector<uint8_t>();
}

namespace {

// Asks the kernel for 2 MB pages under a large pixel block before it is first written: a
// 70 MB scan then takes a few dozen page faults instead of seventeen thousand.
void adviseLargePages(uint8_t* data, size_t size) {
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLarge = uintptr_t{2} << 20;
    if (data == nullptr || size < 2 * kLarge) {
        return;
    }
    const auto start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (start + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t last = (start + size) & ~(kLarge - 1);
    if (last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace

uint8_t* KitImage::Create(uint32_t width, uint32_t height, uint32_t bpp, uint32_t imageType) {
    if (!validDepth(bpp)) {
        SetLastError("cannot create image: unsupported bit depth " + std::to_string(bpp));
        return nullptr;
    }
    if (!SizeIsSane(width, height, bpp)) {
        SetLastError("cannot create image: size " + std::to_string(width) + "x" +
                     std::to_string(height) + " is out of range");
        return nullptr;
    }
    Destroy();
    uint32_t rowBytes = paddedRowBytes(width, bpp);
    try {
        const size_t size = static_cast<size_t>(rowBytes) * height;
        std::vector<uint8_t>().swap(bits_);
        bits_.reserve(size);
        adviseLargePages(bits_.data(), size);
        bits_.assign(size, 0);
    } catch (const std::bad_alloc&) {
        bits_.clear();
        SetLastError("cannot create image: not enough memory");
        return nullptr;
    }
    width_ = width;
    height_ = height;
    bpp_ = bpp;
    effWidth_ = rowBytes;
    if (imageType != KIT_FORMAT_UNKNOWN) {
        info_.type = imageType;
    }
    if (bpp <= 8) {
        SetGrayPalette();
    }
    return bits_.data();
}

void KitImage::Destroy() {
    bits_.clear();
    bits_.shrink_to_fit();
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
    if (bits_.empty() || row >= height_) {
        return nullptr;
    }
    return bits_.data() + static_cast<size_t>(row) * effWidth_;
}

const uint8_t* KitImage::GetBits(uint32_t row) const {
    return const_cast<KitImage*>(this)->GetBits(row);
}

bool KitImage::SetCodecOption(uint32_t option, uint32_t imageType) {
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
