// Root of the single-precision plane filters (the float and four-lane AOS family, the float
// heat and gradient operators).
#pragma once

#include "inpaint/model/images/FImage.h"
#include "inpaint/pde/bases/PlaneFilterRoot.h"

class AbsFImageFilter : public PlaneFilterRoot<FImage> {};
