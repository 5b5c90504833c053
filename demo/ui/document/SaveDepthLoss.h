// What saving a picture over a file would throw away: the file's deeper samples, colours the
// picture does not have, an alpha channel the written file would not get.
#pragma once

#include <QString>
#include <cstdint>

class KitImage;

// One line for each loss of writing `image` as `imageType` over the file at `path`
// ("vs.tif holds 16 bits a sample; saving writes 8."); empty when the file holds nothing
// more, does not exist or is of a format whose depth is not known.
QString saveDepthLoss(const QString& path, const KitImage& image, uint32_t imageType);
