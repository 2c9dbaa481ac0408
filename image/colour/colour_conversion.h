// Showing a picture in its true colours: converting it once, in place, from
// the colours its file says to the display's, through Little CMS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/colour/colour_transform.h"
#include "image/colour/picture_colour.h"
#include "image/raster_image.h"

// A picture's colour conversion, prepared once from what its file says and
// the display's profile, so that a loader can convert each band of rows as it
// decodes them, while they are still in the cache.  Not to be moved: the
// library holds its session's address.
class ColourConversion {
 public:
  ColourConversion() = default;
  ColourConversion(const ColourConversion&) = delete;
  ColourConversion& operator=(const ColourConversion&) = delete;

  // Prepares the conversion at the perceptual intent.  When the picture is
  // sRGB by what it says and the display is sRGB, returns at once, touching
  // neither the library nor memory, with nothing to convert.
  //
  // True when ready or when there is nothing to convert.  False, with one
  // line on stderr and nothing to convert, when a profile is damaged or does
  // not fit (a picture's must be RGB or grey, a display's RGB) or memory is short.
  bool prepare(const PictureColour& picture, const DisplayColour& display);

  // True when prepare left pixels to convert.
  bool converts() const { return converts_; }

  // Converts count pixels of blue, green, red in place; nothing when there is
  // nothing to convert.
  void convertRun(uint8_t* bgr, int32_t count) const;

  // Converts a prepared picture as convertColours does.
  bool convertPicture(RasterImage* image) const;

 private:
  // Declared first, so that what it made goes before it.
  std::unique_ptr<LcmsSession> session_;
  ProfileOwner source_, destination_;
  ColourTransform transform_;
  bool converts_ = false;
};

// Converts the picture's colours, as picture says they are, to the display's,
// once and in place, at the perceptual intent: its 24-bit rows (the alpha
// plane left as it is) or an 8-bit picture's colour table.  A grey picture (8
// bits under the grey ramp) stays so when its converted levels stay grey, and
// becomes 24-bit otherwise.  When the picture is sRGB by what it says and the
// display is sRGB, returns at once, touching neither the library nor memory.
//
// True when converted or when there was nothing to do.  False, with the
// picture as stored and one line on stderr, when a profile is damaged or does
// not fit or memory is short, or the picture is of another bit count.
bool convertColours(RasterImage* image, const PictureColour& picture, const DisplayColour& display);

// The display's colours from the bytes of its profile.  Left sRGB (no
// profile) when they describe sRGB, so that pictures in sRGB cost nothing,
// and when they cannot serve as a display's or memory is short (with one line
// on stderr), so that pictures are shown as stored rather than not at all.
DisplayColour displayColourFrom(const uint8_t* profile, size_t size);
