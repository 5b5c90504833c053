// The "Ellipse transform" of demo: the picture drawn into the ellipse inscribed in its frame.
#pragma once

#include "platform/kit/KitImage.h"

// The source point (display rows) of destination pixel (j, i) of a W x H picture.
void ellipseSourcePoint(double j, double i, double width, double height, double& x, double& y);

// Replaces the image by its ellipse transform (alpha copied); false with the last-error text.
bool ellipseTransform(KitImage& image);
