// What a HEIF file asks of its primary image once decoded: the clean
// aperture (clap) to show of it and the turn (irot) and mirror (imir) that
// stand it upright.  libheif 1.15 applies them to a copy of the picture or
// not at all, and tells nothing of them, so they are read from the boxes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/orientation.h"

struct HeifTransformations {
  // The part of the decoded picture shown, in its own coordinates: the whole
  // of it unless a clean aperture crops it.
  int32_t left, top, width, height;
  // An irot or imir stands the picture upright: it, and not any EXIF
  // orientation in the file, says which way up the picture is.
  bool oriented = false;
  Orientation orientation = Orientation::AsStored;  // the turns and mirrors composed
};

// The transformations of the primary image of the HEIF file data[0, size),
// whose decoded picture is width x height pixels, applied in the order the
// file lists them, as libheif does.  A crop comes before the orientation
// here whatever its place in that order.  A clean aperture that leaves
// nothing of the picture is ignored after a line on stderr.  A box that is
// missing, cut or malformed adds nothing.
HeifTransformations heifTransformations(const uint8_t* data, size_t size, int32_t width, int32_t height);
