// KitImage: the imaging kit's device-independent bitmap and its information record.
//
// Pixels: 1, 4, 8 or 24 bits per pixel; rows bottom-up (row 0 is the bottom row as displayed),
// each padded to a multiple of 4 bytes; 24-bit pixels in B, G, R byte order; images of 8 bits or
// fewer index a palette of up to 256 entries. An optional alpha plane and a selection mask hold
// one byte per pixel, bottom-up, without padding.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit/KitFile.h"
#include "platform/kit/KitPixelBlock.h"
#include "platform/kit/KitTextInfo.h"
#include "platform/kit/RawScanState.h"

// Format ids of the kit.
enum KitFormat : uint32_t {
    KIT_FORMAT_UNKNOWN = 0,  // any: probe the formats in turn
    KIT_FORMAT_BMP = 1,
    KIT_FORMAT_GIF = 2,
    KIT_FORMAT_JPG = 3,
    KIT_FORMAT_PNG = 4,
    KIT_FORMAT_ICO = 5,
    KIT_FORMAT_TIF = 6,
    KIT_FORMAT_TGA = 7,
    KIT_FORMAT_PCX = 8,
    KIT_FORMAT_WBMP = 9,
    KIT_FORMAT_WMF = 10,  // WMF and EMF
    KIT_FORMAT_JP2 = 11,
    KIT_FORMAT_JPC = 12,
    KIT_FORMAT_PGX = 13,
    KIT_FORMAT_PNM = 14,
    KIT_FORMAT_RAS = 15,
    KIT_FORMAT_NBX = 16,  // raw scan, decoded by the registered raw-scan decoder
    KIT_FORMAT_COUNT = 17
};

// The format a file name's extension names ("tif", "JPEG"; without the dot), any case;
// KIT_FORMAT_UNKNOWN for any other.
uint32_t kitFormatFromExtension(const std::string& extension);

// One palette entry or one pixel colour; `alpha` is the palette's alpha (0 when unused).
struct KitRGBQuad {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t alpha = 0;
    bool operator==(const KitRGBQuad&) const = default;
};

// A rectangle in bottom-up pixel coordinates: columns left..right-1, rows bottom..top-1.
struct KitRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const KitRect&) const = default;
};

struct KitPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The per-image information record. Copies, transfers and the raw-scan dispatch carry it whole,
// including the raw-scan record at its end.
struct KitImageInfo {
    uint32_t type = KIT_FORMAT_UNKNOWN;  // format the image was decoded from or is meant for
    int32_t frameCount = 0;              // frames (pages) in the file last decoded
    int32_t frame = 0;                   // frame to decode, 0-based
    int32_t transIndex = -1;             // transparent (background) palette index, -1 for none
    KitRGBQuad transColor;               // transparent colour of images above 8 bits
    uint8_t jpegQuality = 90;            // 0-100
    int32_t xDpi = 96;
    int32_t yDpi = 96;
    std::array<uint32_t, KIT_FORMAT_COUNT> codecOptions{};  // per format id
    int32_t frameDelay = 0;                                 // animation delay in 1/100 s
    int32_t disposalMethod = 0;                             // animation disposal method
    int32_t loops = 0;                                      // animation loop count, 0 for endless
    std::string comment;                                    // file comment (GIF, JPEG, PNG text)
    std::string lastError;
    std::string notice;  // what the decoder left out of a file it read, for the user; else empty
    uint8_t alphaMax = 255;            // opacity applied to the alpha plane: a * alphaMax / 255
    bool alphaPaletteEnabled = false;  // the palette's alpha values are in use
    RawScanState rawScan;
};

class KitImage {
  public:
    // Largest side, largest number of pixels and largest pixel block the kit allocates; larger
    // images are refused before anything is allocated. 180 M pixels is over seven 4000-dpi
    // frames (24 M pixels each), and keeps a damaged header from asking for gigabytes.
    static constexpr uint32_t kMaxDimension = 65536;
    static constexpr uint64_t kMaxPixels = 180'000'000;
    static constexpr size_t kMaxBytes = size_t{1} << 30;
    // True when a bitmap of this size and depth fits the limits above.
    static bool SizeIsSane(uint64_t width, uint64_t height, uint32_t bpp);

    explicit KitImage(uint32_t imageType = KIT_FORMAT_UNKNOWN);
    // Records `fileName` in the raw-scan record, then loads the file as `imageType`.
    KitImage(const char* fileName, uint32_t imageType);
    // A copy with the information record; pixels, selection and alpha as asked.
    KitImage(const KitImage& src, bool copyPixels = true, bool copySelection = true,
             bool copyAlpha = true);
    KitImage& operator=(const KitImage& src);
    virtual ~KitImage();

    // Allocates a zeroed bitmap (1, 4, 8 or 24 bits); a grey palette below 24 bits. Returns the
    // pixel block, or null with the last-error text set when the size is refused.
    uint8_t* Create(uint32_t width, uint32_t height, uint32_t bpp, uint32_t imageType = 0);
    // As Create, for a result whose every pixel is written next: only the padding at the end
    // of each row is zeroed, so the block is not written twice.
    uint8_t* CreateForOverwrite(uint32_t width, uint32_t height, uint32_t bpp);
    // Takes `block` as the pixels of a bitmap of that size and depth (1, 4, 8 or 24 bits; rows
    // padded as the kit pads them), without copying them; a grey palette below 24 bits. The
    // alpha plane and the selection go; the record stays. False, with the last-error text set
    // and this image unchanged, when the block does not hold exactly such a bitmap.
    bool AdoptPixels(KitPixelBlock block, uint32_t width, uint32_t height, uint32_t bpp);
    // Frees pixels, palette, alpha and selection; the information record stays.
    void Destroy();
    bool IsValid() const { return !bits_.empty(); }
    // Moves the bitmap and the information record of `from` into this image; `from` is emptied.
    void Transfer(KitImage& from);
    // Copies the information record (with the raw-scan record) of `src`.
    void CopyInfo(const KitImage& src);

    uint32_t GetWidth() const { return width_; }
    uint32_t GetHeight() const { return height_; }
    uint32_t GetBpp() const { return bpp_; }
    uint32_t GetEffWidth() const { return effWidth_; }  // bytes per row, padded
    size_t GetSize() const { return bits_.size(); }     // bytes of the pixel block
    // Start of row `row` (bottom-up); null when the image is empty or the row is outside.
    uint8_t* GetBits(uint32_t row = 0);
    const uint8_t* GetBits(uint32_t row = 0) const;

    uint32_t GetNumColors() const { return static_cast<uint32_t>(palette_.size()); }
    KitRGBQuad* GetPalette() { return palette_.empty() ? nullptr : palette_.data(); }
    const KitRGBQuad* GetPalette() const { return palette_.empty() ? nullptr : palette_.data(); }
    // Replaces the palette with `count` entries (at most 256); 0 removes it.
    void SetPalette(const KitRGBQuad* colors, uint32_t count);
    KitRGBQuad GetPaletteColor(uint8_t index) const;
    void SetPaletteColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue,
                         uint8_t alpha = 0);
    void SetGrayPalette();
    bool IsGrayScale() const;

    bool IsInside(int64_t x, int64_t y) const;
    uint8_t GetPixelIndex(int32_t x, int32_t y) const;  // 0 outside or above 8 bits
    void SetPixelIndex(int32_t x, int32_t y, uint8_t index);
    KitRGBQuad GetPixelColor(int32_t x, int32_t y, bool withAlpha = true) const;
    void SetPixelColor(int32_t x, int32_t y, KitRGBQuad color, bool setAlpha = false);

    int32_t GetTransIndex() const { return info_.transIndex; }
    void SetTransIndex(int32_t index) { info_.transIndex = index; }
    KitRGBQuad GetTransColor() const;
    void SetTransColor(KitRGBQuad color) { info_.transColor = color; }
    bool IsTransparent() const { return info_.transIndex >= 0; }

    bool AlphaCreate();  // opaque (255) plane; false without pixels
    void AlphaDelete();
    bool AlphaIsValid() const { return !alpha_.empty(); }
    uint8_t* AlphaGetPointer(int32_t x = 0, int32_t y = 0);
    uint8_t AlphaGet(int32_t x, int32_t y) const;
    void AlphaSet(int32_t x, int32_t y, uint8_t level);

    bool SelectionCreate();  // an empty selection mask
    void SelectionDelete();
    void SelectionClear();  // empties the mask, keeps it
    bool SelectionIsValid() const { return !selection_.empty(); }
    bool SelectionAddRect(KitRect rect);
    bool SelectionAddPolygon(const KitPoint* points, int32_t count);
    bool SelectionIsInside(int32_t x, int32_t y) const;
    KitRect SelectionGetBox() const { return selectionBox_; }
    const uint8_t* SelectionGetPointer() const;

    uint32_t GetType() const { return info_.type; }
    void SetType(uint32_t imageType) { info_.type = imageType; }
    uint8_t GetJpegQuality() const { return info_.jpegQuality; }
    void SetJpegQuality(uint8_t quality) { info_.jpegQuality = quality > 100 ? 100 : quality; }
    int32_t GetXDPI() const { return info_.xDpi; }
    int32_t GetYDPI() const { return info_.yDpi; }
    void SetXDPI(int32_t dpi) { info_.xDpi = dpi; }
    void SetYDPI(int32_t dpi) { info_.yDpi = dpi; }
    // Codec option of a format; type 0 means this image's own type.
    bool SetCodecOption(uint32_t option, uint32_t imageType = 0);
    uint32_t GetCodecOption(uint32_t imageType = 0) const;
    int32_t GetNumFrames() const { return info_.frameCount; }
    void SetNumFrames(int32_t count) { info_.frameCount = count; }
    int32_t GetFrame() const { return info_.frame; }
    void SetFrame(int32_t frame) { info_.frame = frame; }
    int32_t GetFrameDelay() const { return info_.frameDelay; }
    void SetFrameDelay(int32_t delay) { info_.frameDelay = delay; }
    int32_t GetDisposalMethod() const { return info_.disposalMethod; }
    void SetDisposalMethod(int32_t method) { info_.disposalMethod = method; }
    int32_t GetLoops() const { return info_.loops; }
    void SetLoops(int32_t loops) { info_.loops = loops; }
    const std::string& GetComment() const { return info_.comment; }
    void SetComment(std::string comment) { info_.comment = std::move(comment); }
    const char* GetLastError() const { return info_.lastError.c_str(); }
    void SetLastError(std::string text) { info_.lastError = std::move(text); }
    const std::string& GetNotice() const { return info_.notice; }
    void SetNotice(std::string text) { info_.notice = std::move(text); }

    // Progress 0-100, read by other threads while a long operation runs. While a decode runs,
    // the decoder's progress shows on the image decoded into. kProgressUnknown: the operation
    // runs but cannot tell how far it is (a decoder that gives no fraction).
    static constexpr int kProgressUnknown = -1;
    int GetProgress() const { return progress_.load(); }
    void SetProgress(int percent) {
        progress_.store(percent);
        if (progressEcho_ != nullptr) {
            progressEcho_->SetProgress(percent);
        }
    }
    // Escape: 1 asks running loops to stop; -1 makes a failed decode keep what it got.
    int GetEscape() const { return escape_.load(); }
    void SetEscape(int value) { escape_.store(value); }

    KitImageInfo& GetInfo() { return info_; }
    const KitImageInfo& GetInfo() const { return info_; }
    RawScanState& GetRawScan() { return info_.rawScan; }
    const RawScanState& GetRawScan() const { return info_.rawScan; }

    // Opens `path` with stdio and decodes it.
    bool Load(const char* path, uint32_t imageType = KIT_FORMAT_UNKNOWN);
    // Decodes the selected frame; type 0 probes the formats in turn from the current position.
    bool Decode(KitFile* file, uint32_t imageType);
    bool Decode(FILE* stream, uint32_t imageType);
    bool Decode(const uint8_t* buffer, size_t size, uint32_t imageType);
    bool Encode(KitFile* file, uint32_t imageType);
    bool Encode(FILE* stream, uint32_t imageType);
    bool Encode(std::vector<uint8_t>& buffer, uint32_t imageType);
    // Writes several images as the pages (TIFF) or frames (GIF) of one file.
    bool Encode(KitFile* file, KitImage* const* pages, int32_t pageCount, uint32_t imageType);
    // Encodes to a temporary file beside `path` and renames it over `path` on success.
    bool Save(const char* path, uint32_t imageType);
    bool Save(const char* path, KitImage* const* pages, int32_t pageCount, uint32_t imageType);

    // Builds the image from rows of 1, 4, 8, 24 or 32 bits (B, G, R[, A]); 32-bit rows give a
    // 24-bit image with an alpha plane. `flipImage` takes the first row as the top row.
    bool CreateFromArray(const uint8_t* array, uint32_t width, uint32_t height, uint32_t bpp,
                         uint32_t bytesPerLine, bool flipImage);
    // Writes the pixels as 24-bit (B, G, R) or 32-bit (B, G, R, A) rows of `bytesPerLine`.
    bool ExportToArray(uint8_t* array, size_t arraySize, uint32_t bpp, uint32_t bytesPerLine,
                       bool flipImage) const;
    // Builds the image from a packed device-independent bitmap in memory (header, colour
    // table, pixels), as the clipboard and acquisition hand it over.
    bool CreateFromHANDLE(const uint8_t* dib, size_t size);
    // The image as a packed device-independent bitmap (header, colour table, pixels).
    std::vector<uint8_t> CopyToHandle();

    // ---- Geometry (KitImageMoves.cpp, KitImageRotate.cpp, KitImageResample.cpp,
    // KitImageWarps.cpp, KitImageCrop.cpp). Interpolation ids: 1 nearest, 2 bilinear, 3 cubic
    // B-spline, 4 bicubic (Keys -0.75), 5 bicubic (Keys -0.5), 6 Lanczos-3, 8 Hermite. Overflow
    // ids: 2 background, 3 transparent, 4 wrap, 5 repeat the edge, 6 mirror. Geometry moves the
    // alpha plane along and deletes the selection; results built elsewhere keep this record.
    bool Mirror();       // left-right
    bool Flip();         // top-bottom
    bool RotateLeft();   // a quarter turn counter-clockwise as displayed
    bool RotateRight();  // a quarter turn clockwise as displayed
    // Turns by `angle` degrees counter-clockwise as displayed about the centre; into `dst` when
    // given. `fill` colours the uncovered area when the image has no transparent colour (white
    // when null). `optimise` turns multiples of 90 degrees exactly; `keepSize` keeps the canvas.
    bool Rotate2(double angle, KitImage* dst = nullptr, int32_t method = 2, int32_t overflow = 2,
                 const KitRGBQuad* fill = nullptr, bool optimise = true, bool keepSize = false);
    // New size; mode 1 nearest neighbour, mode 0 bilinear without averaging.
    bool Resample(int64_t width, int64_t height, int32_t mode = 1);
    // New size with a separable kernel; shrinking averages unless `disableAveraging`.
    bool Resample2(int64_t width, int64_t height, int32_t method = 2, int32_t overflow = 5,
                   KitImage* dst = nullptr, bool disableAveraging = false);
    // Same size; pixel (x, y) (display rows) reads the point
    // (x + xgain (y - ypivot), y + ygain (x - xpivot)).
    bool Skew(double xgain, double ygain, int32_t xpivot = 0, int32_t ypivot = 0,
              bool interpolate = true);
    // Keeps columns left..right-1 and display rows top..bottom-1 (normalised, clipped).
    bool Crop(int32_t left, int32_t top, int32_t right, int32_t bottom, KitImage* dst = nullptr);
    // A w x h rectangle with its corner at (x, y) (display rows), its width turned `angle`
    // radians clockwise as displayed, sampled bilinearly.
    bool CropRotatedRectangle(int32_t x, int32_t y, int32_t width, int32_t height, double angle,
                              KitImage* dst = nullptr);
    // 0 punch, 1 pinch, 2 twirl inside radius `rmax` (min(w, h) / 2 when <= 0); 3 cylinder,
    // 4 bathroom over the whole image; `amount` sets the strength.
    bool CircleTransform(int32_t type, int32_t rmax = 0, double amount = 0);
    // The colour at (x, y) (bottom-up rows, pixel centres at whole numbers) with alpha.
    KitRGBQuad SampleColor(double x, double y, int32_t method = 2, int32_t overflow = 2,
                           const KitRGBQuad* fill = nullptr);

    // ---- Tone and histograms (KitImageTone.cpp, KitImageColour.cpp, KitImageHistogram.cpp).
    // Images of up to 8 bits change their palette only.
    bool Negative();
    bool GrayScale();               // 8-bit grey ramp of the grey level
    bool Threshold(uint8_t level);  // 1 bit: white where grey > level
    double MeanGrey() const;        // mean grey level of all pixels, 0 when empty
    bool Light(int32_t brightness, int32_t contrast = 0);
    bool Gamma(double gamma);
    bool ShiftRGB(int32_t red, int32_t green, int32_t blue);
    // Hue, saturation and lightness (0-255) travel in red, green and blue.
    static KitRGBQuad RGBtoHSL(KitRGBQuad color);
    static KitRGBQuad HSLtoRGB(KitRGBQuad hsl);
    bool Colorize(uint8_t hue, uint8_t saturation, double blend = 1.0);
    bool HuePalette(double correction = 1.0);
    // Counts of 256 levels over the selection (all pixels without one); null arrays are
    // skipped; colour space 0 only. Returns the largest count, 0 on failure.
    int32_t Histogram(int32_t* red, int32_t* green = nullptr, int32_t* blue = nullptr,
                      int32_t* grey = nullptr, int32_t colorSpace = 0);
    bool HistogramStretch(int32_t method = 0);
    bool HistogramNormalize();
    bool HistogramEqualize();
    bool HistogramLog();
    bool HistogramRoot();

    // ---- Bit depth and palettes (KitImageDepth.cpp, KitImageDither.cpp, CColorQuantizer.h).
    bool IncreaseBpp(uint32_t bits);
    // To 1, 4 or 8 bits with the first `colors` entries of `palette` (2^bits when 0), or a
    // standard palette when none is given.
    bool DecreaseBpp(uint32_t bits, bool errorDiffusion, const KitRGBQuad* palette = nullptr,
                     uint32_t colors = 0);
    // 1 bit from the grey level: 0 Floyd-Steinberg, 1 Bayer 8x8, 2 Burkes, 3 Stucki,
    // 4 Jarvis-Judice-Ninke, 5 Sierra, 6 Stevenson-Arce, 7 Bayer 4x4.
    bool Dither(int32_t method = 0);

    // ---- Neighbourhood filters (KitImageFilters.cpp, KitImageNoise.cpp, KitImageRepair.cpp).
    // Display rows (row 0 at the top); pixels past the border repeat the edge. 8-bit grey
    // images stay one plane, other depths below 24 bits become 24-bit.
    // Correlation with a size x size kernel (its first row on the row above):
    // round(sum / divisor) + offset, divisor 0 meaning 1.
    bool Filter(const int32_t* kernel, int32_t size, int32_t divisor, int32_t offset);
    bool Erode(int32_t size = 3);   // per channel minimum over a size x size window
    bool Dilate(int32_t size = 3);  // maximum
    bool Edge(int32_t size = 2);    // maximum - minimum
    bool Median(int32_t size = 3);  // per channel median, odd sizes
    bool Contour();                 // 255 - min(255, |Sx| + |Sy|), 3 x 3 Sobel
    bool Noise(int32_t level);      // a uniform integer in -level..level per pixel
    bool Jitter(int32_t radius = 2);  // each pixel from a random offset in -radius..radius
    // Nonlinear diffusion in colour space 0 RGB, 1 HSL, 2 YUV, 3 YIQ, 4 XYZ.
    bool Repair(double step = 0.25, int32_t iterations = 2, int32_t colorSpace = 0);
    // Seeds the kit's random generator (seeded from the clock otherwise).
    static void SetRandomSeed(uint64_t seed);

    // ---- Alpha and transparency (KitImageAlpha.cpp).
    uint8_t AlphaGetMax() const { return info_.alphaMax; }
    void AlphaSetMax(uint8_t level) { info_.alphaMax = level; }
    // The alpha value readers see: the plane's value scaled by the maximum (255 without plane).
    uint8_t AlphaGetEffective(int32_t x, int32_t y) const;
    bool AlphaInvert();
    bool AlphaSplit(KitImage* dst) const;  // the effective alpha as an 8-bit grey image
    bool AlphaSetFrom(const KitImage& grey);  // a grey image of this size becomes the plane
    bool AlphaStrip();  // composites over the transparent colour, then drops every alpha
    bool AlphaPaletteIsValid() const;
    bool AlphaPaletteIsEnabled() const { return info_.alphaPaletteEnabled; }
    void AlphaPaletteEnable(bool enable = true) { info_.alphaPaletteEnabled = enable; }

    // ---- Channels (KitImageChannels.cpp). Spaces: 0 RGB, 1 HSL, 2 YUV, 3 YIQ, 4 XYZ, 5 CMYK
    // (split only). Channel images are 8-bit grey; null ones are skipped.
    bool Split(int32_t colorSpace, KitImage* c0, KitImage* c1, KitImage* c2,
               KitImage* c3 = nullptr) const;
    bool Combine(const KitImage* c0, const KitImage* c1, const KitImage* c2,
                 const KitImage* alpha, int32_t colorSpace = 0);

    // ---- Mixing (KitImageMix.cpp). Operations: 0 add, 1 and, 2 xor, 3 or, 4 mask, 5 source,
    // 6 destination, 7 subtract, 8 blend, 9 screen. The source's top-left at (x, y), display rows.
    bool Mix(const KitImage& src, int32_t op, int32_t x = 0, int32_t y = 0, bool mixAlpha = false);

    // ---- Fourier transform (KitImageFFT.cpp). Grey levels of images of one size; direction 1
    // forward (zero frequency at the centre), -1 inverse; `forceFFT` pads to powers of two;
    // `magnitude` writes magnitude and phase instead of the real and imaginary parts.
    bool FFT2(const KitImage* srcReal, const KitImage* srcImag, KitImage* dstReal,
              KitImage* dstImag, int32_t direction = 1, bool forceFFT = true,
              bool magnitude = true);

    // ---- Text (KitImageText.cpp).
    static void InitTextInfo(tagKitTextInfo* info);
    // Draws the text block with its top at display row y, aligned at x; `dc` must be null (the
    // kit draws itself); `setAlpha` makes the drawn pixels opaque.
    bool DrawStringEx(void* dc, int32_t x, int32_t y, const tagKitTextInfo* info,
                      bool setAlpha = false);

  protected:
    KitImageInfo info_;

  private:
    // Takes the bitmap of `fresh` (its pixels, palette and size); this image's alpha plane
    // and selection stay when asked, else they come from `fresh`. The record stays.
    void adoptBitmap(KitImage& fresh, bool keepAlpha, bool keepSelection);
    uint8_t* createBitmap(uint32_t width, uint32_t height, uint32_t bpp, uint32_t imageType,
                          bool zeroed);
    void copyBitmap(const KitImage& src, bool copyPixels, bool copySelection, bool copyAlpha);
    bool decodeFormat(KitFile& file, uint32_t imageType);
    bool probeFormats(KitFile& file);

    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t bpp_ = 0;
    uint32_t effWidth_ = 0;
    KitPixelBlock bits_;
    std::vector<KitRGBQuad> palette_;
    std::vector<uint8_t> alpha_;
    std::vector<uint8_t> selection_;
    KitRect selectionBox_;
    std::atomic<int> progress_{0};
    std::atomic<int> escape_{0};
    KitImage* progressEcho_ = nullptr;  // the image a decode into this one runs for
};
