// Root of the double-precision plane filters.
#pragma once

#include "PlaneFilterRoot.h"
#include "RImage.h"

class AbsRImageFilter : public PlaneFilterRoot<RImage> {};
