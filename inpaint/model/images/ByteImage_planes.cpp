// Double and float planes stored into a grey image.
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/FImage.h"
#include "inpaint/model/images/PlaneSample.h"
#include "inpaint/model/images/RImage.h"

namespace {

template <class Plane>
void storeGrey(ByteImage& image, Plane& plane) {
    // Only the image's own extent is read, so a larger plane's extra samples are ignored.
    for (int x = 0; x < image.width; ++x) {
        for (int y = 0; y < image.height; ++y) {
            image.setGrey(x, y, planeSampleToInt(plane.columns[x][y]));
        }
    }
}

}  // namespace

// The delegated constructor makes an all-zero image of the plane's size before the plane is
// stored; the channel argument 0 is not used.
ByteImage::ByteImage(RImage& plane) : ByteImage(plane.width, plane.height) {
    set(plane, 0);
}

void ByteImage::set(RImage& plane, int) {
    storeGrey(*this, plane);
}

void ByteImage::set(FImage& plane, int) {
    storeGrey(*this, plane);
}
