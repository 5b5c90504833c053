// Three-channel planes stored into any discrete image through its plane writers.
#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/images/Float3CImage.h"
#include "inpaint/model/images/Real3CImage.h"

void AnImage::set(Real3CImage& planes) {
    for (int k = 0; k < 3; ++k) {
        set(*planes.channels[k], k + 1);
    }
}

void AnImage::set(Float3CImage& planes) {
    for (int k = 0; k < 3; ++k) {
        set(*planes.channels[k], k + 1);
    }
}
