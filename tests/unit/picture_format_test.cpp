#include "image/decode/picture_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

PictureFormat formatOf(const std::string& start) {
  return pictureFormatOf(reinterpret_cast<const uint8_t*>(start.data()), start.size());
}

// Each format by its leading bytes, and near misses that must not pass for it.
TEST(PictureFormat, SignaturesChooseTheDecoder) {
  using F = PictureFormat;
  const struct {
    std::string start;
    PictureFormat format;
  } cases[] = {
      {"\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR"s, F::Png},
      {"RIFF\x10\0\0\0WEBPVP8 "s, F::Webp},
      {"RIFF\x10\0\0\0WAVEfmt "s, F::Other},
      {"GIF89a\x01\0"s, F::Gif},
      {"GIF87a"s, F::Gif},
      {"GIF88a\x01\0"s, F::Other},
      {"\0\0\0\x18" "ftypheic\0\0\0\0"s, F::Heif},
      {"\0\0\0\x1c" "ftypavif\0\0\0\0"s, F::Heif},
      {"\xff\x0a\xfa\x7f"s, F::Jxl},
      {"\0\0\0\x0cJXL \r\n\x87\n"s, F::Jxl},
      {"\0\0\0\x0cJXL \r\n\x87"s, F::Other},
      {"II*\0\x08\0\0\0"s, F::Tiff},
      {"MM\0*\0\0\0\x08"s, F::Tiff},
      {"II+\0\x08\0\0\0"s, F::Tiff},
      {"BM\x46\0\0\0"s, F::Bmp},
      {"\0\0\1\0\1\0"s, F::Ico},
      {"\0\0\2\0\2\0"s, F::Ico},
      {"\0\0\1\0\0\0"s, F::Other},  // an icon directory without entries
      {"\0\0\1\0"s, F::Other},
      {"\xff\xd8\xff\xe0"s, F::Other},  // JPEG: handed to its library as any unclaimed file
      {""s, F::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.start));
    EXPECT_EQ(formatOf(c.start), c.format);
  }
}

}  // namespace
