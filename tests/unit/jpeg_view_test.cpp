// A JPEG as the window shows it: turned by its Exif orientation and converted
// by its profile or its inks as the decode goes, beside Pillow's
// exif_transpose and ImageCms and djpeg's inks, one run of the interpreter
// for every file (support/pillow_jpeg_view.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "image/colour/colour_conversion.h"
#include "image/decode/jpeg_loader.h"
#include "image/decode/picture_loader.h"
#include "support/colour_files.h"
#include "support/pillow_reader.h"
#include "support/raster_image_ptr.h"
#include "support/rgba_pictures.h"
#include "support/scratch_dir.h"
#include "support/tool_runner.h"

namespace {

struct ViewCase {
  std::string name;
  int tolerance;
};

std::vector<ViewCase> writeViewFiles(const ScratchDir& dir) {
  run("/usr/bin/python3 '" VEMLO_SOURCE_DIR "/tests/unit/support/pillow_jpeg_view.py' '" + dir.file("") + "'");
  std::ifstream manifest(dir.file("manifest.txt"));
  std::vector<ViewCase> cases;
  ViewCase c;
  while (manifest >> c.name >> c.tolerance) cases.push_back(c);
  return cases;
}

ImagePtr viewCapturing(const std::string& path, const DisplayColour& display, std::string& messages) {
  testing::internal::CaptureStderr();
  ImagePtr image(loadPicture(path.c_str(), &display));
  messages = testing::internal::GetCapturedStderr();
  return image;
}

// Every orientation in both byte orders, with and without JFIF, in colour and
// grey; values out of range, damaged or only in the thumbnail's directory;
// profiles, one over three markers, and inks with and without one, turned too.
TEST(JpegView, UprightAndInSrgbBesidePillow) {
  ScratchDir dir;
  const std::vector<ViewCase> cases = writeViewFiles(dir);
  ASSERT_EQ(cases.size(), 37u);  // the whole manifest
  std::vector<std::string> references;
  for (const ViewCase& c : cases) references.push_back(dir.file(c.name + ".ref.png"));
  const std::vector<PillowReading> readings = readWithPillow(references);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    std::string messages;
    const ImagePtr image = viewCapturing(dir.file(cases[i].name), {}, messages);
    ASSERT_NE(image, nullptr) << messages;
    EXPECT_EQ(messages, "");
    expectSamePixels(*image, readings[i].picture, "Pillow", cases[i].tolerance);
  }
}

// A grey picture stays 8 bits under a grey profile; a display that is not sRGB
// takes the picture's colours through its own profile, as transicc does.
TEST(JpegView, GreyStaysGreyAndDisplaysTakeTheirOwnColours) {
  ScratchDir dir;
  writeViewFiles(dir);
  std::string messages;
  const ImagePtr grey = viewCapturing(dir.file("grey-6.jpg"), {}, messages);
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->header.biBitCount, 8);

  const Bytes adobe = installedProfile("colord/AdobeRGB1998.icc");
  const ImagePtr stored(loadPicture(dir.file("little-1.jpg").c_str()));
  ASSERT_NE(stored, nullptr);
  const ImagePtr shown = viewCapturing(dir.file("little-1.jpg"), displayColourFrom(adobe.data(), adobe.size()), messages);
  ASSERT_NE(shown, nullptr) << messages;
  expectSamplesNear(rgbSamples(*shown), convertWithTransicc("RGB", rgbSamples(*stored), {}, adobe), 2, "transicc");
}

// A damaged profile is passed over in one line: the picture shows as stored.
TEST(JpegView, DamagedProfileShowsThePictureAsStored) {
  ScratchDir dir;
  writeViewFiles(dir);
  std::vector<uint8_t> file = readFile(dir.file("AdobeRGB1998.icc.jpg"));
  const std::string tag = "ICC_PROFILE";
  const auto at = std::search(file.begin(), file.end(), tag.begin(), tag.end()) - file.begin();
  for (size_t k = size_t(at) + 14 + 128; k < size_t(at) + 14 + 200; ++k) file[k] = 0xA5;  // the tag table
  writeFile(dir.file("damaged.jpg"), file);

  const ImagePtr stored(loadPicture(dir.file("damaged.jpg").c_str()));
  std::string messages;
  const ImagePtr shown = viewCapturing(dir.file("damaged.jpg"), {}, messages);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
  EXPECT_EQ(messages.rfind("colour: ", 0), 0u) << messages;
  EXPECT_EQ(rgbSamples(*shown), rgbSamples(*stored));
}

}  // namespace
