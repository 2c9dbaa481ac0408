// Display P3 as phones tag their photos with it: DCI-P3's primaries, D65 and
// sRGB's curve, made by Little CMS, for the colour benchmarks.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

inline cmsHPROFILE newDisplayP3() {
  const cmsCIExyY white{0.3127, 0.3290, 1};
  const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
  const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  return profile;
}

inline std::vector<uint8_t> displayP3Bytes() {
  cmsHPROFILE profile = newDisplayP3();
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) std::abort();
  cmsCloseProfile(profile);
  return bytes;
}
