// Copies row by row, through a table of the component column under each picture column and a
// table of the 8-bit value of each sample value.
#include "platform/kit/codecs/jp2/KitJp2Picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/kit/codecs/jp2/KitJp2Private.h"

namespace jp2 {

namespace {

// One component read along the rows of an area of the picture as unsigned 8-bit values.
class ComponentRows {
  public:
    // The whole component as opj_decode leaves it: 32-bit samples, subsampled ones repeated
    // over the picture's `width` columns.
    ComponentRows(const opj_image_t* img, OPJ_UINT32 c, uint32_t width)
        : comp_(img->comps[c]), whole_(true), y0_(img->y0), bytes_(4) {
        columns_.resize(width);
        for (uint32_t x = 0; x < width; ++x) {
            columns_[x] = uint32_t(
                std::clamp<int64_t>(int64_t((img->x0 + x) / comp_.dx) - comp_.x0, 0, comp_.w - 1));
        }
        data_ = reinterpret_cast<const uint8_t*>(comp_.data);
        stride_ = size_t(comp_.w) * 4;
        makeLevels();
    }
    // One tile's plane of an unsubsampled component, `width` samples a row, as
    // opj_decode_tile_data writes it (1 or 2 bytes a sample); no plane: every sample 0.
    ComponentRows(const opj_image_comp_t& comp, const uint8_t* plane, uint32_t width)
        : comp_(comp),
          whole_(false),
          y0_(0),
          bytes_(plane == nullptr ? 0
                 : comp.prec > 8  ? 2
                                  : 1) {
        columns_.resize(width);
        for (uint32_t x = 0; x < width; ++x)
            columns_[x] = x;
        data_ = plane;
        stride_ = size_t(width) * bytes_;
        makeLevels();
    }
    // Row y of the area.
    void selectRow(uint32_t y) {
        int64_t cy = y;
        if (whole_)
            cy = std::clamp<int64_t>(int64_t((y0_ + y) / comp_.dy) - comp_.y0, 0, comp_.h - 1);
        row_ = data_ == nullptr ? nullptr : data_ + size_t(cy) * stride_;
    }
    // Column x of the area.
    uint8_t at(uint32_t x) const {
        const int64_t v =
            std::clamp<int64_t>(sampleAt(columns_[x]) + offset_, 0, int64_t(levels_.size()) - 1);
        return levels_[size_t(v)];
    }

  private:
    void makeLevels() {
        const int64_t maxValue = (int64_t{1} << comp_.prec) - 1;
        offset_ = comp_.sgnd ? int64_t{1} << (comp_.prec - 1) : 0;
        levels_.resize(size_t(maxValue) + 1);
        for (int64_t v = 0; v <= maxValue; ++v)
            levels_[size_t(v)] = static_cast<uint8_t>((v * 255 + maxValue / 2) / maxValue);
    }
    int64_t sampleAt(uint32_t column) const {
        const uint8_t* p = row_ + size_t(column) * bytes_;
        if (bytes_ == 4) {
            int32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        if (bytes_ == 2) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return comp_.sgnd ? int64_t(int16_t(v)) : int64_t(v);
        }
        if (bytes_ == 1)
            return comp_.sgnd ? int64_t(int8_t(*p)) : int64_t(*p);
        return 0;
    }

    const opj_image_comp_t& comp_;
    bool whole_;
    OPJ_UINT32 y0_;
    uint32_t bytes_;
    std::vector<uint32_t> columns_;
    std::vector<uint8_t> levels_;
    int64_t offset_ = 0;
    const uint8_t* data_ = nullptr;
    size_t stride_ = 0;
    const uint8_t* row_ = nullptr;
};

uint8_t clamp8(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// sYCC (8-bit scaled) to B, G, R.
void yccToBgr(uint8_t y, uint8_t cb, uint8_t cr, uint8_t* out) {
    const double b = cb - 128.0, r = cr - 128.0;
    out[2] = clamp8(y + 1.402 * r);
    out[1] = clamp8(y - 0.344136 * b - 0.714136 * r);
    out[0] = clamp8(y + 1.772 * b);
}

// Writes the area [x0, x1) x [y0, y1) of the picture (rows counted from the top) from `comps`,
// which read from the area's corner.
void storeArea(KitImage& image, std::vector<ComponentRows>& comps, bool ycc, uint32_t x0,
               uint32_t y0, uint32_t x1, uint32_t y1) {
    const size_t n = comps.size();
    const bool color = n >= 3, alpha = n == 2 || n == 4;
    const uint32_t width = x1 - x0;
    for (uint32_t y = y0; y < y1; ++y) {
        for (ComponentRows& comp : comps)
            comp.selectRow(y - y0);
        const uint32_t row = image.GetHeight() - 1 - y;
        uint8_t* dst = image.GetBits(row) + size_t(x0) * (color ? 3 : 1);
        if (!color) {
            for (uint32_t x = 0; x < width; ++x)
                dst[x] = comps[0].at(x);
        } else if (ycc) {
            for (uint32_t x = 0; x < width; ++x)
                yccToBgr(comps[0].at(x), comps[1].at(x), comps[2].at(x), dst + 3 * x);
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                dst[3 * x] = comps[2].at(x);
                dst[3 * x + 1] = comps[1].at(x);
                dst[3 * x + 2] = comps[0].at(x);
            }
        }
        if (alpha) {
            uint8_t* a = image.AlphaGetPointer(int32_t(x0), int32_t(row));
            for (uint32_t x = 0; x < width; ++x)
                a[x] = comps[n - 1].at(x);
        }
    }
}

bool isYcc(const opj_image_t* img) {
    return img->numcomps >= 3 && img->color_space == OPJ_CLRSPC_SYCC;
}

}  // namespace

bool createPicture(KitImage& image, const opj_image_t* header) {
    const OPJ_UINT32 n = header->numcomps;
    const bool color = n >= 3, alpha = n == 2 || n == 4;
    if (image.Create(header->x1 - header->x0, header->y1 - header->y0, color ? 24 : 8,
                     KIT_FORMAT_JP2) == nullptr)
        return false;
    return !alpha || image.AlphaCreate();
}

bool storePicture(KitImage& image, const opj_image_t* img) {
    const uint32_t width = img->x1 - img->x0, height = img->y1 - img->y0;
    for (OPJ_UINT32 c = 0; c < img->numcomps; ++c) {
        if (img->comps[c].data == nullptr || img->comps[c].w == 0 || img->comps[c].h == 0) {
            return fail(image, "a component has no data", "");
        }
    }
    if (!createPicture(image, img))
        return false;
    std::vector<ComponentRows> comps;
    for (OPJ_UINT32 c = 0; c < img->numcomps; ++c)
        comps.emplace_back(img, c, width);
    storeArea(image, comps, isYcc(img), 0, 0, width, height);
    return true;
}

void storeTile(KitImage& image, const opj_image_t* header, const uint8_t* planes, uint32_t x0,
               uint32_t y0, uint32_t x1, uint32_t y1) {
    std::vector<ComponentRows> comps;
    const size_t samples = size_t(x1 - x0) * (y1 - y0);
    for (OPJ_UINT32 c = 0; c < header->numcomps; ++c) {
        comps.emplace_back(header->comps[c], planes, x1 - x0);
        if (planes != nullptr)
            planes += samples * (header->comps[c].prec > 8 ? 2 : 1);
    }
    storeArea(image, comps, isYcc(header), x0, y0, x1, y1);
}

}  // namespace jp2
