// What a picture's file says beside its pixels that changes how it is shown:
// which way up it stands and what its colours are.
#pragma once

#include "image/colour/picture_colour.h"
#include "image/orientation.h"

struct PictureMetadata {
  Orientation orientation = Orientation::AsStored;
  PictureColour colour;
};
