// Profiles and pictures for the colour tests, and Pillow's conversion of the
// same samples as their reference.  Profiles come from Debian's packages
// (icc-profiles-free, colord-data, libgs-common: scripts/setup installs them)
// or are written with Little CMS at test time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/colour/picture_colour.h"
#include "support/raster_image_ptr.h"

using Bytes = std::vector<uint8_t>;

// The bytes of a profile under /usr/share/color/icc/, e.g. "colord/sRGB.icc".
Bytes installedProfile(const std::string& name);

extern const Chromaticities kSrgbChromaticities;
extern const Chromaticities kP3Chromaticities;  // Display P3: DCI-P3's primaries, D65

// A version 4 RGB display profile of matrix and curves: each channel a pure
// gamma or, for gamma 0, sRGB's curve.
Bytes matrixShaperProfile(const Chromaticities& chromaticities, const double (&gammas)[3]);

// A grey display profile of a pure gamma.
Bytes greyProfile(double gamma);

// An RGB display profile of tables (AToB0 and BToA0 over Lab, 17 points a
// side), as a calibrated display's often is: sRGB's colours with a blue of
// gamma 1.8.
Bytes tableProfile();

PictureColour pictureWithProfile(const Bytes& profile);
DisplayColour displayWithProfile(const Bytes& profile);

// A 24-bit picture, 256 pixels wide: every colour of a 32-level grid, then
// 16 rows of noise; with alpha, a noise alpha plane.
ImagePtr colourGridPicture(bool alpha = false);

// An 8-bit picture under the grey ramp, each level in a column of its own.
ImagePtr greyRampPicture();

// The picture's samples as red, green, blue.
Bytes rgbSamples(const RasterImage& image);

// CMYK samples, 64 pixels wide: every colour of an 8-level grid, then 64
// rows of noise.
constexpr int32_t kCmykWidth = 64, kCmykHeight = 128;
Bytes cmykSamples();

// One conversion for Pillow.
struct PillowColourJob {
  std::string mode;  // "RGB", "L" or "CMYK"
  int32_t width, height;
  Bytes samples;
  Bytes source;       // a profile; empty: sRGB, or for CMYK no profile (Pillow's plain conversion)
  Bytes destination;  // a profile; empty: sRGB
};

// Pillow's conversion of each job to red, green, blue: one run for all.
std::vector<Bytes> convertWithPillow(const std::vector<PillowColourJob>& jobs);

// transicc's conversion (Little CMS in floating point, bounded, at the
// perceptual intent) of samples in mode "RGB", "L" or "CMYK" to red, green,
// blue, rounded: the library without the 8-bit shortcuts its own transforms,
// and Pillow's, take.  Profiles as for Pillow; CMYK needs one.
Bytes convertWithTransicc(const std::string& mode, const Bytes& samples, const Bytes& source, const Bytes& destination);

// Every sample of ours within tolerance of the reference's, else a failure
// naming the first pixel that is not and the largest difference.
void expectSamplesNear(const Bytes& ours, const Bytes& reference, int tolerance, const std::string& what);
