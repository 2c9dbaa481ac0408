#include "image/colour/colour_conversion.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "image/colour/coded_profile.h"
#include "image/colour/colour_profiles.h"
#include "image/colour/colour_transform.h"

namespace {

// True when the picture's colours are sRGB by what it says, no profile read.
bool saysSrgb(const PictureColour& picture) {
  switch (picture.source) {
    case ColourSource::Untagged:
    case ColourSource::Srgb: return true;
    case ColourSource::Coded: return codedAsSrgb(picture.coded);
    case ColourSource::Profile: return false;
  }
  return false;
}

bool sameProfile(const IccProfile& a, const IccProfile& b) {
  return a.size != 0 && a.size == b.size && std::memcmp(a.bytes.get(), b.bytes.get(), a.size) == 0;
}

const char* shortOr(const LcmsSession& session, const char* reason) {
  return session.memoryWasShort() ? "memory is short" : reason;
}

bool allGrey(const uint8_t* bgr, int32_t count) {
  for (int32_t k = 0; k < count; ++k, bgr += 3)
    if (bgr[0] != bgr[1] || bgr[1] != bgr[2]) return false;
  return true;
}

// Gives an 8-bit picture a 24-bit plane of its pixels through colours (256
// runs of blue, green, red) in place of its own.  False, with the picture as
// it was and a line on stderr, when the two planes together would pass the
// decode bound or memory is short.
bool spreadToColour(RasterImage* image, const uint8_t* colours) {
  const int32_t width = image->header.biWidth, height = image->height;
  // The 8-bit plane and its row table (at the widest pointer, as the bound
  // counts it) stay while the new ones are filled.
  const uint64_t ownBytes = uint64_t(rowStride(width, 8)) * uint64_t(height) + 8 * uint64_t(height);
  if (!decodeFitsLimit({width, height, 24, image->alpha != nullptr, ownBytes})) return false;
  RasterImageOwner spread(newPicture(width, height, 24, false));
  if (!spread) {
    std::fprintf(stderr, "colour: memory is short for the grey picture's colours\n");
    return false;
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* levels = image->rows[y];
    uint8_t* pixel = spread->rows[y];
    for (int32_t x = 0; x < width; ++x, pixel += 3) std::memcpy(pixel, colours + 3 * levels[x], 3);
  }
  // The record keeps its alpha plane and takes the new planes; the old ones go with spread.
  std::swap(image->bits, spread->bits);
  std::swap(image->rows, spread->rows);
  image->header.biBitCount = 24;
  return true;
}

// Converts an 8-bit picture's colour table, or spreads a grey one whose
// levels do not stay grey into 24 bits.
bool convertTable(RasterImage* image, const ColourTransform& transform) {
  uint8_t colours[256 * 3];
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& c = image->colours[i];
    colours[3 * i] = c.rgbBlue;
    colours[3 * i + 1] = c.rgbGreen;
    colours[3 * i + 2] = c.rgbRed;
  }
  applyColourTransform(transform, colours, 256);
  if (isGreyRamp(image->colours) && !allGrey(colours, 256)) return spreadToColour(image, colours);
  for (int i = 0; i < 256; ++i) image->colours[i] = {colours[3 * i], colours[3 * i + 1], colours[3 * i + 2], 0};
  return true;
}

}  // namespace

bool ColourConversion::prepare(const PictureColour& picture, const DisplayColour& display) {
  converts_ = false;
  if (saysSrgb(picture) && display.profile.size == 0) return true;
  if (picture.source == ColourSource::Profile && sameProfile(picture.profile, display.profile)) return true;

  session_.reset(new (std::nothrow) LcmsSession);
  if (!session_) {
    std::fprintf(stderr, "colour: memory is short\n");
    return false;
  }
  const LcmsSession& session = *session_;
  if (!session.context()) return reportColourFailure(session, "memory is short");
  source_ = openPictureProfile(session, picture);
  if (!source_) return reportColourFailure(session, shortOr(session, "the picture's profile is unreadable"));
  destination_ = openDisplayProfile(session, display);
  if (!destination_) return reportColourFailure(session, shortOr(session, "the display's profile is unreadable"));
  if (!servesPicture(source_.get(), cmsSigRgbData) && !servesPicture(source_.get(), cmsSigGrayData))
    return reportColourFailure(session, "the picture's profile is not an RGB or grey one for pictures");
  if (!servesDisplay(destination_.get()))
    return reportColourFailure(session, "the display's profile is not an RGB one for displays");
  const bool displayIsSrgb = display.profile.size == 0 || describesSrgb(destination_.get());
  if (displayIsSrgb && (saysSrgb(picture) || describesSrgb(source_.get())) && !session.memoryWasShort()) return true;
  if (!prepareColourTransform(transform_, session, source_.get(), destination_.get()))
    return reportColourFailure(session, shortOr(session, "no conversion from the picture's profile to the display's"));
  converts_ = true;
  return true;
}

void ColourConversion::convertRun(uint8_t* bgr, int32_t count) const {
  if (converts_) applyColourTransform(transform_, bgr, count);
}

bool ColourConversion::convertPicture(RasterImage* image) const {
  if (!converts_) return true;
  const int32_t bitCount = image->header.biBitCount;
  if (bitCount == 8) return convertTable(image, transform_);
  if (bitCount != 24) {
    std::fprintf(stderr, "colour: a picture of %d bits is not converted\n", bitCount);
    return false;
  }
  for (int32_t y = 0; y < image->height; ++y) convertRun(image->rows[y], image->header.biWidth);
  return true;
}

bool convertColours(RasterImage* image, const PictureColour& picture, const DisplayColour& display) {
  const int32_t bitCount = image->header.biBitCount;
  if (bitCount != 8 && bitCount != 24 && !(saysSrgb(picture) && display.profile.size == 0)) {
    std::fprintf(stderr, "colour: a picture of %d bits is not converted\n", bitCount);
    return false;
  }
  ColourConversion conversion;
  return conversion.prepare(picture, display) && conversion.convertPicture(image);
}

DisplayColour displayColourFrom(const uint8_t* profile, size_t size) {
  DisplayColour display;
  if (size == 0) return display;
  LcmsSession session;
  if (!session.context()) {
    reportColourFailure(session, "memory is short: the display is taken as sRGB");
    return display;
  }
  const ProfileOwner opened(
      size <= UINT32_MAX ? cmsOpenProfileFromMemTHR(session.context(), profile, cmsUInt32Number(size)) : nullptr);
  if (!opened || !servesDisplay(opened.get())) {
    reportColourFailure(session, shortOr(session, "the display's profile is unusable: it is taken as sRGB"));
    return display;
  }
  if (!describesSrgb(opened.get()) && !session.memoryWasShort()) copyIccProfile(display.profile, profile, size);
  if (session.memoryWasShort()) reportColourFailure(session, "memory is short: the display is taken as sRGB");
  return display;
}
