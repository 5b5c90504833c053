// Root of the double-precision plane filters.
#pragma once

#include "inpaint/pde/bases/PlaneFilterRoot.h"
#include "inpaint/model/images/RImage.h"

class AbsRImageFilter : public PlaneFilterRoot<RImage> {};
