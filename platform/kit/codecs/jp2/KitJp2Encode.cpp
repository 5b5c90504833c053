// JPEG-2000 writer: one component for grey images, three for colour (four with alpha). The
// image's JPEG quality q chooses the coding: q >= 100 lossless (5/3 wavelet), else the 9/7
// wavelet at a compression ratio of 2^((100 - q) / 12.5) of the raw size (q 50: 16:1).
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/jp2/KitJp2Private.h"

namespace {

// Builds an 8-bit libopenjp2 image from the kit image: one component when the image is grey at 8
// bits or fewer, three otherwise, plus a last alpha component when alpha is valid; returns an
// empty image if the library cannot allocate it.
jp2::Image makeImage(const KitImage& image) {
    const bool grey = image.GetBpp() <= 8 && image.IsGrayScale();
    const OPJ_UINT32 count = (grey ? 1 : 3) + (image.AlphaIsValid() ? 1 : 0);
    const uint32_t width = image.GetWidth(), height = image.GetHeight();
    opj_image_cmptparm_t parameters[4] = {};
    for (OPJ_UINT32 c = 0; c < count; ++c) {
        parameters[c].dx = parameters[c].dy = 1;
        parameters[c].w = width;
        parameters[c].h = height;
        parameters[c].prec = 8;
    }
    jp2::Image img(opj_image_create(count, parameters, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
    if (!img)
        return img;
    // The canvas spans width x height from the origin, matching every component's w and h at dx =
    // dy = 1.
    img->x1 = width;
    img->y1 = height;
    if (image.AlphaIsValid())
        img->comps[count - 1].alpha = 1;
    for (uint32_t y = 0; y < height; ++y) {
        // The kit's rows run bottom-up, so output row 0 reads the kit's last row: with height 10,
        // y 0 reads row 9.
        const auto row = int32_t(height - 1 - y);  // components are top-down
        for (uint32_t x = 0; x < width; ++x) {
            const KitRGBQuad c = image.GetPixelColor(int32_t(x), row, false);
            const size_t i = size_t(y) * width + x;
            if (grey) {
                // Only the red value is stored for a grey picture.
                img->comps[0].data[i] = c.red;
            } else {
                img->comps[0].data[i] = c.red;
                img->comps[1].data[i] = c.green;
                img->comps[2].data[i] = c.blue;
            }
            if (image.AlphaIsValid())
                img->comps[count - 1].data[i] = image.AlphaGet(int32_t(x), row);
        }
    }
    return img;
}

// One quality layer with rate-distortion allocation; tcp_rates[0] is the compression ratio, 0
// meaning no limit for lossless coding. Quality 75 gives 2^(25/12.5) = 4, so 4:1; quality 0 gives
// 256:1.
void setCoding(opj_cparameters_t& p, const KitImage& image, OPJ_UINT32 components) {
    opj_set_default_encoder_parameters(&p);
    const int quality = image.GetJpegQuality();
    p.tcp_numlayers = 1;
    p.cp_disto_alloc = 1;
    p.irreversible = quality >= 100 ? 0 : 1;
    p.tcp_rates[0] = quality >= 100 ? 0.0f : float(std::pow(2.0, (100 - quality) / 12.5));
    // The multi-component transform only applies to three or more components.
    p.tcp_mct = components >= 3 ? 1 : 0;
    // Every resolution level needs at least one pixel.
    const uint32_t side = std::min(image.GetWidth(), image.GetHeight());
    // For a 20-pixel side: 2^(n-1) is reduced from the library's default until it is at most 20,
    // stopping at n = 5 (16).
    while (p.numresolution > 1 && (1u << (p.numresolution - 1)) > side)
        --p.numresolution;
}

// Order: image, parameters, codec, stream at the file's current position, error capture, then
// setup, start, encode and end; the first failure reports the library's last error.
bool encode(KitImage& image, KitFile& file, OPJ_CODEC_FORMAT format) {
    jp2::Image img = makeImage(image);
    if (!img)
        return jp2::fail(image, "cannot build the picture", "");
    opj_cparameters_t parameters;
    setCoding(parameters, image, img->numcomps);
    std::string message;
    jp2::Codec codec(opj_create_compress(format));
    jp2::StreamTarget target{&file, file.Tell()};
    jp2::Stream stream = jp2::openStream(target, false);
    if (!codec || !stream)
        return jp2::fail(image, "cannot start the encoder", "");
    // The error handler must be set before setup so that setup's messages are kept too.
    jp2::collectErrors(codec.get(), message);
    if (!opj_setup_encoder(codec.get(), &parameters, img.get()) ||
        !opj_start_compress(codec.get(), img.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get())) {
        return jp2::fail(image, "cannot write the file", message);
    }
    return true;
}

}  // namespace

bool kitEncodeJP2(KitImage& image, KitFile& file) {
    return encode(image, file, OPJ_CODEC_JP2);
}

bool kitEncodeJPC(KitImage& image, KitFile& file) {
    return encode(image, file, OPJ_CODEC_J2K);
}
