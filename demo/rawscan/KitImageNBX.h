// The raw-scan image of the kit (format 16). A raw scan is decoded from the scan folder's
// "vs.txt" or "ir.txt" named in the image's raw-scan record; the record keeps the 16-bit
// picture while the kit's bitmap shows its 8-bit view.
//
// The document holds plain kit images, so every raw-scan step is also offered as a function
// over KitImage (the nbx... functions below); the members of KitImageNBX call them on the
// image itself. Each entry point catches the step's failure text, keeps it as the image's last
// error and returns false; none of them ends the program.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/kit/KitImage.h"
#include "demo/rawscan/RawTiff.h"

class KitImageNBX : public KitImage {
  public:
    KitImageNBX();
    KitImageNBX(const KitImageNBX& src);
    KitImageNBX& operator=(const KitImageNBX& src);

    // Makes the kit decode format 16 with the raw-scan decoder. Called once at start-up.
    static void Register();

    using KitImage::Decode;
    // Decodes the scan named by the record's fileName; the file argument is not read.
    bool Decode(KitFile* file);
    bool Decode(FILE* stream);

    bool ConvertTo8BitImage();
    bool RestartAndAllign(KitImageNBX* partner);
    bool ApplyGamma();
    bool Neg2Pos(int force);
    void CompenstateIRWithVS(KitImageNBX* visible);
    bool ScratchDetect(KitImageNBX* visible);
    bool Inpaint();
    bool Crop(KitRect box);
    bool SaveAsTiff(const RawScanClock& clock = systemRawScanClock());

  protected:
    // Loading steps, run by Decode, which reports their failures; they throw RawScanError.
    void Load();
    void LoadMeta(const char* path);
    void LoadRaw(const char* path);
    void Rotate90();
    void Convert14To16Bit();
    void FindIRCropArea();
    void CalculateIRCalibrationData();
    void CompensateIRWithCalibration();

  private:
    // Detection on this infrared image and marking of the defects in both pictures (no 8-bit
    // view); false with the last error set when the pair cannot be detected on.
    bool ScratchDetectIR(KitImageNBX* visible);
};

// The decoder the kit calls for format 16 on a fresh image carrying the caller's record.
bool kitDecodeNBX(KitImage& image, KitFile& file);

// The raw-scan steps over any kit image holding a raw scan.
bool nbxDecode(KitImage& image);
// Refills (or creates, when its size changed) the 24-bit bitmap from the 16-bit picture.
bool nbxConvertTo8BitImage(KitImage& image);
// `partner` is the other image of the pair; a visible image without one passes itself.
bool nbxRestartAndAllign(KitImage& image, KitImage& partner);
bool nbxApplyGamma(KitImage& image);
bool nbxNeg2Pos(KitImage& image, int force);
// On the infrared image: detection and marking in both pictures, then both 8-bit views of
// this image; on a visible image only its 8-bit view.
bool nbxScratchDetect(KitImage& image, KitImage& visible);
bool nbxInpaint(KitImage& image);
bool nbxCrop(KitImage& image, KitRect box);
bool nbxSaveAsTiff(KitImage& image, const RawScanClock& clock = systemRawScanClock());
