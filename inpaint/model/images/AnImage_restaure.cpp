// The base forms of the restoration family: each forwards to the image's own dispatcher.
#include "inpaint/model/images/AnImage.h"

void AnImage::restaure(int space, int model, int n, double coeff) {
    restaure(space, 1, model, n, coeff, 0.5);
}

void AnImage::restaure(int, int, int model, int n, double coeff, double) {
    restaure(model, n, coeff);
}

void AnImage::restaureLHS(int model, int n, double coeff, double) {
    restaure(model, n, coeff);
}

void AnImage::restaureYIQ(int model, int n, double coeff) {
    restaure(model, n, coeff);
}
