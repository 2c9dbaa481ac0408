#include "image/colour/colour_profiles.h"

#include <cmath>
#include <cstdint>

#include "image/colour/coded_profile.h"

namespace {

// The colorants of the library's own sRGB profile (cmsCreate_sRGBProfile),
// adapted to D50 as every profile's are.
constexpr cmsCIEXYZ kSrgbColorants[3] = {
    {0.436041, 0.222485, 0.013920}, {0.385113, 0.716905, 0.097067}, {0.143046, 0.060610, 0.713913}};
// Profiles of sRGB in the wild round their colorants differently, by up to
// 0.0003, which moves no 8-bit sample by half a step.
constexpr double kColorantTolerance = 0.001;
constexpr double kLevelTolerance = 0.25;  // in 8-bit steps

double srgbEncoded(double linear) {
  return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

bool near(double a, double b) { return std::fabs(a - b) <= kColorantTolerance; }

bool isSrgbColorant(const cmsCIEXYZ* colorant, const cmsCIEXYZ& srgb) {
  return colorant && near(colorant->X, srgb.X) && near(colorant->Y, srgb.Y) && near(colorant->Z, srgb.Z);
}

bool isSrgbCurve(const cmsToneCurve* curve) {
  if (!curve) return false;
  for (int level = 0; level < 256; ++level) {
    const double linear = cmsEvalToneCurveFloat(curve, cmsFloat32Number(level / 255.0));
    // Written so that a curve giving no number fails too.
    if (!(std::fabs(srgbEncoded(linear) * 255 - level) <= kLevelTolerance)) return false;
  }
  return true;
}

bool isDeviceProfile(cmsHPROFILE profile) {
  const cmsProfileClassSignature kind = cmsGetDeviceClass(profile);
  return kind == cmsSigInputClass || kind == cmsSigDisplayClass || kind == cmsSigOutputClass ||
         kind == cmsSigColorSpaceClass;
}

}  // namespace

ProfileOwner openPictureProfile(const LcmsSession& session, const PictureColour& picture) {
  if (picture.source == ColourSource::Profile) {
    if (picture.profile.size > UINT32_MAX) return nullptr;  // more than any profile's header can say
    return ProfileOwner(cmsOpenProfileFromMemTHR(session.context(), picture.profile.bytes.get(),
                                                 cmsUInt32Number(picture.profile.size)));
  }
  if (picture.source == ColourSource::Coded && !codedAsSrgb(picture.coded))
    return newCodedProfile(session, picture.coded);
  return ProfileOwner(cmsCreate_sRGBProfileTHR(session.context()));
}

ProfileOwner openDisplayProfile(const LcmsSession& session, const DisplayColour& display) {
  if (display.profile.size == 0) return ProfileOwner(cmsCreate_sRGBProfileTHR(session.context()));
  if (display.profile.size > UINT32_MAX) return nullptr;
  return ProfileOwner(
      cmsOpenProfileFromMemTHR(session.context(), display.profile.bytes.get(), cmsUInt32Number(display.profile.size)));
}

bool servesPicture(cmsHPROFILE profile, cmsColorSpaceSignature space) {
  return isDeviceProfile(profile) && cmsGetColorSpace(profile) == space &&
         cmsIsIntentSupported(profile, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT);
}

bool servesDisplay(cmsHPROFILE profile) {
  return isDeviceProfile(profile) && cmsGetColorSpace(profile) == cmsSigRgbData &&
         cmsIsIntentSupported(profile, INTENT_PERCEPTUAL, LCMS_USED_AS_OUTPUT);
}

bool convertsByMatrixShaper(cmsHPROFILE profile, ProfileUse use) {
  // The tags the library looks for first, as _cmsReadInputLUT and
  // _cmsReadOutputLUT do; the perceptual intent's are also every other's fallback.
  const bool tables = use == ProfileUse::Input
                          ? cmsIsTag(profile, cmsSigNamedColor2Tag) || cmsIsTag(profile, cmsSigDToB0Tag) ||
                                cmsIsTag(profile, cmsSigAToB0Tag)
                          : cmsIsTag(profile, cmsSigBToD0Tag) || cmsIsTag(profile, cmsSigBToA0Tag);
  return !tables && cmsIsMatrixShaper(profile);
}

bool describesSrgb(cmsHPROFILE profile) {
  if (cmsGetColorSpace(profile) != cmsSigRgbData || !isDeviceProfile(profile) ||
      !convertsByMatrixShaper(profile, ProfileUse::Input) || !convertsByMatrixShaper(profile, ProfileUse::Output))
    return false;
  for (int c = 0; c < 3; ++c) {
    const auto* colorant = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, kColorantTags[c]));
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, kCurveTags[c]));
    if (!isSrgbColorant(colorant, kSrgbColorants[c]) || !isSrgbCurve(curve)) return false;
  }
  return true;
}
