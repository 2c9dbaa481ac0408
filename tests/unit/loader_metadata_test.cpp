// PNG, WebP and TIFF pictures as the window shows them (loadPicture on an
// sRGB display): every orientation their files carry beside Pillow's
// exif_transpose pixel for pixel, embedded profiles beside Pillow's ImageCms
// within 2, and damaged metadata that leaves the picture as stored.  The
// files are written by Pillow.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/decode/picture_loader.h"
#include "support/colour_files.h"
#include "support/pillow_reader.h"
#include "support/png_files.h"
#include "support/scratch_dir.h"
#include "support/tool_runner.h"

namespace {

constexpr int kTolerance = 2;
const char* const kFormats[] = {".png", ".webp", ".tif"};

struct TaggedFile {
  std::string name;  // its extension picks the format
  std::string tags;  // as pillow_tagged_files.py takes them
};

// Writes each file into dir with Pillow: samples in mode ("RGB" or "CMYK"),
// width × height, tagged as it says.  Returns their paths.
std::vector<std::string> writeWithPillow(const ScratchDir& dir, const std::string& mode, int32_t width,
                                         int32_t height, const Bytes& samples, const std::vector<TaggedFile>& files) {
  const std::string samplesPath = dir.file("samples." + mode);
  writeFile(samplesPath, samples);
  std::string command = "/usr/bin/python3 '" VEMLO_SOURCE_DIR "/tests/unit/support/pillow_tagged_files.py'";
  std::vector<std::string> paths;
  for (const TaggedFile& file : files) {
    paths.push_back(dir.file(file.name));
    command += " '" + paths.back() + "' " + mode + " " + std::to_string(width) + " " + std::to_string(height) +
               " '" + samplesPath + "' '" + file.tags + "'";
  }
  run(command);
  return paths;
}

// Writes bytes into dir under name; returns "TAG@PATH" for the tags.
std::string tagOfFile(const ScratchDir& dir, const std::string& tag, const std::string& name, const Bytes& bytes) {
  writeFile(dir.file(name), bytes);
  return tag + "@" + dir.file(name);
}

struct Shown {
  ImagePtr image;
  std::string messages;  // on stderr
};

Shown shownOnSrgb(const std::string& path) {
  const DisplayColour srgb;
  testing::internal::CaptureStderr();
  ImagePtr image(loadPicture(path.c_str(), &srgb));
  return {std::move(image), testing::internal::GetCapturedStderr()};
}

ImagePtr stored(const std::string& path) { return ImagePtr(loadPicture(path.c_str())); }

// An asymmetric, non-square picture turned every way in every format; then an
// eXIf chunk after the image data, and a WebP EXIF block behind the "Exif\0\0"
// that JPEG's APP1 has.  Pillow's exif_transpose passes over TIFF's own
// Orientation tag: a TIFF is compared with the PNG of its orientation.
TEST(LoaderMetadata, EveryOrientationBesidePillow) {
  const ImagePtr grid = colourGridPicture();
  std::vector<TaggedFile> files;
  std::vector<size_t> references;  // the file Pillow's reading of which each is compared with
  for (const char* format : kFormats)
    for (int orientation = 1; orientation <= 8; ++orientation) {
      files.push_back({std::to_string(orientation) + format, "exif=" + std::to_string(orientation)});
      references.push_back(std::string(format) == ".tif" ? size_t(orientation - 1) : files.size() - 1);
    }
  files.push_back({"late6.png", "exif=6,late"});
  references.push_back(files.size() - 1);
  files.push_back({"prefixed5.webp", "exif=5,prefixed"});
  references.push_back(files.size() - 1);
  ScratchDir dir;
  const std::vector<std::string> paths =
      writeWithPillow(dir, "RGB", grid->header.biWidth, grid->height, rgbSamples(*grid), files);
  const std::vector<PillowReading> pillow = readWithPillow(paths, PillowCuts::Upright);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    const PillowReading& reference = pillow[references[i]];
    ASSERT_EQ(reference.error, "");
    const Shown shown = shownOnSrgb(paths[i]);
    ASSERT_TRUE(shown.image);
    expectSamePixels(*shown.image, reference.picture, "Pillow");
    EXPECT_EQ(shown.messages, "");
    // Without a display, as stored.
    const ImagePtr asStored = stored(paths[i]);
    ASSERT_TRUE(asStored);
    EXPECT_EQ(asStored->header.biWidth, grid->header.biWidth);
  }
}

// Adobe RGB, and a profile that swaps red and green so that an ignored one
// shows, in every format; PNG's sRGB chunk, which changes nothing.
TEST(LoaderMetadata, EmbeddedProfilesBesidePillow) {
  const ImagePtr grid = colourGridPicture();
  const Bytes samples = rgbSamples(*grid);
  const Bytes adobe = installedProfile("colord/AdobeRGB1998.icc");
  const Bytes swapped = installedProfile("colord/SwappedRedAndGreen.icc");
  ScratchDir dir;
  const std::string adobeTag = tagOfFile(dir, "icc", "adobe.icc", adobe);
  const std::string swappedTag = tagOfFile(dir, "icc", "swapped.icc", swapped);
  std::vector<TaggedFile> files;
  std::vector<PillowColourJob> jobs;
  for (const char* format : kFormats) {
    files.push_back({std::string("adobe") + format, adobeTag});
    jobs.push_back({"RGB", grid->header.biWidth, grid->height, samples, adobe, {}});
    files.push_back({std::string("swapped") + format, swappedTag});
    jobs.push_back({"RGB", grid->header.biWidth, grid->height, samples, swapped, {}});
  }
  const std::vector<Bytes> references = convertWithPillow(jobs);
  files.push_back({"srgb.png", "srgb"});
  const std::vector<std::string> paths =
      writeWithPillow(dir, "RGB", grid->header.biWidth, grid->height, samples, files);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    const Shown shown = shownOnSrgb(paths[i]);
    ASSERT_TRUE(shown.image);
    EXPECT_EQ(shown.messages, "");
    const bool srgb = i == references.size();
    expectSamplesNear(rgbSamples(*shown.image), srgb ? samples : references[i], srgb ? 0 : kTolerance, "Pillow");
  }
}

// A CMYK TIFF's inks through its profile (the SWOP one), or without one
// plainly, as Pillow converts them: libtiff's plain conversion rounds down,
// Pillow's to the nearest.
TEST(LoaderMetadata, CmykTiffThroughItsProfileOrPlainly) {
  const Bytes samples = cmykSamples();
  const Bytes swop = installedProfile("ghostscript/default_cmyk.icc");
  ScratchDir dir;
  const std::vector<TaggedFile> files = {{"swop.tif", tagOfFile(dir, "icc", "swop.icc", swop)}, {"plain.tif", "-"}};
  const std::vector<std::string> paths = writeWithPillow(dir, "CMYK", kCmykWidth, kCmykHeight, samples, files);
  const std::vector<Bytes> references = convertWithPillow(
      {{"CMYK", kCmykWidth, kCmykHeight, samples, swop, {}}, {"CMYK", kCmykWidth, kCmykHeight, samples, {}, {}}});
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    const Shown shown = shownOnSrgb(paths[i]);
    ASSERT_TRUE(shown.image);
    EXPECT_EQ(shown.messages, "");
    expectSamplesNear(rgbSamples(*shown.image), references[i], i == 0 ? kTolerance : 1, "Pillow");
  }
}

// A PNG's bytes with an iCCP chunk whose profile is not zlib data, after the header.
Bytes withUninflatableProfile(const Bytes& png) {
  const std::vector<ChunkPlace> chunks = chunksOf(png);
  const size_t afterHeader = chunks.at(1).offset;
  const std::string data("icc\0\0not zlib data", 19);
  const Bytes chunk = pngChunk("iCCP", Bytes(data.begin(), data.end()));
  Bytes file(png.begin(), png.begin() + std::ptrdiff_t(afterHeader));
  file.insert(file.end(), chunk.begin(), chunk.end());
  file.insert(file.end(), png.begin() + std::ptrdiff_t(afterHeader), png.end());
  return file;
}

// A damaged orientation is passed over without a word; a damaged profile with
// one line from the conversion; a chunk the library cannot read as a profile
// is passed over by it.  The picture stays as stored.
TEST(LoaderMetadata, DamagedMetadataLeavesThePictureAsStored) {
  const ImagePtr grid = colourGridPicture();
  ScratchDir dir;
  // Big-endian, one entry announced in the first directory, cut before it.
  const std::string cutExif = tagOfFile(dir, "exif", "cut.exif", {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 1, 0x12});
  Bytes noise(400);
  uint32_t state = 5;
  for (uint8_t& byte : noise) byte = uint8_t((state = state * 1103515245u + 12345u) >> 24);
  const Bytes adobe = installedProfile("colord/AdobeRGB1998.icc");
  const std::string garbage = tagOfFile(dir, "icc", "garbage.icc", noise);
  // Its header and the start of its tag table.
  const std::string cutProfile =
      tagOfFile(dir, "icc", "cut.icc", Bytes(adobe.begin(), adobe.begin() + 160));
  const struct {
    TaggedFile file;
    int lines;
  } cases[] = {
      {{"cut-exif.png", cutExif}, 0},         {{"cut-exif.webp", cutExif}, 0},
      {{"orientation9.tif", "exif=9"}, 0},    {{"garbage.png", garbage}, 1},
      {{"garbage.webp", garbage}, 1},         {{"garbage.tif", garbage}, 1},
      {{"cut-profile.png", cutProfile}, 1},   {{"cut-profile.webp", cutProfile}, 1},
      {{"cut-profile.tif", cutProfile}, 1},
  };
  std::vector<TaggedFile> files;
  for (const auto& c : cases) files.push_back(c.file);
  std::vector<std::string> paths =
      writeWithPillow(dir, "RGB", grid->header.biWidth, grid->height, rgbSamples(*grid), files);
  std::vector<int> lines;
  for (const auto& c : cases) lines.push_back(c.lines);
  paths.push_back(dir.file("uninflatable.png"));
  writeFile(paths.back(), withUninflatableProfile(readFile(paths[0])));
  lines.push_back(0);
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    const Shown shown = shownOnSrgb(paths[i]);
    const ImagePtr asStored = stored(paths[i]);
    ASSERT_TRUE(shown.image && asStored);
    expectSamePixels(*shown.image, rgbaOf(*asStored), "the stored picture");
    EXPECT_EQ(std::count(shown.messages.begin(), shown.messages.end(), '\n'), lines[i]) << shown.messages;
  }
}

}  // namespace
