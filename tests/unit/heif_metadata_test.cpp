// What HEIF and AVIF files say of their orientation and colours, as the HEIF
// loader reports it: turns and mirrors (irot, imir) and the Exif block's
// orientation, the picture then stood upright beside Pillow's exif_transpose;
// a clean aperture after a turn beside heif-convert; colr profiles and code
// points converted beside Pillow's ImageCms.  Files are lossless, written by
// avifenc, heif-enc and exiftool from the colour grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "image/colour/colour_conversion.h"
#include "image/decode/heif_loader.h"
#include "image/orientation.h"
#include "support/captured_decode.h"
#include "support/colour_files.h"
#include "support/heif_files.h"
#include "support/pillow_reader.h"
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

Decoded decodeWithMetadata(const Bytes& file) {
  Decoded result;
  result.decoded = decodeHeifCapturing(file, &result.metadata);
  return result;
}

Bytes encoded(const ScratchDir& dir, const std::string& command, const std::string& name) {
  run(command + " >/dev/null 2>&1");
  return readFile(dir.file(name));
}

Bytes losslessAvif(const ScratchDir& dir, const std::string& png, const std::string& options) {
  return encoded(dir, "avifenc -s 9 -l " + options + " '" + png + "' '" + dir.file("picture.avif") + "'", "picture.avif");
}

// The file with exiftool's EXIF orientation added (an Exif item: exiftool
// adds no irot or imir).
Bytes withExifOrientation(const ScratchDir& dir, const Bytes& file, int orientation) {
  const std::string path = dir.file("exif.avif");
  writeFile(path, file);
  run("exiftool -q -n -overwrite_original -Orientation=" + std::to_string(orientation) + " '" + path + "'");
  return readFile(path);
}

// Decodes the file, expects the orientation and the stored picture as the
// source is, then the picture stood upright as Pillow stands the source.
void expectUpright(const Bytes& file, Orientation expected, const RgbaPicture& source,
                   const std::vector<RgbaPicture>& pillow) {
  Decoded result = decodeWithMetadata(file);
  ASSERT_NE(result.decoded.image, nullptr) << result.decoded.messages;
  EXPECT_EQ(result.decoded.messages, "");
  EXPECT_EQ(int(result.metadata.orientation), int(expected));
  EXPECT_EQ(difference(rgbaOf(*result.decoded.image), source), "") << "as stored";
  ASSERT_TRUE(orientImage(result.decoded.image.get(), result.metadata.orientation));
  EXPECT_EQ(difference(rgbaOf(*result.decoded.image), pillow[int(expected) - 1]), "") << "upright";
}

// The colour grid (256 x 144 pixels, every one its own) as a PNG, and as
// Pillow stands it upright for each orientation.
struct Fixture {
  Fixture() { writeFile(png, rgbaPng(grid)); }
  ScratchDir dir;
  RgbaPicture grid = rgbaOf(*colourGridPicture());
  std::string png = dir.file("grid.png");
  std::vector<RgbaPicture> pillow = pillowTransposed(dir, {grid})[0];
};

// avifenc writes irot before imir: each of the eight is some turn, then
// perhaps a mirror (axis 0 exchanges top and bottom, 1 left and right).
TEST(HeifMetadata, TurnsAndMirrorsStandThePictureUpright) {
  const Fixture fixture;
  const struct {
    const char* options;
    Orientation orientation;
  } cases[] = {
      {"", Orientation::AsStored},
      {"--imir 1", Orientation::MirrorLeftRight},
      {"--irot 2", Orientation::Turn180},
      {"--imir 0", Orientation::MirrorTopBottom},
      {"--irot 1 --imir 0", Orientation::Transpose},
      {"--irot 3", Orientation::TurnClockwise},
      {"--irot 1 --imir 1", Orientation::Transverse},
      {"--irot 1", Orientation::TurnAnticlockwise},
      {"--irot 3 --imir 1", Orientation::Transpose},
      {"--irot 2 --imir 0", Orientation::MirrorLeftRight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    expectUpright(losslessAvif(fixture.dir, fixture.png, c.options), c.orientation, fixture.grid, fixture.pillow);
  }
}

// Without irot or imir the Exif item's orientation counts, every value.
// With either, it does not: the file's own turn or mirror alone stands the
// picture upright.  (avifenc turns an orientation in the EXIF it is given
// into irot and imir, so exiftool writes it.)
TEST(HeifMetadata, ExifOrientationCountsOnlyWithoutTurnsOrMirrors) {
  const Fixture fixture;
  const Bytes plain = losslessAvif(fixture.dir, fixture.png, "");
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("EXIF orientation " + std::to_string(orientation));
    expectUpright(withExifOrientation(fixture.dir, plain, orientation), Orientation(orientation), fixture.grid,
                  fixture.pillow);
  }
  const struct {
    const char* options;
    int exif;
    Orientation orientation;
  } precedence[] = {
      {"--irot 1", 6, Orientation::TurnAnticlockwise},
      {"--imir 1", 3, Orientation::MirrorLeftRight},
      {"--irot 2 --imir 1", 8, Orientation::MirrorTopBottom},
  };
  for (const auto& c : precedence) {
    SCOPED_TRACE(std::string(c.options) + " over EXIF " + std::to_string(c.exif));
    expectUpright(withExifOrientation(fixture.dir, losslessAvif(fixture.dir, fixture.png, c.options), c.exif),
                  c.orientation, fixture.grid, fixture.pillow);
  }
  // A HEIC's Exif item too; heif-enc's lossless HEVC is one step off at
  // places, so only the orientation is compared.
  const std::string heic = fixture.dir.file("exiftool.heic");
  run("heif-enc -L -p chroma=444 --matrix_coefficients=0 '" + fixture.png + "' -o '" + heic + "' >/dev/null");
  Decoded result = decodeWithMetadata(withExifOrientation(fixture.dir, readFile(heic), 5));
  ASSERT_NE(result.decoded.image, nullptr) << result.decoded.messages;
  EXPECT_EQ(result.metadata.orientation, Orientation::Transpose);
}

// A clean aperture is cut from the picture as the file shows it at its place
// among the turns and mirrors: listed after a turn, it is the turned
// picture's part.  heif-convert applies them in the listed order.
TEST(HeifMetadata, CleanApertureAfterATurnCutsTheTurnedPicture) {
  const Fixture fixture;
  const struct {
    const char* options;
    bool clapLast;  // the clean aperture moved after the turn and mirror
  } cases[] = {
      {"--crop 11,6,201,97", false},
      {"--crop 11,6,97,121 --irot 1", false},
      {"--crop 11,6,97,121 --irot 1", true},
      {"--crop 30,3,77,120 --irot 3 --imir 0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.options) + (c.clapLast ? ", clean aperture last" : ""));
    Bytes file = losslessAvif(fixture.dir, fixture.png, c.options);
    if (c.clapLast) {
      // avifenc associates the primary image's properties in the order
      // ispe, pixi, av1C, colr, clap, irot(, imir): the clap's index goes
      // to the end.
      const IsoBox ipma = findBox(file, "meta/iprp/ipma");
      ASSERT_NE(ipma.size, 0u);
      const size_t entry = ipma.payload + 4, count = file[entry + 2];
      const size_t first = entry + 3, clap = first + 4;
      std::rotate(file.begin() + std::ptrdiff_t(clap), file.begin() + std::ptrdiff_t(clap + 1),
                  file.begin() + std::ptrdiff_t(first + count));
    }
    writeFile(fixture.dir.file("cropped.avif"), file);
    Decoded result = decodeWithMetadata(file);
    ASSERT_NE(result.decoded.image, nullptr) << result.decoded.messages;
    EXPECT_EQ(result.decoded.messages, "");
    ASSERT_TRUE(orientImage(result.decoded.image.get(), result.metadata.orientation));
    run("heif-convert --quiet '" + fixture.dir.file("cropped.avif") + "' '" + fixture.dir.file("shown.png") + "'");
    const std::vector<PillowReading> shown = readWithPillow({fixture.dir.file("shown.png")});
    EXPECT_EQ(difference(rgbaOf(*result.decoded.image), shown[0].picture), "") << "against heif-convert";
  }
}

// A colr box's ICC profile or code points (heif-enc 1.15 writes code points
// into no HEIC: avifenc does) converted to sRGB beside Pillow's conversion of the same
// stored samples with the same profile (Display P3 made with Little CMS).
TEST(HeifMetadata, ColoursOfTheColrBoxConvertAsPillowConverts) {
  const Fixture fixture;
  const Bytes p3 = matrixShaperProfile(kP3Chromaticities, {0, 0, 0});
  const std::string adobePath = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
  const Bytes adobe = installedProfile("colord/AdobeRGB1998.icc");
  run("/usr/bin/python3 -c \"from PIL import Image; Image.open('" + fixture.png + "').convert('RGB').save('" +
      fixture.dir.file("tagged.png") + "', icc_profile=open('" + adobePath + "', 'rb').read())\"");
  const std::string heicOut = " -o '" + fixture.dir.file("picture.heic") + "'";
  const std::string heifEnc = "heif-enc -L -p chroma=444 --matrix_coefficients=0 ";
  const struct {
    const char* name;
    std::string command;
    const char* file;
    ColourSource source;
    uint16_t primaries, transfer;
    const Bytes* profile;
  } cases[] = {
      {"AVIF nclx Display P3", "avifenc -s 9 -l --cicp 12/13/0 '" + fixture.png + "' '" + fixture.dir.file("picture.avif") + "'",
       "picture.avif", ColourSource::Coded, 12, 13, &p3},
      {"AVIF ICC Adobe RGB", "avifenc -s 9 -l --icc '" + adobePath + "' '" + fixture.png + "' '" + fixture.dir.file("picture.avif") + "'",
       "picture.avif", ColourSource::Profile, 0, 0, &adobe},
      {"HEIC ICC Adobe RGB", heifEnc + "'" + fixture.dir.file("tagged.png") + "'" + heicOut, "picture.heic",
       ColourSource::Profile, 0, 0, &adobe},
  };
  std::vector<PillowColourJob> jobs;
  std::vector<Bytes> ours;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded result = decodeWithMetadata(encoded(fixture.dir, c.command, c.file));
    ASSERT_NE(result.decoded.image, nullptr) << result.decoded.messages;
    EXPECT_EQ(result.decoded.messages, "");
    const PictureColour& colour = result.metadata.colour;
    ASSERT_EQ(int(colour.source), int(c.source));
    if (c.source == ColourSource::Coded) {
      EXPECT_EQ(colour.coded.primaries, c.primaries);
      EXPECT_EQ(colour.coded.transfer, c.transfer);
    } else {
      EXPECT_EQ(Bytes(colour.profile.bytes.get(), colour.profile.bytes.get() + colour.profile.size), *c.profile);
    }
    RasterImage& image = *result.decoded.image;
    jobs.push_back({"RGB", image.header.biWidth, image.height, rgbSamples(image), *c.profile, {}});
    ASSERT_TRUE(convertColours(&image, colour, DisplayColour{}));
    ours.push_back(rgbSamples(image));
  }
  const std::vector<Bytes> pillow = convertWithPillow(jobs);
  for (size_t i = 0; i < ours.size(); ++i) expectSamplesNear(ours[i], pillow[i], 2, cases[i].name);
}

// Files written with no wish for colours: avifenc's colr says sRGB (1/13),
// heif-enc's AVIF says unspecified (2/2) and its HEIC has none.  sRGB each
// time: nothing converted.
TEST(HeifMetadata, PlainFilesAreSrgb) {
  const Fixture fixture;
  const std::string avif = fixture.dir.file("picture.avif"), heic = fixture.dir.file("picture.heic");
  for (const auto& [command, file] : {std::pair<std::string, std::string>{"avifenc -s 9 -l '" + fixture.png + "' '" + avif + "'", avif},
                                      {"heif-enc -A -q 60 '" + fixture.png + "' -o '" + avif + "'", avif},
                                      {"heif-enc -q 60 '" + fixture.png + "' -o '" + heic + "'", heic}}) {
    SCOPED_TRACE(command);
    run(command + " >/dev/null");
    Decoded result = decodeWithMetadata(readFile(file));
    ASSERT_NE(result.decoded.image, nullptr) << result.decoded.messages;
    const PictureColour& colour = result.metadata.colour;
    EXPECT_TRUE(colour.source == ColourSource::Untagged ||
                (colour.source == ColourSource::Coded && (colour.coded.primaries == 1 || colour.coded.primaries == 2) &&
                 (colour.coded.transfer == 13 || colour.coded.transfer == 2)))
        << "source " << int(colour.source) << ", primaries " << colour.coded.primaries << ", transfer "
        << colour.coded.transfer;
    const Bytes stored = rgbSamples(*result.decoded.image);
    EXPECT_TRUE(convertColours(result.decoded.image.get(), colour, DisplayColour{}));
    EXPECT_EQ(rgbSamples(*result.decoded.image), stored);
    EXPECT_EQ(result.metadata.orientation, Orientation::AsStored);
  }
}

}  // namespace
