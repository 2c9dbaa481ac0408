// The imgdump tool's decode subcommand: its BMP is the decoded record byte
// for byte, and ImageMagick reads it as the same picture as the GIF.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/decode/gif_decoder.h"
#include "support/gif_decode.h"
#include "support/gif_writer.h"
#include "support/tool_runner.h"

namespace {

// 13 × 7 (rows padded to 16), 16 colours, interlaced: every row a different pattern.
std::vector<uint8_t> fixtureGif() {
  std::vector<uint8_t> values;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) values.push_back(uint8_t((x * 3 + y * 5) % 16));
  return giftest::GifWriter().screen(13, 7, 0x83).colours(giftest::testColours(16))
      .image(13, 7, 0x40).pixels(4, values).trailer().bytes();
}

class ImgdumpDecode : public testing::Test {
 protected:
  void SetUp() override {
    tool_ = toolPath("imgdump");
    if (tool_.empty()) GTEST_SKIP() << "VEMLO_TOOLS_DIR is not set (run through ctest)";
    dir_ = testing::TempDir();
  }
  std::string tool_, dir_;
};

TEST_F(ImgdumpDecode, BmpIsTheRecordAndImageMagickSeesTheSamePicture) {
  const std::string gif = dir_ + "imgdump_fixture.gif", bmp = dir_ + "imgdump_fixture.bmp";
  const std::vector<uint8_t> gifBytes = fixtureGif();
  // The tool reads the GIF from disk, while the expected bytes below come from decoding the same
  // in-memory bytes directly.
  writeFile(gif, gifBytes);
  ASSERT_EQ(exitStatusOf(tool_ + " decode " + gif + " " + bmp), 0);

  giftest::ImagePtr image(decodeGif(gifBytes.data(), gifBytes.size()));
  ASSERT_NE(image, nullptr);
  // Bytes 10 and 11 hold the pixel offset little-endian: 54 + 4 × 256 = 1078, past the 14-byte
  // file header, the 40-byte info header and a 256-entry colour table.
  std::vector<uint8_t> expected = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14 + 40, 4, 0, 0};  // offset 1078
  // Each 13-pixel row of one-byte indices is padded to 16 bytes, so the file is 14 + 40 + 1024 +
  // 112 = 1190 bytes.
  const uint32_t fileSize = 14 + 40 + 1024 + 7 * 16;
  // Stores the size little-endian in bytes 2 to 5: 1190 gives 0xA6, 0x04, 0, 0.
  for (int i = 0; i < 4; ++i) expected[size_t(2 + i)] = uint8_t(fileSize >> (8 * i));
  // The 1064 bytes copied from here are the record's info header followed by its colour table.
  const auto* header = reinterpret_cast<const uint8_t*>(&image->header);
  expected.insert(expected.end(), header, header + 40 + 1024);  // header and colour table
  expected.insert(expected.end(), image->bits, image->bits + 7 * 16);
  EXPECT_EQ(readFile(bmp), expected);

  // Skipping here keeps the byte comparison above, which has already run.
  if (exitStatusOf("command -v compare") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  // The AE metric counts differing pixels, so "0" means every pixel matches.
  EXPECT_EQ(outputOf("compare -metric AE " + gif + " " + bmp + " null: 2>&1"), "0");
  EXPECT_EQ(outputOf("identify -format '%w %h' " + bmp), "13 7");
}

TEST_F(ImgdumpDecode, ExitStatuses) {
  const std::string garbage = dir_ + "imgdump_garbage.gif", bmp = dir_ + "imgdump_garbage.bmp";
  // A GIF signature followed by only two more bytes.
  writeFile(garbage, {'G', 'I', 'F', '8', '8', 'a', 0, 0});
  // Clears any earlier BMP, so the emptiness check below shows that neither failed run wrote one.
  std::remove(bmp.c_str());
  EXPECT_EQ(exitStatusOf(tool_ + " decode " + garbage + " " + bmp), 1);
  EXPECT_EQ(exitStatusOf(tool_ + " decode " + dir_ + "no_such_file.gif " + bmp), 1);
  EXPECT_TRUE(readFile(bmp).empty()) << "no file for a failed load";
  // The JPEG loader, tried first, has its say before the tool's own last line.
  const std::string message = outputOf(tool_ + " decode " + garbage + " " + bmp + " 2>&1");
  const std::string lastLine = "imgdump: cannot load " + garbage + "\n";
  ASSERT_GE(message.size(), lastLine.size());
  EXPECT_EQ(message.substr(message.size() - lastLine.size()), lastLine);
  // Bad argument counts and unknown subcommands exit with 2, unlike load failures, which exit with
  // 1.
  EXPECT_EQ(exitStatusOf(tool_), 2);
  EXPECT_EQ(exitStatusOf(tool_ + " decode " + garbage), 2);
  EXPECT_EQ(exitStatusOf(tool_ + " decode a b c"), 2);
  EXPECT_EQ(exitStatusOf(tool_ + " frobnicate a b"), 2);
  EXPECT_NE(outputOf(tool_ + " 2>&1").find("imgdump decode IN OUT.bmp"), std::string::npos);
}

}  // namespace
