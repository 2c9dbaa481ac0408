// What JPEG XL files say of their orientation and colours, as the JPEG XL
// loader reports it: every orientation (cjxl takes it from a PNG's eXIf), the
// picture stood upright beside Pillow's exif_transpose; colour encodings and
// ICC profiles converted beside Pillow's ImageCms; XYB-coded (lossy)
// pictures reported in the colours libjxl draws them in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "image/colour/colour_conversion.h"
#include "image/decode/jxl_loader.h"
#include "image/orientation.h"
#include "support/captured_decode.h"
#include "support/colour_files.h"
#include "support/pillow_transpose.h"
#include "support/png_writer.h"
#include "support/rgba_pictures.h"
#include "support/scratch_dir.h"
#include "support/tool_runner.h"

namespace {

struct Decoded {
  CapturedDecode decoded;
  PictureMetadata metadata;
};

// cjxl's file from the PNG with its options.
Decoded decodeCjxlFile(const ScratchDir& dir, const std::string& png, const std::string& options) {
  const std::string jxl = dir.file("picture.jxl");
  run("cjxl '" + png + "' '" + jxl + "' " + options + " >/dev/null 2>&1");
  Decoded result;
  result.decoded = decodeCapturing(decodeJxl, readFile(jxl), &result.metadata);
  return result;
}

// The colour grid (256 x 144 pixels, every one its own) as a PNG.
struct Fixture {
  Fixture() { writeFile(png, rgbaPng(grid)); }
  ScratchDir dir;
  RgbaPicture grid = rgbaOf(*colourGridPicture());
  std::string png = dir.file("grid.png");
};

// Pillow writes the orientation into each PNG's eXIf; cjxl moves it into the
// codestream's own orientation field.
TEST(JxlMetadata, EveryOrientationStandsThePictureUpright) {
  const Fixture fixture;
  const std::vector<RgbaPicture> pillow = pillowTransposed(fixture.dir, {fixture.grid})[0];
  run("/usr/bin/python3 -c \"from PIL import Image\nfor n in range(1, 9):\n  e = Image.Exif(); e[0x112] = n\n  "
      "Image.open('" + fixture.png + "').save('" + fixture.dir.file("oriented") + "%d.png' % n, exif=e.tobytes())\"");
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    Decoded result =
        decodeCjxlFile(fixture.dir, fixture.dir.file("oriented" + std::to_string(orientation) + ".png"), "-d 0");
    ASSERT_NE(result.decoded.image, nullptr) << result.decoded.messages;
    EXPECT_EQ(result.decoded.messages, "");
    EXPECT_EQ(int(result.metadata.orientation), orientation);
    EXPECT_EQ(difference(rgbaOf(*result.decoded.image), fixture.grid), "") << "as stored";
    ASSERT_TRUE(orientImage(result.decoded.image.get(), result.metadata.orientation));
    EXPECT_EQ(difference(rgbaOf(*result.decoded.image), pillow[size_t(orientation) - 1]), "") << "upright";
  }
}

// BT.2100's primaries, with D65.
const Chromaticities kBt2100Chromaticities = {{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, {0.3127, 0.3290}};
// Display P3's primaries with the DCI white.
const Chromaticities kDciP3Chromaticities = {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.314, 0.351}};

// Lossless files keep their colour space: cjxl takes the PNG's samples as
// the encoding named (-x color_space) or as its iCCP says.  The samples
// drawn, converted to sRGB, are Pillow's conversion of them with the same
// colours as a profile (made with Little CMS, or the file's own).
TEST(JxlMetadata, ColourEncodingsConvertAsPillowConverts) {
  const Fixture fixture;
  const std::string adobePath = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
  const std::string tagged = fixture.dir.file("tagged.png");
  run("/usr/bin/python3 -c \"from PIL import Image; Image.open('" + fixture.png + "').convert('RGB').save('" + tagged +
      "', icc_profile=open('" + adobePath + "', 'rb').read())\"");
  const struct {
    const char* name;
    std::string png, options;
    CodedColour coded;  // what the loader reports, unless a profile
    Bytes reference;    // the profile of the samples
  } cases[] = {
      {"Display P3", fixture.png, "-x color_space=RGB_D65_DCI_Rel_SRG", {12, 13, false, {}, 0},
       matrixShaperProfile(kP3Chromaticities, {0, 0, 0})},
      {"DCI-P3 white, DCI transfer", fixture.png, "-x color_space=RGB_DCI_DCI_Rel_DCI", {11, 2, false, {}, 2.6},
       matrixShaperProfile(kDciP3Chromaticities, {2.6, 2.6, 2.6})},
      {"BT.2100 linear", fixture.png, "-x color_space=RGB_D65_202_Rel_Lin", {9, 8, false, {}, 0},
       matrixShaperProfile(kBt2100Chromaticities, {1, 1, 1})},
      {"sRGB primaries, gamma 2.2", fixture.png, "-x color_space=RGB_D65_SRG_Rel_g0.45455", {1, 2, false, {}, 2.2},
       matrixShaperProfile(kSrgbChromaticities, {2.2, 2.2, 2.2})},
      {"Adobe RGB profile", tagged, "", {}, installedProfile("colord/AdobeRGB1998.icc")},
  };
  std::vector<PillowColourJob> jobs;
  std::vector<Bytes> ours;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded result = decodeCjxlFile(fixture.dir, c.png, "-d 0 " + c.options);
    ASSERT_NE(result.decoded.image, nullptr) << result.decoded.messages;
    EXPECT_EQ(result.decoded.messages, "");
    const PictureColour& colour = result.metadata.colour;
    if (c.options.empty()) {
      ASSERT_EQ(int(colour.source), int(ColourSource::Profile));
      EXPECT_EQ(Bytes(colour.profile.bytes.get(), colour.profile.bytes.get() + colour.profile.size), c.reference);
    } else {
      ASSERT_EQ(int(colour.source), int(ColourSource::Coded));
      EXPECT_EQ(colour.coded.primaries, c.coded.primaries);
      EXPECT_EQ(colour.coded.transfer, c.coded.transfer);
      EXPECT_NEAR(colour.coded.gamma, c.coded.gamma, 1e-3);
    }
    RasterImage& image = *result.decoded.image;
    EXPECT_EQ(difference(rgbaOf(image), fixture.grid), "") << "as stored";
    jobs.push_back({"RGB", image.header.biWidth, image.height, rgbSamples(image), c.reference, {}});
    ASSERT_TRUE(convertColours(&image, colour, DisplayColour{}));
    ours.push_back(rgbSamples(image));
  }
  const std::vector<Bytes> pillow = convertWithPillow(jobs);
  for (size_t i = 0; i < ours.size(); ++i) expectSamplesNear(ours[i], pillow[i], 2, cases[i].name);
}

double meanDifference(const Bytes& ours, const Bytes& reference) {
  double total = 0;
  for (size_t i = 0; i < ours.size(); ++i) total += std::abs(int(ours[i]) - int(reference[i]));
  return ours.empty() ? 0 : total / double(ours.size());
}

// A lossy picture is coded as XYB: libjxl draws it in its original colour
// space when it can name it, and otherwise (an ICC profile) in linear sRGB,
// which is then what is reported.  Converted to sRGB, either comes out near
// Pillow's conversion of the source from its colours: as near as the coding
// loss allows, where reporting the wrong colours would be far off.
TEST(JxlMetadata, XybPicturesReportTheColoursTheyAreDrawnIn) {
  const Fixture fixture;
  const std::string tagged = fixture.dir.file("tagged.png");
  const Bytes adobe = installedProfile("colord/AdobeRGB1998.icc");
  run("/usr/bin/python3 -c \"from PIL import Image; Image.open('" + fixture.png + "').convert('RGB').save('" + tagged +
      "', icc_profile=open('/usr/share/color/icc/colord/AdobeRGB1998.icc', 'rb').read())\"");
  const struct {
    const char* name;
    std::string png, options;
    uint16_t primaries, transfer;
    Bytes source;
  } cases[] = {
      {"Display P3", fixture.png, "-x color_space=RGB_D65_DCI_Rel_SRG", 12, 13,
       matrixShaperProfile(kP3Chromaticities, {0, 0, 0})},
      {"Adobe RGB profile", tagged, "", 1, 8, adobe},
  };
  std::vector<PillowColourJob> jobs;
  std::vector<Bytes> ours, asStored;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded result = decodeCjxlFile(fixture.dir, c.png, "-d 0.1 " + c.options);
    ASSERT_NE(result.decoded.image, nullptr) << result.decoded.messages;
    const PictureColour& colour = result.metadata.colour;
    ASSERT_EQ(int(colour.source), int(ColourSource::Coded));
    EXPECT_EQ(colour.coded.primaries, c.primaries);
    EXPECT_EQ(colour.coded.transfer, c.transfer);
    asStored.push_back(rgbSamples(*result.decoded.image));
    ASSERT_TRUE(convertColours(result.decoded.image.get(), colour, DisplayColour{}));
    ours.push_back(rgbSamples(*result.decoded.image));
    jobs.push_back({"RGB", fixture.grid.width, fixture.grid.height, rgbSamples(*colourGridPicture()), c.source, {}});
  }
  const std::vector<Bytes> pillow = convertWithPillow(jobs);
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_LT(meanDifference(ours[i], pillow[i]), 2.0);
    EXPECT_GT(meanDifference(asStored[i], pillow[i]), 5.0);
  }
}

}  // namespace
