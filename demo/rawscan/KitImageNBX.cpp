/*
 * Connects the kit's raw-scan image to the raw-scan steps. Each nbx... function runs one step on
 * the image's raw-scan record inside guarded, which turns a std::exception into the last error
 * text and a false result; the KitImageNBX members forward to these functions on the image itself.
 * convertTo8Bit renders the 16-bit picture into the 24-bit bitmap in row bands, after decoding and
 * after scratch detection. Progress and stop requests reach the steps through hooks built from the
 * image.
 */
#include "demo/rawscan/KitImageNBX.h"

#include <cstring>
#include <exception>
#include <string>

#include "platform/kit/KitCodecs.h"
#include "demo/rawscan/RawAlignment.h"
#include "demo/rawscan/RawCrop.h"
#include "demo/rawscan/RawInpaint.h"
#include "demo/rawscan/RawScanError.h"
#include "demo/rawscan/RawScanLoad.h"
#include "demo/rawscan/ReloadCopyHolds.h"
#include "platform/parallel/RowBands.h"
#include "demo/rawscan/ScratchDetection.h"

namespace {

RawScanHooks hooksOf(KitImage& image) {
    RawScanHooks hooks;
    // The lambdas keep a reference to the image, so the hooks must not outlive it.
    hooks.escaped = [&image] { return image.GetEscape() != 0; };
    hooks.progress = [&image](int percent) { image.SetProgress(percent); };
    return hooks;
}

// Runs one step, turning its failure into the image's last-error text (keptErrorText).
template <typename Step>
bool guarded(KitImage& image, Step step) {
    try {
        step();
        return true;
    } catch (const std::bad_alloc&) {
        image.SetLastError(kNbxNoMemoryTurn);
    } catch (const std::exception& error) {
        image.SetLastError(keptErrorText(error.what()));
    }
    return false;
}

void convertTo8Bit(KitImage& image) {
    const RawScanState& s = image.GetRawScan();
    if (!s.samples || s.width <= 0 || s.height <= 0) {
        throw RawScanError(kNbxNoBitmap);
    }
    bool fresh = false;
    // The bitmap is reused only when it already has the scan's width, height and 24 bits per
    // pixel; otherwise the palette and transparency index are reset before a new block is created.
    if (!image.IsValid() || image.GetWidth() != uint32_t(s.width) ||
        image.GetHeight() != uint32_t(s.height) || image.GetBpp() != 24) {
        image.SetPalette(nullptr, 0);
        image.SetTransIndex(-1);
        // Every row is rendered below, so the block is not zeroed first.
        if (image.CreateForOverwrite(uint32_t(s.width), uint32_t(s.height), 24) == nullptr) {
            throw RawScanError(kNbxNoBitmap);
        }
        image.SetType(KIT_FORMAT_NBX);
        image.SetCodecOption(1, KIT_FORMAT_NBX);
        fresh = true;
    }
    const RawScanHooks hooks = hooksOf(image);
    forEachBand(size_t(s.height), 16, [&](size_t begin, size_t end) {
        size_t y = begin;
        try {
            for (; y < end; ++y) {
                // The stop check runs before every row, so a stop ends a band after at most the
                // row being rendered.
                hooks.checkEscape();
                renderRawScanRow(s, int32_t(y), image.GetBits(uint32_t(y)));
            }
        } catch (...) {
            // A stop leaves the rows of a fresh block that were not rendered black, as in a
            // zeroed block: the reused block may still hold an earlier picture's bytes.
            for (; fresh && y < end; ++y) {
                std::memset(image.GetBits(uint32_t(y)), 0, size_t(s.width) * 3);
            }
            // Rethrowing passes the stop or failure out of the band, so the step still fails after
            // the clean-up.
            throw;
        }
    });
}

}  // namespace

bool kitDecodeNBX(KitImage& image, KitFile&) {
    // The file argument is not read; the scan is found from the image's raw-scan record.
    return nbxDecode(image);
}

bool nbxDecode(KitImage& image) {
    bool freshCopy = false;
    const bool ok = guarded(image, [&] {
        // decodeRawScan reports whether it wrote a new reload copy; that flag decides the clean-up
        // below.
        freshCopy = decodeRawScan(image.GetRawScan(), hooksOf(image));
        image.SetNumFrames(1);
        convertTo8Bit(image);
    });
    // An escape value of -1 counts the decode as valid even when a step threw, so its copy is
    // kept.
    const bool valid = ok || image.GetEscape() == -1;
    // A decode stopped or failed after its reload copy was written leaves no copy behind; one
    // that stood there before, or that an open document or another running open of the same
    // scan holds, serves that one and stays (an open's own copy goes when the open lets it go).
    RawScanState& s = image.GetRawScan();
    // The copy is looked up by the scan's stem path with ".tmp" appended.
    if (!valid && freshCopy && !rawScanReloadCopyHeld(s.stemPath + ".tmp")) {
        removeRawScanReloadCopy(s);
    }
    return valid;
}

bool nbxConvertTo8BitImage(KitImage& image) {
    return guarded(image, [&] { convertTo8Bit(image); });
}

bool nbxRestartAndAllign(KitImage& image, KitImage& partner) {
    return guarded(
        image, [&] { restartAndAlign(image.GetRawScan(), partner.GetRawScan(), hooksOf(image)); });
}

bool nbxApplyGamma(KitImage& image) {
    return guarded(image, [&] { applyGamma(image.GetRawScan(), hooksOf(image)); });
}

bool nbxNeg2Pos(KitImage& image, int force) {
    return guarded(image, [&] { neg2Pos(image.GetRawScan(), force); });
}

bool nbxScratchDetect(KitImage& image, KitImage& visible) {
    return guarded(image, [&] {
        // On a visible image detection is skipped and only its 8-bit view is refreshed.
        if (image.GetRawScan().isInfrared) {
            scratchDetectIR(image.GetRawScan(), visible.GetRawScan(), hooksOf(image));
        }
        convertTo8Bit(image);
    });
}

bool nbxInpaint(KitImage& image) {
    return guarded(image, [&] { inpaintRawScan(image.GetRawScan()); });
}

bool nbxCrop(KitImage& image, KitRect box) {
    return guarded(image, [&] { cropRawScan(image.GetRawScan(), box); });
}

bool nbxSaveAsTiff(KitImage& image, const RawScanClock& clock) {
    return guarded(image, [&] { saveRawScanTiff(image.GetRawScan(), clock); });
}

KitImageNBX::KitImageNBX() : KitImage(KIT_FORMAT_NBX) {}

KitImageNBX::KitImageNBX(const KitImageNBX& src) : KitImage(src, true, true, true) {}

KitImageNBX& KitImageNBX::operator=(const KitImageNBX& src) {
    KitImage::operator=(src);
    return *this;
}

void KitImageNBX::Register() {
    kitRegisterNbxDecoder(&kitDecodeNBX);
}

bool KitImageNBX::Decode(KitFile*) {
    return nbxDecode(*this);
}

bool KitImageNBX::Decode(FILE* stream) {
    // The stream is wrapped only to reach the KitFile overload, which does not read it.
    KitIOFile file(stream);
    return Decode(&file);
}

void KitImageNBX::Load() {
    loadRawScan(GetRawScan(), hooksOf(*this));
}
void KitImageNBX::LoadMeta(const char* path) {
    rawScanLoadMeta(GetRawScan(), path);
}
void KitImageNBX::LoadRaw(const char* path) {
    rawScanLoadRaw(GetRawScan(), path);
}
void KitImageNBX::Rotate90() {
    rawScanRotate90(GetRawScan());
}
void KitImageNBX::Convert14To16Bit() {
    rawScanConvert14To16Bit(GetRawScan(), hooksOf(*this));
}
void KitImageNBX::FindIRCropArea() {
    rawScanFindIRCropArea(GetRawScan());
}
void KitImageNBX::CalculateIRCalibrationData() {
    rawScanCalculateIRCalibrationData(GetRawScan());
}
void KitImageNBX::CompensateIRWithCalibration() {
    rawScanCompensateIRWithCalibration(GetRawScan());
}

bool KitImageNBX::ConvertTo8BitImage() {
    return nbxConvertTo8BitImage(*this);
}

bool KitImageNBX::RestartAndAllign(KitImageNBX* partner) {
    // Without a partner the image is passed as its own partner.
    return nbxRestartAndAllign(*this, partner != nullptr ? *partner : *this);
}

bool KitImageNBX::ApplyGamma() {
    return nbxApplyGamma(*this);
}

bool KitImageNBX::Neg2Pos(int force) {
    return nbxNeg2Pos(*this, force);
}

void KitImageNBX::CompenstateIRWithVS(KitImageNBX*) {}

bool KitImageNBX::ScratchDetect(KitImageNBX* visible) {
    // Unlike nbxScratchDetect, a failed infrared detection returns false here without refreshing
    // the 8-bit view.
    if (GetRawScan().isInfrared && !ScratchDetectIR(visible)) {
        return false;
    }
    return ConvertTo8BitImage();
}

bool KitImageNBX::ScratchDetectIR(KitImageNBX* visible) {
    if (visible == nullptr) {
        // Checked here because the guarded step dereferences the visible image.
        SetLastError("Scratch and dust detection needs the visible image");
        return false;
    }
    return guarded(*this,
                   [&] { scratchDetectIR(GetRawScan(), visible->GetRawScan(), hooksOf(*this)); });
}

bool KitImageNBX::Inpaint() {
    return nbxInpaint(*this);
}

bool KitImageNBX::Crop(KitRect box) {
    return nbxCrop(*this, box);
}

bool KitImageNBX::SaveAsTiff(const RawScanClock& clock) {
    return nbxSaveAsTiff(*this, clock);
}
