// CMYK samples to the display's colours against Pillow: through Ghostscript's
// SWOP profile (default_cmyk.icc, libgs-common) with ImageCms at the same
// intent, within 2 per sample; without a profile as Pillow's own plain
// conversion, exactly; Adobe's inverted samples alike when the caller says
// so; and on to a display that is not sRGB.
#include "image/colour/cmyk_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/colour_files.h"

namespace {

struct ConversionRelease {
  void operator()(CmykConversion* conversion) const { freeCmykConversion(conversion); }
};
using ConversionOwner = std::unique_ptr<CmykConversion, ConversionRelease>;

PictureColour taggedOrNot(const Bytes& profile) {
  return profile.empty() ? PictureColour{} : pictureWithProfile(profile);
}

Bytes inverted(Bytes samples) {
  for (uint8_t& sample : samples) sample = uint8_t(255 - sample);
  return samples;
}

// The samples converted row by row, as the JPEG loader will.
Bytes convertRows(const CmykConversion& conversion, const Bytes& cmyk) {
  Bytes bgr(size_t(kCmykWidth) * kCmykHeight * 3);
  for (int32_t y = 0; y < kCmykHeight; ++y)
    convertCmykRun(conversion, cmyk.data() + size_t(y) * kCmykWidth * 4, bgr.data() + size_t(y) * kCmykWidth * 3,
                   kCmykWidth);
  for (size_t i = 0; i < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
  return bgr;
}

struct CmykCase {
  std::string name;
  Bytes profile, display;  // empty: none, sRGB
  int tolerance;
};

TEST(CmykConversion, AgreesWithPillowPlainOrInvertedWithAProfileOrWithout) {
  const Bytes swop = installedProfile("ghostscript/default_cmyk.icc");
  const Bytes adobe = installedProfile("compatibleWithAdobeRGB1998.icc");
  const std::vector<CmykCase> cases = {
      {"through the SWOP profile", swop, {}, 2},
      {"plainly", {}, {}, 0},
      {"through the SWOP profile to an Adobe RGB display", swop, adobe, 2},
      {"plainly to an Adobe RGB display", {}, adobe, 2},
  };
  const Bytes samples = cmykSamples();
  std::vector<PillowColourJob> jobs;
  for (const CmykCase& c : cases) jobs.push_back({"CMYK", kCmykWidth, kCmykHeight, samples, c.profile, c.display});
  const std::vector<Bytes> references = convertWithPillow(jobs);
  for (size_t i = 0; i < cases.size(); ++i) {
    for (const bool adobeInverted : {false, true}) {
      SCOPED_TRACE(cases[i].name + (adobeInverted ? ", inverted" : ""));
      testing::internal::CaptureStderr();
      const ConversionOwner conversion(
          newCmykConversion(taggedOrNot(cases[i].profile), adobeInverted, displayWithProfile(cases[i].display)));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      ASSERT_NE(conversion, nullptr);
      const Bytes ours = convertRows(*conversion, adobeInverted ? inverted(samples) : samples);
      expectSamplesNear(ours, references[i], cases[i].tolerance, "Pillow");
    }
  }
}

// A profile that is no CMYK one: the inks are converted plainly, with one line.
TEST(CmykConversion, AProfileThatCannotServeGivesThePlainConversion) {
  const Bytes samples = cmykSamples();
  const Bytes swop = installedProfile("ghostscript/default_cmyk.icc");
  // The library reads what there is of a tag cut short; cut before any table
  // the SWOP profile is unusable.
  const Bytes unusable[] = {installedProfile("compatibleWithAdobeRGB1998.icc"),
                            Bytes(swop.begin(), swop.begin() + 300)};
  const ConversionOwner plain(newCmykConversion({}, false, {}));
  ASSERT_NE(plain, nullptr);
  for (const Bytes& profile : unusable) {
    testing::internal::CaptureStderr();
    const ConversionOwner conversion(newCmykConversion(pictureWithProfile(profile), false, {}));
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_NE(conversion, nullptr);
    EXPECT_EQ(messages.rfind("colour: ", 0), 0u) << messages;
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    EXPECT_EQ(convertRows(*conversion, samples), convertRows(*plain, samples));
  }
}

}  // namespace
