// The GIF decoder's rules, each shown on a small GIF built in memory.  Every
// decode also runs the exact path alone and must agree with the fast one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image/decode/gif_decoder.h"
#include "support/gif_decode.h"
#include "support/gif_writer.h"

using giftest::Code;
using giftest::decodeChecked;
using giftest::GifWriter;
using giftest::indicesOf;
using giftest::testColours;

namespace {

constexpr uint8_t kGlobalTable4 = 0x81;    // global table of 4 colours
constexpr uint8_t kGlobalTable256 = 0x87;  // global table of 256 colours
constexpr uint8_t kInterlaced = 0x40;

// A 3 × 2 image of a 4-colour global table, with the given signature and aspect byte.
GifWriter smallGif(const std::string& signature = "GIF89a", uint8_t aspect = 0) {
  GifWriter gif(signature);
  gif.screen(3, 2, kGlobalTable4, aspect).colours(testColours(4));
  return gif;
}

const std::vector<uint8_t> kSmallPixels = {0, 1, 2, 3, 2, 1};

std::vector<uint8_t> indicesOfDecoded(const std::vector<uint8_t>& bytes) {
  giftest::ImagePtr image = decodeChecked(bytes);
  return image ? indicesOf(*image) : std::vector<uint8_t>{};
}

TEST(GifDecoder, SignatureAndAspectByte) {
  struct Case {
    const char* signature;
    uint8_t aspect;
    bool decodes;
  };
  const Case cases[] = {{"GIF87a", 0, true},  {"GIF89a", 49, true}, {"GIF87a", 49, false},
                        {"GIF88a", 0, false}, {"gif89a", 0, false}, {"GIF89", 0, false}};
  for (const Case& c : cases) {
    const auto bytes = smallGif(c.signature, c.aspect).image(3, 2, 0).pixels(2, kSmallPixels).trailer().bytes();
    giftest::ImagePtr image = decodeChecked(bytes);
    EXPECT_EQ(image != nullptr, c.decodes) << c.signature << " aspect " << int(c.aspect);
    if (image) {
      EXPECT_EQ(indicesOf(*image), kSmallPixels);
    }
  }
}

TEST(GifDecoder, InputsTooShortForAHeaderFail) {
  const auto whole = smallGif().bytes();  // exactly the 13 header bytes and the table
  for (size_t size : {size_t(0), size_t(6), size_t(12)}) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(size));
    EXPECT_EQ(decodeChecked(cut), nullptr) << size;
  }
}

TEST(GifDecoder, DefaultColourTableWithoutGlobalTable) {
  const auto bytes = GifWriter().screen(2, 1, 0x01).image(2, 1, 0).pixels(2, {0, 1}).trailer().bytes();
  giftest::ImagePtr image = decodeChecked(bytes);
  ASSERT_NE(image, nullptr);
  for (int i = 0; i < 256; i += 16) {
    const RGBQUAD& black = image->colours[i];
    EXPECT_EQ(black.rgbRed | black.rgbGreen | black.rgbBlue, 0) << i;
    const RGBQUAD& grey = image->colours[i + 7];
    EXPECT_EQ(grey.rgbRed, 200);
    EXPECT_EQ(grey.rgbGreen, 200);
    EXPECT_EQ(grey.rgbBlue, 200);
    const RGBQUAD& blueish = image->colours[i + 9];  // (100, 100, 255): RGBQUAD keeps blue first
    EXPECT_EQ(blueish.rgbRed, 100);
    EXPECT_EQ(blueish.rgbBlue, 255);
    EXPECT_EQ(image->colours[i + 12].rgbRed, 255);
    EXPECT_EQ(image->colours[i + 12].rgbBlue, 100);
  }
}

TEST(GifDecoder, ColourTablesFillOnlyTheirEntries) {
  // A global table of 4 colours, then a local table of 2 colours.
  const auto bytes = GifWriter()
                         .screen(2, 1, kGlobalTable4)
                         .colours(testColours(4))
                         .image(2, 1, 0x80)
                         .colours({{9, 8, 7}, {6, 5, 4}})
                         .pixels(2, {0, 1})
                         .trailer()
                         .bytes();
  giftest::ImagePtr image = decodeChecked(bytes);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->colours[0].rgbRed, 9);
  EXPECT_EQ(image->colours[0].rgbGreen, 8);
  EXPECT_EQ(image->colours[0].rgbBlue, 7);
  EXPECT_EQ(image->colours[1].rgbBlue, 4);
  for (int i = 2; i < 4; ++i) {  // the global colours stay behind the local ones
    EXPECT_EQ(image->colours[i].rgbRed, i);
    EXPECT_EQ(image->colours[i].rgbGreen, 255 - i);
  }
  for (int i = 4; i < 256; ++i) {
    const RGBQUAD& c = image->colours[i];
    EXPECT_EQ(c.rgbRed | c.rgbGreen | c.rgbBlue | c.rgbReserved, 0) << i;
  }
}

TEST(GifDecoder, BlocksAroundTheImage) {
  const std::vector<uint8_t> imageBlock =
      GifWriter("").image(3, 2, 0).pixels(2, kSmallPixels).bytes();
  const std::vector<uint8_t> secondImage =
      GifWriter("").image(2, 2, 0x81).colours(std::vector<giftest::Rgb>(4, {50, 0, 0}))
          .pixels(2, {3, 3, 3, 3}).bytes();
  const std::vector<uint8_t> textHeader(12, 7), longTextHeader(15, 7);
  struct Case {
    const char* name;
    std::vector<uint8_t> before, after;
    bool decodes;
  };
  const Case cases[] = {
      {"comment", GifWriter("").extension(0xFE, {{'h', 'i'}}).bytes(), {0x3B}, true},
      {"graphic control", GifWriter("").extension(0xF9, {{1, 0, 0, 3}}).bytes(), {0x3B}, true},
      {"application", GifWriter("").extension(0xFF, {std::vector<uint8_t>(11, 'A'), {1, 0, 0}}).bytes(),
       {0x3B}, true},
      {"unknown label", GifWriter("").extension(0x99, {{1}, {2, 3}}).bytes(), {0x3B}, true},
      {"plain text", GifWriter("").extension(0x01, {textHeader, {'x'}}).bytes(), {0x3B}, true},
      // A block size above 12 skips the excess as well.
      {"long plain text", GifWriter("").extension(0x01, {longTextHeader}).bytes(), {0x3B}, true},
      // 0x52: the first block is skipped even when its length is 0, then sub-blocks follow.
      {"aspect ratio", {0x21, 0x52, 2, 1, 1, 0}, {0x3B}, true},
      {"empty aspect ratio", {0x21, 0x52, 0, 3, 9, 9, 9, 0}, {0x3B}, true},
      {"second image skipped", {}, secondImage, true},
      {"no trailer", {}, {}, true},
      {"zero block type after the image", {}, {0x00, 0x2C}, true},
      {"unknown last byte after the image", {}, {0x77}, true},
      {"zero block type before the image", {0x00}, {0x3B}, false},
  };
  for (const Case& c : cases) {
    auto bytes = smallGif().bytes();
    bytes.insert(bytes.end(), c.before.begin(), c.before.end());
    bytes.insert(bytes.end(), imageBlock.begin(), imageBlock.end());
    bytes.insert(bytes.end(), c.after.begin(), c.after.end());
    giftest::ImagePtr image = decodeChecked(bytes);
    ASSERT_EQ(image != nullptr, c.decodes) << c.name;
    if (!image) continue;
    EXPECT_EQ(indicesOf(*image), kSmallPixels) << c.name;
    EXPECT_EQ(image->header.biWidth, 3) << c.name;
    EXPECT_EQ(image->colours[3].rgbRed, 3) << c.name;  // no table of the second image
  }
}

TEST(GifDecoder, FilesWithoutAnImageFail) {
  const std::vector<std::vector<uint8_t>> files = {
      smallGif().bytes(),
      smallGif().trailer().bytes(),
      smallGif().extension(0xFE, {{'x'}}).trailer().bytes(),
      smallGif().raw({0x77}).bytes(),  // a stray last byte ends the loop, silently
  };
  for (const auto& file : files) EXPECT_EQ(decodeChecked(file), nullptr);
}

TEST(GifDecoder, RecordFieldsAndRowPadding) {
  std::vector<uint8_t> values(173 * 3);
  for (size_t i = 0; i < values.size(); ++i) values[i] = uint8_t(i % 4);
  const auto bytes = smallGif().image(173, 3, 0).pixels(2, values).trailer().bytes();
  giftest::ImagePtr image = decodeChecked(bytes);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->header.biBitCount, 8);
  EXPECT_EQ(image->header.biWidth, 173);
  EXPECT_EQ(image->height, 3);
  EXPECT_EQ(image->header.biHeight, -3);
  EXPECT_EQ(indicesOf(*image), values);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(image->rows[r], image->bits + r * 176);
    for (int x = 173; x < 176; ++x) EXPECT_EQ(image->rows[r][x], 0) << r << "," << x;
  }
}

TEST(GifDecoder, DataEndingEarlyLeavesIndexZero) {
  const std::vector<uint8_t> values = {3, 3, 2, 1, 2, 3, 1, 1, 2, 3};
  const std::vector<uint8_t> part(values.begin(), values.begin() + 4);
  // An end code after four pixels, and the file cut inside the data.
  const auto early = smallGif().image(5, 2, 0).pixels(2, part).trailer().bytes();
  EXPECT_EQ(indicesOfDecoded(early), (std::vector<uint8_t>{3, 3, 2, 1, 0, 0, 0, 0, 0, 0}));
  auto cut = smallGif().image(5, 2, 0).pixels(2, values).bytes();
  cut.resize(cut.size() - 5);
  const auto decoded = indicesOfDecoded(cut);
  ASSERT_EQ(decoded.size(), values.size());
  size_t matching = 0;
  while (matching < values.size() && decoded[matching] == values[matching]) ++matching;
  EXPECT_GT(matching, 0u);
  EXPECT_LT(matching, values.size());
  for (size_t i = matching; i < values.size(); ++i) EXPECT_EQ(decoded[i], 0) << i;
}

TEST(GifDecoder, InterlacedRowsArriveInPassOrder) {
  struct Case {
    uint16_t height;
    std::vector<int> rowOrder;  // the row each stream row lands in
  };
  const Case cases[] = {{10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}, {3, {0, 2, 1}}, {2, {0, 1}}, {1, {0}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> stream;  // stream row k holds k + 1, twice
    for (int k = 0; k < c.height; ++k) stream.insert(stream.end(), {uint8_t(k + 1), uint8_t(k + 1)});
    const auto bytes = GifWriter().screen(2, c.height, kGlobalTable256).colours(testColours(256))
                           .image(2, c.height, kInterlaced).pixels(8, stream).trailer().bytes();
    std::vector<uint8_t> expected(stream.size());
    for (int k = 0; k < c.height; ++k)
      expected[size_t(c.rowOrder[k]) * 2] = expected[size_t(c.rowOrder[k]) * 2 + 1] = uint8_t(k + 1);
    EXPECT_EQ(indicesOfDecoded(bytes), expected) << "height " << c.height;
  }
}

TEST(GifDecoder, InterlacedRowsTheDataNeverReachesAreZero) {
  // Three of ten stream rows: rows 0, 8 and 4; every other row must read 0
  // even though the pixel buffer was never written there.
  std::vector<uint8_t> stream(3 * 4, 2);
  const auto bytes = smallGif().image(4, 10, kInterlaced).pixels(2, stream).trailer().bytes();
  giftest::ImagePtr image = decodeChecked(bytes);
  ASSERT_NE(image, nullptr);
  for (int r = 0; r < 10; ++r) {
    const uint8_t expected = (r == 0 || r == 8 || r == 4) ? 2 : 0;
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image->rows[r][x], expected) << r << "," << x;
  }
}

// Codes for a clear code followed by literals that fill the table to 4096
// entries, with the widths the table's growth gives them (minimum code size 8).
std::vector<Code> codesFillingTheTable(int value) {
  std::vector<Code> codes = {{256, 9}, {value, 9}};
  int nextCode = 258, width = 9;
  while (nextCode < 4096) {
    codes.push_back({value, width});
    ++nextCode;
    if (nextCode >= (1 << width) && width < 12) ++width;
  }
  return codes;
}

TEST(GifDecoder, LzwQuirks) {
  struct Case {
    const char* name;
    uint8_t screenPacked;  // its size field gives the literal range
    uint8_t minimumCodeSize;
    std::vector<Code> codes;
    uint16_t width;
    std::vector<uint8_t> expected;
  };
  const std::vector<Code> tableStream = {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {6, 4}, {5, 4}};
  std::vector<Code> fullTable = codesFillingTheTable(1);
  fullTable.push_back({2, 12});  // a further non-clear code: decoding stops before it
  fullTable.push_back({2, 12});
  const size_t filled = fullTable.size() - 3;
  std::vector<uint8_t> fullExpected(filled, 1);
  fullExpected.resize(filled + 10, 0);
  const Case cases[] = {
      {"code equal to the next code", 0x01, 2, {{4, 3}, {2, 3}, {1, 3}, {7, 3}, {6, 4}, {5, 4}}, 6,
       {2, 1, 1, 1, 2, 1}},
      {"table code within a 4-colour screen", 0x01, 2, tableStream, 5, {1, 2, 3, 1, 2}},
      // With 256 screen colours, code 6 (in the table) is the pixel value 6.
      {"table code within a 256-colour screen", 0x07, 2, tableStream, 5, {1, 2, 3, 6, 0}},
      // With 2 screen colours, code 5 is a table code of the empty table: "0 0".
      {"literal code beyond a 2-colour screen", 0x00, 8, {{256, 9}, {1, 9}, {5, 9}, {257, 9}}, 4,
       {1, 0, 0, 0}},
      {"end code after a clear code is a pixel", 0x02, 2, {{4, 3}, {5, 3}, {1, 3}, {5, 3}}, 3,
       {5, 1, 0}},
      {"code after a clear code is masked", 0x01, 2, {{4, 3}, {6, 3}, {1, 3}, {5, 3}}, 3, {2, 1, 0}},
      // Code 7 with 6 next: the previous string and its first value, like code 6 would be.
      {"code far beyond the table", 0x01, 2, {{4, 3}, {2, 3}, {7, 3}, {6, 3}, {5, 4}}, 6,
       {2, 2, 2, 2, 2, 0}},
      // Entry 7 gets itself as prefix: its string never ends and overflows the stack.
      {"self-referencing entry stops decoding", 0x01, 2,
       {{4, 3}, {1, 3}, {7, 3}, {6, 3}, {7, 4}, {1, 4}, {5, 4}}, 8, {1, 1, 1, 1, 1, 0, 0, 0}},
      // Code 6 (next) is "1 1"; code 7 (next again) extends the previous code,
      // 6, which as a literal of the 256-colour screen is the one value 6.
      {"next code after a next code within the literal range", 0x07, 2,
       {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {5, 4}}, 8, {1, 1, 1, 6, 1, 0, 0, 0}},
      {"full table stops at a non-clear code", 0x07, 8, fullTable, uint16_t(filled + 10), fullExpected},
      {"first code the end code", 0x01, 2, {{5, 3}, {1, 3}}, 2, {0, 0}},
      {"first code without a clear code", 0x01, 2, {{1, 3}, {2, 3}, {5, 3}}, 3, {1, 2, 0}},
      {"minimum code size 12 decodes nothing", 0x07, 12, {{4096, 13}, {1, 13}}, 2, {0, 0}},
      {"minimum code size 255 decodes nothing", 0x07, 255, {{1, 8}, {1, 8}}, 2, {0, 0}},
      // Code 3 is entry 3 of the empty table: "0 0"; code 1 is the clear code.
      {"minimum code size 0", 0x00, 0, {{1, 1}, {0, 1}, {0, 1}, {3, 2}, {2, 2}}, 5, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    GifWriter gif;
    gif.screen(c.width, 1, c.screenPacked);
    const auto bytes = gif.image(c.width, 1, 0).codes(c.minimumCodeSize, c.codes).trailer().bytes();
    EXPECT_EQ(indicesOfDecoded(bytes), c.expected) << c.name;
  }
}

TEST(GifDecoder, StringCutByTheImageEndKeepsItsLastValues) {
  // Code 6 is "1 2 "; only one pixel is left, so it gets the string's last value, 2.
  const auto bytes = GifWriter().screen(4, 1, 0x01).image(4, 1, 0)
                         .codes(2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {6, 4}}).trailer().bytes();
  EXPECT_EQ(indicesOfDecoded(bytes), (std::vector<uint8_t>{1, 2, 3, 2}));
}

TEST(GifDecoder, EmptyImageDecodes) {
  for (auto size : {std::pair<uint16_t, uint16_t>{0, 0}, {0, 5}, {5, 0}}) {
    const auto bytes = smallGif().image(size.first, size.second, 0).codes(2, {{4, 3}, {1, 3}, {5, 3}}).trailer().bytes();
    giftest::ImagePtr image = decodeChecked(bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->header.biWidth, size.first);
    EXPECT_EQ(image->height, size.second);
  }
}

TEST(GifDecoder, TruncationAndGarbage) {
  std::vector<uint8_t> values(1200);
  for (size_t i = 0; i < values.size(); ++i) values[i] = uint8_t(i * i / 7 % 4);
  for (uint8_t packed : {uint8_t(0), kInterlaced}) {
    GifWriter gif = smallGif().extension(0xFE, {{'a', 'b'}}).image(40, 30, packed);
    const size_t headerEnd = gif.bytes().size() + 1;  // and the minimum code size byte
    const std::vector<uint8_t> valid = gif.pixels(2, values).trailer().bytes();
    // Cut anywhere: nothing while the image's header is incomplete, the full size after.
    for (size_t size = 0; size <= valid.size(); ++size) {
      const std::vector<uint8_t> cut(valid.begin(), valid.begin() + long(size));
      giftest::ImagePtr image = decodeChecked(cut);
      EXPECT_EQ(image != nullptr, size >= headerEnd) << size;
      if (image) {
        EXPECT_EQ(image->header.biWidth * image->height, 40 * 30) << size;
      }
    }
    // Random bytes in the image data (the fast and exact paths must agree).
    uint32_t state = 12345;
    for (int round = 0; round < 500; ++round) {
      std::vector<uint8_t> mutated = valid;
      for (int flips = 0; flips < 1 + round % 8; ++flips) {
        state = state * 1103515245u + 12345u;
        mutated[headerEnd + (state >> 8) % (mutated.size() - headerEnd)] = uint8_t(state >> 24);
      }
      EXPECT_NE(decodeChecked(mutated), nullptr);
    }
  }
}

TEST(GifDecoder, DecompressionBombIsRefusedWithAMessage) {
  // 65535 × 65535 (4 GiB of pixels) declared in a 40-byte file: refused before
  // anything is allocated for it, in every build.
  for (uint8_t packed : {uint8_t(0), kInterlaced}) {
    const auto bytes = GifWriter().screen(1, 1, 0x01).image(65535, 65535, packed)
                           .pixels(2, {1, 2, 3}).trailer().bytes();
    ASSERT_LE(bytes.size(), 40u);
    testing::internal::CaptureStderr();
    giftest::ImagePtr image(decodeGif(bytes.data(), bytes.size()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "picture of 65535 x 65535 pixels at 8 bits is too large: over 2147483647 bytes\n");
    EXPECT_EQ(image, nullptr);
  }
}

TEST(GifDecoder, LargestPictureWithinTheLimitDecodes) {
  // 65535 × 32763 at a stride of 65536 and 8 bytes of row table a row:
  // 2147418072 bytes, within with the code data (a row more is not).  Its
  // few pixels decode and the untouched rest reads 0.
  const auto bytes = GifWriter().screen(1, 1, 0x01).image(65535, 32763, 0)
                         .pixels(2, {1, 2, 3}).trailer().bytes();
  giftest::ImagePtr image(decodeGif(bytes.data(), bytes.size()));
  if (sizeof(size_t) > 4) ASSERT_NE(image, nullptr);  // a 32-bit process may lack the room
  if (!image) return;
  EXPECT_EQ(image->rows[0][2], 3);
  EXPECT_EQ(image->rows[0][3], 0);
  EXPECT_EQ(image->rows[32762][65535], 0);
}

TEST(GifDecoder, LoadGifReadsTheFileWhole) {
  const auto bytes = smallGif().image(3, 2, 0).pixels(2, kSmallPixels).trailer().bytes();
  const std::string path = testing::TempDir() + "gif_decoder_load.gif";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  giftest::ImagePtr image(loadGif(path.c_str()));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(indicesOf(*image), kSmallPixels);

  file = std::fopen(path.c_str(), "wb");  // now empty
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(loadGif(path.c_str()), nullptr);
  std::remove(path.c_str());
  EXPECT_EQ(loadGif(path.c_str()), nullptr);
  EXPECT_EQ(loadGif(testing::TempDir().c_str()), nullptr);  // a folder
}

TEST(GifDecoder, ParseGifResetsTheRecordItIsGiven) {
  const auto bytes = smallGif().image(3, 2, 0).pixels(2, kSmallPixels).trailer().bytes();
  RasterImage* image = newRasterImage();
  ASSERT_NE(image, nullptr);
  image->scanCount = 77;
  EXPECT_EQ(parseGif(bytes.data(), bytes.size(), image), 0);
  EXPECT_EQ(image->scanCount, 0);
  EXPECT_EQ(indicesOf(*image), kSmallPixels);
  freeRasterImage(image);
}

}  // namespace
