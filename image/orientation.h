// The eight ways a picture may be stored relative to upright, and turning a
// picture so that it stands upright.
#pragma once

#include <cstdint>

#include "image/raster_image.h"

// Numbered as EXIF and TIFF number them; each is named for what stands the
// stored picture upright.  HEIF's irot and imir and JPEG XL's orientation map
// onto the same eight.
enum class Orientation : uint8_t {
  AsStored = 1,
  MirrorLeftRight = 2,
  Turn180 = 3,
  MirrorTopBottom = 4,
  Transpose = 5,       // mirrored across the diagonal from the top left
  TurnClockwise = 6,   // a quarter turn clockwise
  Transverse = 7,      // mirrored across the diagonal from the top right
  TurnAnticlockwise = 8,
};

// What the window's keys do to the picture as shown.
constexpr Orientation kTurnQuarterRight = Orientation::TurnClockwise;
constexpr Orientation kTurnQuarterLeft = Orientation::TurnAnticlockwise;
constexpr Orientation kMirror = Orientation::MirrorLeftRight;

// The orientation of a number from a file: 1 to 8, anything else as stored.
Orientation orientationOfNumber(int number);

// True when the picture's width and height trade places.
bool swapsSides(Orientation orientation);

// The one orientation that does what first and then then do, in that order.
Orientation composed(Orientation first, Orientation then);

// A band of a picture's rows as stored, as a loader decodes them.
struct StoredRows {
  const uint8_t* colour;  // count rows of colourStride bytes at the picture's bit count
  size_t colourStride;
  const uint8_t* alpha;   // count rows of alphaStride bytes, one a pixel; nothing without alpha
  size_t alphaStride;
  int32_t first, count;   // rows [first, first + count) of the stored picture
};

// Puts the band where it belongs in oriented, the picture made for the
// orientation: the stored picture's size (its sides swapped when swapsSides),
// bit count and alpha plane.  A loader that decodes a band at a time so turns
// the picture as it decodes, with no stored copy beside it.  False, with
// nothing placed, when the band does not lie within the stored picture or
// does not match oriented's planes.
bool placeOrientedRows(RasterImage* oriented, Orientation orientation, const StoredRows& rows);

// Turns the picture in place: its planes are replaced by the turned ones (the
// record, its colour table and its bit count stay).  False, the picture left
// as stored, after a line on stderr when a quarter turn or a transposition
// finds no memory for the turned copy or would pass the decode bound with it;
// the other orientations need none.
bool orientImage(RasterImage* image, Orientation orientation);
