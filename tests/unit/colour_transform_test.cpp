// The conversion's inner parts: our matrix-shaper tables against the
// library's floating-point transform of the same two profiles on every colour
// of a 52-level grid, which conversion each pair of profiles gets, and which
// profiles are taken for sRGB.
#include "image/colour/colour_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "image/colour/colour_profiles.h"
#include "support/colour_files.h"

namespace {

// Every colour whose samples are multiples of 5, black and white among them.
Bytes gridOfFives() {
  // Levels 0, 5, …, 255 are 52 per channel, so the grid holds 52³ = 140,608 colours in BGR order,
  // with red changing fastest.
  Bytes bgr;
  for (int b = 0; b < 256; b += 5)
    for (int g = 0; g < 256; g += 5)
      for (int r = 0; r < 256; r += 5) bgr.insert(bgr.end(), {uint8_t(b), uint8_t(g), uint8_t(r)});
  return bgr;
}

struct Profiles {
  // The session is declared before the profiles, so it is built first and destroyed last, after
  // the profiles opened in it.
  LcmsSession session;
  ProfileOwner source, destination;

  Profiles(const Bytes& picture, const Bytes& display) {
    source = openPictureProfile(session, pictureWithProfile(picture));
    destination = openDisplayProfile(session, displayWithProfile(display));
  }
};

struct Pair {
  std::string name;
  Bytes picture, display;
  ColourTransform::Kind kind;
};

TEST(ColourTransform, TablesWhereBothAreMatrixShapersAgreeingWithTheLibrary) {
  const Bytes p3 = matrixShaperProfile(kP3Chromaticities, {0, 0, 0});
  const Bytes srgb = matrixShaperProfile(kSrgbChromaticities, {0, 0, 0});
  const Bytes adobe = installedProfile("compatibleWithAdobeRGB1998.icc");
  using Kind = ColourTransform::Kind;
  const std::vector<Pair> pairs = {
      {"Display P3 to sRGB", p3, srgb, Kind::MatrixShaper},
      {"ProPhoto to sRGB", installedProfile("colord/ProPhotoRGB.icc"), srgb, Kind::MatrixShaper},
      {"sRGB to Adobe RGB", srgb, adobe, Kind::MatrixShaper},
      {"BT.709 to Display P3", installedProfile("colord/Rec709.icc"), p3, Kind::MatrixShaper},
      {"curves of 256 points to per-channel gammas", installedProfile("sRGB.icc"),
       matrixShaperProfile(kP3Chromaticities, {1.8, 2.2, 2.6}), Kind::MatrixShaper},
      {"a picture of tables", tableProfile(), srgb, Kind::Library},
      {"a display of tables", p3, tableProfile(), Kind::Library},
      {"grey", greyProfile(1.8), adobe, Kind::Levels},
  };
  const Bytes grid = gridOfFives();
  const auto count = int32_t(grid.size() / 3);
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.name);
    Profiles profiles(pair.picture, pair.display);
    ColourTransform transform;
    // prepareColourTransform picks the kind for each pair. Only matrix-shaper pairs are then
    // checked sample by sample, since the other kinds are not converted by the project's tables.
    ASSERT_TRUE(prepareColourTransform(transform, profiles.session, profiles.source.get(), profiles.destination.get()));
    EXPECT_EQ(transform.kind, pair.kind);
    if (pair.kind != ColourTransform::Kind::MatrixShaper) continue;
    Bytes ours = grid;
    applyColourTransform(transform, ours.data(), count);
    std::vector<double> exact(grid.size());
    // Converts 8-bit BGR to double BGR at the perceptual intent, which gives values near 0–1 with
    // no 8-bit rounding inside the library.
    cmsHTRANSFORM floating = cmsCreateTransform(profiles.source.get(), TYPE_BGR_8, profiles.destination.get(),
                                                TYPE_BGR_DBL, INTENT_PERCEPTUAL, 0);
    cmsDoTransform(floating, grid.data(), exact.data(), cmsUInt32Number(count));
    cmsDeleteTransform(floating);
    Bytes library;
    // Clamped, scaled and rounded to the nearest level. For example, 0.5 gives 127.5, which rounds
    // to 128.
    for (double sample : exact) library.push_back(uint8_t(std::lround(std::clamp(sample, 0.0, 1.0) * 255)));
    // Within 1, but for the darkest steps toward a curve of a pure gamma
    // (Adobe RGB's), whose slope at black no fixed step of light can follow.
    expectSamplesNear(ours, library, 2, "the library in floating point");
  }
}

TEST(ColourProfiles, SrgbIsRecognisedWithinAQuarterStep) {
  Chromaticities nudged = kSrgbChromaticities;
  // Moving green's x by 0.004 alone must make describesSrgb refuse the profile.
  nudged.green.x += 0.004;
  const struct {
    std::string name;
    Bytes profile;
    bool srgb;
  } cases[] = {
      {"icc-profiles-free's, of 1024-point curves", installedProfile("sRGB.icc"), true},
      {"colord's", installedProfile("colord/sRGB.icc"), true},
      {"Ghostscript's", installedProfile("ghostscript/srgb.icc"), true},
      {"Little CMS's", matrixShaperProfile(kSrgbChromaticities, {0, 0, 0}), true},
      {"a green 0.004 off", matrixShaperProfile(nudged, {0, 0, 0}), false},
      {"gamma 2.2", matrixShaperProfile(kSrgbChromaticities, {2.2, 2.2, 2.2}), false},
      {"BT.709", installedProfile("colord/Rec709.icc"), false},
      {"Display P3", matrixShaperProfile(kP3Chromaticities, {0, 0, 0}), false},
      {"a profile of tables", tableProfile(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LcmsSession session;
    const ProfileOwner profile = openPictureProfile(session, pictureWithProfile(c.profile));
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(describesSrgb(profile.get()), c.srgb);
  }
}

}  // namespace
