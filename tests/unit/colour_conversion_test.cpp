// convertColours against Pillow's ImageCms (Little CMS, the same intent):
// pictures tagged with the profiles photographs carry (Display P3, Adobe RGB,
// ProPhoto, BT.709) and a deliberately odd one (red and green swapped, so that
// an ignored profile shows), to sRGB and to displays that are not, a grey
// picture through grey profiles and a palette's table, every sample within 2.
// Then what must cost nothing, what is refused and how, colours given by code
// points, and the display's profile as the window system hands it over.
#include "image/colour/colour_conversion.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/allocation.h"
#include "support/colour_files.h"

namespace {

// Largest difference allowed per sample against a peer's result. It is used by the RGB, grey,
// palette and coded BT.709 comparisons, because Pillow goes through the library's 8-bit
// transforms.
constexpr int kTolerance = 2;

// A default PictureColour carries no colour information. The cost-nothing test expects it to need
// no allocation on an sRGB display.
PictureColour untagged() { return {}; }

// Builds a picture whose colours come from code points instead of a profile. The numbers are
// stored unchecked, so unknown ones such as 99 or 77 reach convertColours as given.
PictureColour coded(uint16_t primaries, uint16_t transfer) {
  PictureColour picture;
  picture.source = ColourSource::Coded;
  picture.coded.primaries = primaries;
  picture.coded.transfer = transfer;
  return picture;
}

// Lets case tables write {} for an untagged picture; any other bytes become the picture's profile.
PictureColour taggedOrNot(const Bytes& profile) { return profile.empty() ? untagged() : pictureWithProfile(profile); }

// The result of one convertColours call, together with everything it wrote to stderr. Tests use it
// to require silence or exactly one line.
struct Conversion {
  bool converted;
  std::string messages;
};

// Capturing starts before the call and ends right after it, so the messages belong to this
// conversion alone and do not spill into the test log.
Conversion convertCapturing(RasterImage* image, const PictureColour& picture, const DisplayColour& display) {
  testing::internal::CaptureStderr();
  const bool converted = convertColours(image, picture, display);
  return {converted, testing::internal::GetCapturedStderr()};
}

// byTables marks the pairs expected to go through the project's own tables. Those pairs are also
// held to within 1 of transicc, which runs the library in floating point.
struct RgbCase {
  std::string name;
  Bytes picture, display;  // profiles; empty: untagged, sRGB
  bool byTables;           // both matrix-shapers: our tables convert, not the library
};

// Pillow goes through the library's 8-bit transforms, within 2 of ours
// everywhere.  Where our tables convert, transicc (the library in floating
// point) is the nearer peer, within 1; the library's 8-bit tables of a
// profile of tables part from its floating point by up to 7.
TEST(ColourConversion, RgbPicturesAgreeWithPillowAndTransicc) {
  const Bytes p3 = matrixShaperProfile(kP3Chromaticities, {0, 0, 0});
  const Bytes adobe = installedProfile("compatibleWithAdobeRGB1998.icc");
  const Bytes tables = tableProfile();
  const std::vector<RgbCase> cases = {
      {"Display P3 to sRGB", p3, {}, true},
      {"Adobe RGB to sRGB", adobe, {}, true},
      {"ProPhoto to sRGB", installedProfile("colord/ProPhotoRGB.icc"), {}, true},
      {"BT.709 to sRGB", installedProfile("colord/Rec709.icc"), {}, true},
      {"red and green swapped to sRGB", installedProfile("colord/SwappedRedAndGreen.icc"), {}, true},
      {"untagged to an Adobe RGB display", {}, adobe, true},
      {"Display P3 to an Adobe RGB display", p3, adobe, true},
      {"Display P3 to a display of tables", p3, tables, false},
      {"a picture of tables to sRGB", tables, {}, false},
  };
  // The stored grid is read once to feed every Pillow job. Each case then converts a fresh grid,
  // because convertColours changes the image in place.
  const ImagePtr stored = colourGridPicture();
  const Bytes storedSamples = rgbSamples(*stored);
  std::vector<PillowColourJob> jobs;
  for (const RgbCase& c : cases)
    jobs.push_back({"RGB", stored->header.biWidth, stored->height, storedSamples, c.picture, c.display});
  // All jobs go to Pillow in one call. references[i] answers cases[i] by position, so the two
  // vectors must stay in the same order.
  const std::vector<Bytes> references = convertWithPillow(jobs);
  for (size_t i = 0; i < cases.size(); ++i) {
    const RgbCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const ImagePtr image = colourGridPicture();
    const Conversion conversion = convertCapturing(image.get(), taggedOrNot(c.picture), displayWithProfile(c.display));
    EXPECT_TRUE(conversion.converted);
    EXPECT_EQ(conversion.messages, "");
    EXPECT_EQ(image->header.biBitCount, 24);
    // The samples must change. A profile that was ignored would leave them as stored, and the
    // swapped red and green profile makes that impossible to miss.
    EXPECT_NE(rgbSamples(*image), storedSamples);
    expectSamplesNear(rgbSamples(*image), references[i], kTolerance, "Pillow");
    if (c.byTables)
      expectSamplesNear(rgbSamples(*image), convertWithTransicc("RGB", storedSamples, c.picture, c.display), 1,
                        "transicc");
  }
}

// The alpha plane takes rowStride(width, 8) bytes per row, one byte per pixel with row padding.
// All of these bytes must match before and after a ProPhoto conversion.
TEST(ColourConversion, AlphaPlaneIsLeftAsItIs) {
  const ImagePtr image = colourGridPicture(true);
  const int32_t alphaBytes = rowStride(image->header.biWidth, 8) * image->height;
  const Bytes alpha(image->alpha, image->alpha + alphaBytes);
  ASSERT_TRUE(convertColours(image.get(), pictureWithProfile(installedProfile("colord/ProPhotoRGB.icc")), {}));
  EXPECT_EQ(Bytes(image->alpha, image->alpha + alphaBytes), alpha);
}

// Grey pictures through grey profiles: Pillow converts their levels as an L picture.
struct GreyCase {
  std::string name;
  Bytes picture, display;
  // For the 8-bit cases the picture keeps its grey levels and only its table changes. For 24, each
  // level becomes a colour.
  int32_t bitCount;  // what the picture becomes
};

TEST(ColourConversion, GreyPicturesStayGreyWhereTheDisplaysGreyIsGrey) {
  const Bytes gamma18 = greyProfile(1.8);
  // The last case uses a display with sRGB primaries but gammas 1.8, 2.2 and 2.6 per channel. One
  // grey then lands on unequal red, green and blue, so the picture must become 24-bit.
  const std::vector<GreyCase> cases = {
      {"gamma 1.8 grey to sRGB", gamma18, {}, 8},
      {"Ghostscript's grey to sRGB", installedProfile("ghostscript/sgray.icc"), {}, 8},
      {"gamma 1.8 grey to an Adobe RGB display", gamma18, installedProfile("compatibleWithAdobeRGB1998.icc"), 8},
      {"gamma 1.8 grey to a display whose channels differ", gamma18,
       matrixShaperProfile(kSrgbChromaticities, {1.8, 2.2, 2.6}), 24},
  };
  const ImagePtr stored = greyRampPicture();
  Bytes levels;
  // Copies only the first 256 bytes of each row, the ramp's pixels without any row padding. This
  // gives Pillow a tightly packed L picture 256 wide.
  for (int32_t y = 0; y < stored->height; ++y) levels.insert(levels.end(), stored->rows[y], stored->rows[y] + 256);
  std::vector<PillowColourJob> jobs;
  for (const GreyCase& c : cases) jobs.push_back({"L", 256, stored->height, levels, c.picture, c.display});
  const std::vector<Bytes> references = convertWithPillow(jobs);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const ImagePtr image = greyRampPicture();
    ASSERT_TRUE(
        convertColours(image.get(), pictureWithProfile(cases[i].picture), displayWithProfile(cases[i].display)));
    ASSERT_EQ(image->header.biBitCount, cases[i].bitCount);
    // For a picture that stays 8-bit, every table entry must be a true grey and every pixel index
    // must be unchanged.
    if (cases[i].bitCount == 8) {
      for (const RGBQUAD& c : image->colours) ASSERT_TRUE(c.rgbRed == c.rgbGreen && c.rgbGreen == c.rgbBlue);
      for (int32_t y = 0; y < image->height; ++y) EXPECT_EQ(0, std::memcmp(image->rows[y], stored->rows[y], 256));
    }
    expectSamplesNear(rgbSamples(*image), references[i], kTolerance, "Pillow");
  }
}

// A 256-entry palette takes its colours from grid row 130. Every row holds the indices 255 down to
// 0, so each entry is used. After conversion the indices and the bit count must be unchanged, and
// only the table may differ.
TEST(ColourConversion, PaletteConvertsItsTableOnly) {
  ImagePtr image(newPicture(256, 3, 8, false));
  const ImagePtr grid = colourGridPicture();
  for (int i = 0; i < 256; ++i) {
    const uint8_t* colour = grid->rows[130] + 3 * i;  // noise
    image->colours[i] = {colour[0], colour[1], colour[2], 0};
  }
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 256; ++x) image->rows[y][x] = uint8_t(255 - x);
  const Bytes adobe = installedProfile("compatibleWithAdobeRGB1998.icc");
  // The reference is taken from the samples before conversion and converted from Adobe RGB to
  // sRGB.
  const Bytes reference = convertWithPillow({{"RGB", 256, 3, rgbSamples(*image), adobe, {}}})[0];

  ASSERT_TRUE(convertColours(image.get(), pictureWithProfile(adobe), {}));
  EXPECT_EQ(image->header.biBitCount, 8);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(image->rows[y][x], 255 - x);
  expectSamplesNear(rgbSamples(*image), reference, kTolerance, "Pillow");
}

// Untagged and sRGB pictures on an sRGB display: no library, no memory.
TEST(ColourConversion, PicturesInSrgbByWhatTheySayCostNothing) {
  PictureColour byName;
  byName.source = ColourSource::Srgb;
  const PictureColour pictures[] = {untagged(), coded(1, 13), coded(2, 2), coded(1, 2), std::move(byName)};
  for (const PictureColour& picture : pictures) {
    const ImagePtr image = colourGridPicture();
    const Bytes stored = rgbSamples(*image);
    // Counting starts just before the call, so only allocations made inside convertColours count.
    // Each of the five pictures must make none and must leave the samples exactly as stored.
    startAllocationCount(0);
    EXPECT_TRUE(convertColours(image.get(), picture, {}));
    EXPECT_EQ(allocationCount(), 0u);
    EXPECT_EQ(rgbSamples(*image), stored);
  }
}

// Pictures tagged sRGB, or with the display's own profile, are left as they are.
TEST(ColourConversion, PicturesAlreadyInTheDisplaysColoursAreLeftAsStored) {
  const Bytes adobe = installedProfile("compatibleWithAdobeRGB1998.icc");
  const Bytes srgbs[] = {installedProfile("sRGB.icc"), installedProfile("colord/sRGB.icc"),
                         installedProfile("ghostscript/srgb.icc"), matrixShaperProfile(kSrgbChromaticities, {0, 0, 0})};
  // The seven cases are: sRGB profiles from four sources, an untagged picture on a display with an
  // sRGB profile, sRGB to a second sRGB profile, and a picture whose profile is the display's own.
  // Each must succeed silently and leave the samples untouched.
  struct {
    PictureColour picture;
    DisplayColour display;
  } cases[] = {
      {pictureWithProfile(srgbs[0]), {}},
      {pictureWithProfile(srgbs[1]), {}},
      {pictureWithProfile(srgbs[2]), {}},
      {pictureWithProfile(srgbs[3]), {}},
      {untagged(), displayWithProfile(srgbs[1])},
      {pictureWithProfile(srgbs[0]), displayWithProfile(srgbs[2])},
      {pictureWithProfile(adobe), displayWithProfile(adobe)},
  };
  for (const auto& c : cases) {
    const ImagePtr image = colourGridPicture();
    const Bytes stored = rgbSamples(*image);
    const Conversion conversion = convertCapturing(image.get(), c.picture, c.display);
    EXPECT_TRUE(conversion.converted);
    EXPECT_EQ(conversion.messages, "");
    EXPECT_EQ(rgbSamples(*image), stored);
  }
}

// The tag table's entry for signature: its offset's position in the profile.
size_t tagEntry(const Bytes& profile, const char* signature) {
  // In an ICC profile the tag count sits at byte 128 and the 12-byte entries (signature, offset,
  // size) start at 132. The loop stops before an entry that would run past the end. The return
  // value is the position of the matching entry's offset field, or 0 after a recorded failure.
  for (size_t entry = 132; entry + 12 <= profile.size(); entry += 12)
    if (std::memcmp(profile.data() + entry, signature, 4) == 0) return entry + 4;
  ADD_FAILURE() << "no tag " << signature;
  return 0;
}

uint32_t bigEndian(const Bytes& bytes, size_t at) {
  // ICC numbers are big-endian. For example, the bytes 00 00 01 2C read as 300.
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

void setBigEndian(Bytes& bytes, size_t at, uint32_t value) {
  // Writes the most significant byte first: k = 0 stores value >> 24.
  for (int k = 0; k < 4; ++k) bytes[at + k] = uint8_t(value >> (24 - 8 * k));
}

Bytes withTagTypeFlipped(Bytes profile, const char* signature) {
  // Follows the tag's offset to its data and inverts the first byte of the data, which holds the
  // tag's type signature. The tag then has a type the reader does not know.
  profile[bigEndian(profile, tagEntry(profile, signature))] ^= 0xFF;
  return profile;
}

Bytes claimingHugeSizes(Bytes profile) {
  setBigEndian(profile, 0, 0xFFFFFFF0);                              // the profile's size
  // tagEntry points at the offset field, so +4 reaches the size field of the rTRC entry.
  setBigEndian(profile, tagEntry(profile, "rTRC") + 4, 0x7FFFFFF0);  // a curve's
  return profile;
}

Bytes withTagCount(Bytes profile, uint32_t count) {
  // 0xFFFFFF is 16,777,215 entries, which needs about 200 MB of table in a profile of a few
  // hundred bytes.
  setBigEndian(profile, 128, count);
  return profile;
}

Bytes deviceLink() {
  cmsHPROFILE link = cmsCreateInkLimitingDeviceLink(cmsSigCmykData, 250);
  cmsUInt32Number size = 0;
  // The first save passes no buffer and only reports the needed size. The second save writes into
  // a buffer of exactly that size.
  cmsSaveProfileToMem(link, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(link, bytes.data(), &size);
  cmsCloseProfile(link);
  return bytes;
}

struct DamagedCase {
  std::string name;
  Bytes picture, display;  // profiles; an empty display: sRGB
};

// Damaged and unfitting profiles, the picture's or the display's: the
// picture stays as stored, with one line on stderr, and nothing is left allocated.
TEST(ColourConversion, DamagedOrUnfittingProfilesLeaveThePictureAsStored) {
  const Bytes adobe = installedProfile("compatibleWithAdobeRGB1998.icc");
  Bytes noise(1000);
  // A fixed pattern, so failures repeat from run to run. For example, i = 1 gives 7919 >> 3 = 989,
  // stored as 989 − 768 = 221.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 7919 >> 3);
  const std::vector<DamagedCase> cases = {
      {"cut in half", Bytes(adobe.begin(), adobe.begin() + std::ptrdiff_t(adobe.size() / 2)), {}},
      {"only the header", Bytes(adobe.begin(), adobe.begin() + 128), {}},
      {"a curve of no type", withTagTypeFlipped(adobe, "gTRC"), {}},
      {"a colorant of no type", withTagTypeFlipped(adobe, "bXYZ"), {}},
      {"claiming huge sizes", claimingHugeSizes(adobe), {}},
      {"sixteen million tags", withTagCount(adobe, 0xFFFFFF), {}},
      {"noise", noise, {}},
      {"CMYK on an RGB picture", installedProfile("ghostscript/default_cmyk.icc"), {}},
      {"Lab", installedProfile("ghostscript/lab.icc"), {}},
      {"an abstract profile", installedProfile("CineLogCurve.icc"), {}},
      {"a device link", deviceLink(), {}},
      {"a display cut in half", adobe, Bytes(adobe.begin(), adobe.begin() + std::ptrdiff_t(adobe.size() / 2))},
      {"a CMYK display", adobe, installedProfile("ghostscript/default_cmyk.icc")},
      {"a grey display", adobe, greyProfile(2.2)},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ImagePtr image = colourGridPicture();
    const Bytes stored = rgbSamples(*image);
    const PictureColour picture = pictureWithProfile(c.picture);
    const DisplayColour display = displayWithProfile(c.display);
    // The profiles and picture are built before the count is read, so only blocks that
    // convertColours leaves live would change it.
    const int64_t blocks = liveBlockCount();
    const Conversion conversion = convertCapturing(image.get(), picture, display);
    EXPECT_FALSE(conversion.converted);
    EXPECT_EQ(rgbSamples(*image), stored);
    // rfind at position 0 returning 0 means the text begins with "colour: ". Together with the
    // newline count, this requires exactly one such line.
    EXPECT_EQ(conversion.messages.rfind("colour: ", 0), 0u) << conversion.messages;
    EXPECT_EQ(std::count(conversion.messages.begin(), conversion.messages.end(), '\n'), 1) << conversion.messages;
    EXPECT_EQ(liveBlockCount(), blocks);
  }
}

// Code points give the profile their colours have: the same conversion as an
// ICC profile of those colours, every sample within 1.
TEST(ColourConversion, CodedColoursConvertAsTheirProfiles) {
  // Both codes are unspecified, so the explicit P3 chromaticities and gamma 2.2 must be what
  // define the colours.
  PictureColour chromaticities = coded(CodedColour::kUnspecified, CodedColour::kUnspecified);
  chromaticities.coded.hasChromaticities = true;
  chromaticities.coded.chromaticities = kP3Chromaticities;
  chromaticities.coded.gamma = 2.2;
  // Red, green, blue, then the white point.
  const Chromaticities bt2020{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, {0.3127, 0.3290}};
  struct {
    std::string name;
    PictureColour picture;
    Bytes profile;
  } cases[] = {
      {"Display P3 (12, sRGB's curve)", coded(12, 13), matrixShaperProfile(kP3Chromaticities, {0, 0, 0})},
      {"BT.2020 with gamma 2.2 (9, 4)", coded(9, 4), matrixShaperProfile(bt2020, {2.2, 2.2, 2.2})},
      {"Display P3 as chromaticities, gamma 2.2", std::move(chromaticities),
       matrixShaperProfile(kP3Chromaticities, {2.2, 2.2, 2.2})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One grid goes through the code points and one through the equivalent profile. The two
    // results are compared with each other, not with a stored answer.
    const ImagePtr byCode = colourGridPicture(), byProfile = colourGridPicture();
    ASSERT_TRUE(convertColours(byCode.get(), c.picture, {}));
    ASSERT_TRUE(convertColours(byProfile.get(), pictureWithProfile(c.profile), {}));
    expectSamplesNear(rgbSamples(*byCode), rgbSamples(*byProfile), 1, "the profile's conversion");
  }
}

// BT.709's transfer is its camera curve inverted, as ICC profiles of BT.709 have it.
TEST(ColourConversion, CodedBt709AgreesWithPillowThroughABt709Profile) {
  const ImagePtr image = colourGridPicture();
  const Bytes reference = convertWithPillow(
      {{"RGB", 256, image->height, rgbSamples(*image), installedProfile("colord/Rec709.icc"), {}}})[0];
  // The result is compared with Pillow going through colord's Rec709.icc, within kTolerance.
  ASSERT_TRUE(convertColours(image.get(), coded(1, 1), {}));
  expectSamplesNear(rgbSamples(*image), reference, kTolerance, "Pillow through colord's Rec709.icc");
}

// A grey ramp through the HDR transfers: black stays black, brighter stays
// brighter, HDR video's reference white lands at 0.875 of SDR white's light
// and highlights up to 1000 cd/m² stay apart from the brightest.
TEST(ColourConversion, HdrTransfersRollOffToWhite) {
  struct {
    uint16_t transfer;
    double referenceWhite, thousandNits;  // their signals
  } cases[] = {{16, 0.5807, 0.7518}, {18, 0.75, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transfer);
    ImagePtr image(newPicture(256, 1, 24, false));
    for (int v = 0; v < 256; ++v) std::memset(image->rows[0] + 3 * v, v, 3);
    ASSERT_TRUE(convertColours(image.get(), coded(1, c.transfer), {}));
    // Reads the green byte of the ramp pixel nearest the signal. For example, 0.5807 gives 0.5807
    // × 255 + 0.5 = 148.6, which truncates to pixel 148.
    const auto at = [&image](double signal) { return image->rows[0][3 * int(signal * 255 + 0.5) + 1]; };
    EXPECT_EQ(at(0), 0);
    // Each level's green must be at least that of the level below it, so brighter input never
    // comes out darker.
    for (int v = 1; v < 256; ++v) ASSERT_LE(image->rows[0][3 * (v - 1) + 1], image->rows[0][3 * v + 1]) << v;
    EXPECT_NEAR(at(c.referenceWhite), 240, 3);  // sRGB's encoding of 0.875
    EXPECT_GE(at(c.thousandNits), 250);
    // Only when 1000 cd/m² lies below full signal can it be required to stay under the brightest
    // level. For code 18 the two are the same pixel.
    if (c.thousandNits < 1) EXPECT_LT(at(c.thousandNits), at(1.0));
  }
}

TEST(ColourConversion, UnknownCodesAreTakenAsSrgbWithOneLine) {
  PictureColour outsideTheDiagram = coded(1, 13);
  outsideTheDiagram.coded.hasChromaticities = true;
  // A red at (0.9, 0.9) has x + y > 1, which lies outside the chromaticity diagram.
  outsideTheDiagram.coded.chromaticities = {{0.9, 0.9}, {0.3, 0.6}, {0.15, 0.06}, {0.3127, 0.329}};
  PictureColour noGamma = coded(1, 13);
  noGamma.coded.gamma = 1e9;
  const PictureColour cases[] = {coded(99, 13), coded(1, 77), coded(0, 0), std::move(outsideTheDiagram),
                                 std::move(noGamma)};
  for (const PictureColour& picture : cases) {
    const ImagePtr image = colourGridPicture();
    const Bytes stored = rgbSamples(*image);
    const Conversion conversion = convertCapturing(image.get(), picture, {});
    // Unknown codes still count as a successful conversion. The picture is taken as sRGB, so on an
    // sRGB display the samples stay within 1 of those stored.
    EXPECT_TRUE(conversion.converted);
    EXPECT_EQ(conversion.messages.rfind("colour: unknown", 0), 0u) << conversion.messages;
    EXPECT_EQ(std::count(conversion.messages.begin(), conversion.messages.end(), '\n'), 1);
    expectSamplesNear(rgbSamples(*image), stored, 1, "the picture as stored");
  }
}

TEST(DisplayColour, SrgbAndUnusableProfilesAreLeftOut) {
  const Bytes adobe = installedProfile("compatibleWithAdobeRGB1998.icc");
  struct {
    std::string name;
    Bytes profile;
    bool kept, reported;
  } cases[] = {
      {"sRGB", installedProfile("colord/sRGB.icc"), false, false},
      {"Adobe RGB", adobe, true, false},
      {"a display of tables", tableProfile(), true, false},
      {"CMYK", installedProfile("ghostscript/default_cmyk.icc"), false, true},
      {"cut short", Bytes(adobe.begin(), adobe.begin() + 200), false, true},
      {"none", {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    const DisplayColour display = displayColourFrom(c.profile.data(), c.profile.size());
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(display.profile.size, c.kept ? c.profile.size() : 0);
    if (c.kept)
      EXPECT_EQ(Bytes(display.profile.bytes.get(), display.profile.bytes.get() + display.profile.size), c.profile);
    // An sRGB profile and no profile are dropped silently, CMYK and truncated profiles are dropped
    // with one line, and kept profiles must come back byte for byte.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), c.reported ? 1 : 0) << messages;
  }
}

}  // namespace
