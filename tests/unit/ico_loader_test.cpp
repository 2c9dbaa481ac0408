// The icon loader against Pillow: icons written by Pillow (PNG entries, DIB
// entries from 1 to 32 bits), and icons and cursors crafted byte by byte with
// DIB entries of 1, 4, 8, 16, 24 and 32 bits, AND masks and odd sizes, and
// directories of several entries of which Pillow and the loader must choose
// the same.  Every pixel compared as red, green, blue, alpha with no
// tolerance.  Where the loader differs from Pillow by design, Pillow reads an
// equivalent file: a cursor as the icon of the same entries (Pillow's cursor
// reader drops the mask), a 32-bit entry whose alpha is zero throughout as
// the 24-bit entry with its mask (Windows shows such an entry by its mask,
// Pillow all clear), and a file whose largest entry points past its end
// without that entry.  Cut, damaged and oversized files must end in nothing
// or a well-formed picture.
#include "image/decode/ico_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/captured_decode.h"
#include "support/dib_files.h"
#include "support/pillow_reader.h"
#include "support/rgba_pictures.h"
#include "support/record_shape.h"
#include "support/scratch_dir.h"
#include "support/tool_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Case {
  std::string name;
  Bytes file;
  Bytes reference;  // what Pillow reads in the file's place; empty: the file itself
};

// Rows at their stride, the height's sign, 8 bits or 24 with an alpha plane
// beside them if any; with colourAndAlpha, 24 bits and the plane, as every
// DIB entry and every PNG entry with alpha decodes.
void expectIconRecord(const RasterImage& image, bool colourAndAlpha = true) {
  expectWellFormed(image, colourAndAlpha ? 24 : 0);
  if (colourAndAlpha) EXPECT_NE(image.alpha, nullptr);
}

void expectCase(const Case& c, const PillowReading& reading) {
  SCOPED_TRACE(c.name);
  ASSERT_EQ(reading.error, "");
  const auto [image, messages] = decodeCapturing(decodeIco, c.file);
  ASSERT_NE(image, nullptr) << messages;
  EXPECT_EQ(messages, "");
  expectIconRecord(*image);
  expectSamePixels(*image, reading.picture, "Pillow");
}

// A DIB entry of noise: colours (a full table below 16 bits, 5-5-5 at 16,
// alpha of noise at 32) and a mask of noise.
IconEntry dibEntry(int32_t width, int32_t height, uint16_t bitCount, uint32_t seed) {
  IconEntry entry;
  entry.width = uint8_t(width);
  entry.height = uint8_t(height);
  entry.bitCount = bitCount;
  entry.data = iconDib(noisePicture(40, width, height, bitCount, seed),
                       [seed](int32_t x, int32_t y) { return pixelNoise(seed + 1, x, y) % 3 == 0; });
  return entry;
}

// Pillow's writer: PNG entries, and DIB entries of 32 bits from RGBA, of 8
// from palette and grey pictures and of 1 from bilevel ones, each with the
// sizes it makes of the picture.  Below 32 bits Pillow writes the AND mask
// without padding its rows, and its reader then takes some of the mask from
// the colours: those entries are 32 pixels wide, where no padding is needed.
TEST(IcoLoader, PillowIconsMatchPillow) {
  ScratchDir dir;
  const std::string source = dir.file("source.png"), out = dir.file("pillow-");
  run("convert -seed 3 -size 48x48 plasma:fractal \\( -seed 4 -size 48x48 plasma:fractal -colorspace gray \\) "
      "-alpha off -compose copy_opacity -composite 'PNG32:" +
      source + "'");
  run("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); o = sys.argv[2]; "
      "im.save(o + 'png.ico', sizes=[(16, 16), (33, 33), (48, 48)]); "
      "im.save(o + 'rgba.ico', sizes=[(16, 16), (33, 33)], bitmap_format='bmp'); "
      "im.convert('RGB').quantize(90).save(o + 'p.ico', sizes=[(32, 32)], bitmap_format='bmp'); "
      "im.convert('L').save(o + 'l.ico', sizes=[(32, 32)], bitmap_format='bmp'); "
      "im.convert('1').save(o + '1.ico', sizes=[(32, 32)], bitmap_format='bmp')\" '" +
      source + "' '" + out + "'");
  std::vector<Case> cases;
  for (const char* kind : {"png", "rgba", "p", "l", "1"})
    cases.push_back({std::string("Pillow ") + kind, readFile(out + kind + ".ico"), {}});
  expectEachAgainstPillow(cases, ".ico", expectCase);
}

// One DIB entry of every depth and odd sizes, its mask of noise.
TEST(IcoLoader, CraftedDibEntriesMatchPillow) {
  std::vector<Case> cases;
  uint32_t seed = 10;
  const struct { int32_t width, height; } sizes[] = {{1, 1}, {3, 5}, {33, 1}, {20, 20}};
  for (const auto size : sizes) {
    for (const uint16_t bits : {1, 4, 8, 16, 24, 32}) {
      cases.push_back({std::to_string(bits) + "-bit " + std::to_string(size.width) + "x" + std::to_string(size.height),
                       iconFile({dibEntry(size.width, size.height, bits, seed += 2)}),
                       {}});
    }
  }
  // 256 pixels a side, written 0 in the directory.
  cases.push_back({"8-bit 256x256", iconFile({dibEntry(256, 256, 8, 90)}), {}});
  expectEachAgainstPillow(cases, ".ico", expectCase);
}

// A PNG entry of the given size, with alpha, written by ImageMagick.
IconEntry pngEntry(const ScratchDir& dir, int32_t width, int32_t height, uint32_t seed) {
  const std::string path = dir.file("entry.png"), geometry = std::to_string(width) + "x" + std::to_string(height);
  run("convert -seed " + std::to_string(seed) + " -size " + geometry + " plasma:fractal -alpha set -channel A -fx " +
      "'(i+j)%3/2' +channel 'PNG32:" + path + "'");
  IconEntry entry;
  entry.width = uint8_t(width);
  entry.height = uint8_t(height);
  entry.bitCount = 32;
  entry.data = readFile(path);
  return entry;
}

// Of several entries, the largest; between equal areas, the deepest.
TEST(IcoLoader, TheLargestEntryIsChosenAsPillowChoosesIt) {
  ScratchDir dir;
  const std::vector<Case> cases = {
      {"by area", iconFile({dibEntry(16, 16, 8, 1), dibEntry(32, 32, 4, 2), dibEntry(24, 24, 32, 3)}), {}},
      {"equal areas by depth",
       iconFile({dibEntry(32, 32, 8, 4), dibEntry(32, 32, 32, 5), dibEntry(32, 32, 24, 6)}),
       {}},
      {"equal areas of other shapes by depth", iconFile({dibEntry(40, 10, 24, 7), dibEntry(20, 20, 4, 8)}), {}},
      {"256 pixels a side, a PNG", iconFile({dibEntry(48, 48, 32, 9), pngEntry(dir, 256, 256, 10)}), {}},
      {"a PNG between DIBs",
       iconFile({dibEntry(16, 16, 32, 11), pngEntry(dir, 30, 30, 12), dibEntry(8, 8, 1, 13)}),
       {}},
  };
  expectEachAgainstPillow(cases, ".ico", expectCase);
}

// Equal in size and depth, the first entry is shown (Pillow shows the last).
TEST(IcoLoader, TheFirstOfEqualEntriesIsShown) {
  const IconEntry first = dibEntry(9, 9, 24, 20), second = dibEntry(9, 9, 24, 21);
  const auto [image, messages] = decodeCapturing(decodeIco, iconFile({first, second}));
  const auto [alone, aloneMessages] = decodeCapturing(decodeIco, iconFile({first}));
  ASSERT_NE(image, nullptr) << messages;
  ASSERT_NE(alone, nullptr) << aloneMessages;
  expectSamePixels(*image, rgbaOf(*alone), "the first entry alone");
}

TEST(IcoLoader, EquivalentFilesMatchPillow) {
  std::vector<Case> cases;
  // A cursor: planes and bit count are its hot spot, and Pillow's cursor
  // reader drops the mask; Pillow's icon reader reads the same entries.
  std::vector<IconEntry> entries = {dibEntry(12, 12, 4, 30), dibEntry(17, 17, 24, 31), dibEntry(15, 15, 32, 32)};
  const Bytes icon = iconFile(entries);
  for (IconEntry& entry : entries) entry.planes = 3, entry.bitCount = 7;
  cases.push_back({"cursor", iconFile(entries, 2), icon});

  // A 32-bit entry whose alpha is zero throughout shows its mask, as the
  // same colours at 24 bits do.
  for (const int32_t width : {1, 7, 33}) {
    DibPicture colour = noisePicture(40, width, 5, 32, 40);
    const auto mask = [](int32_t x, int32_t y) { return (x + 2 * y) % 3 == 0; };
    DibPicture opaque = colour;
    opaque.bitCount = 24;
    opaque.pixels = packPixels(width, 5, 24, [](int32_t x, int32_t y) { return pixelNoise(40, x, y) & 0xFFFFFF; });
    colour.pixels = packPixels(width, 5, 32, [](int32_t x, int32_t y) { return pixelNoise(40, x, y) & 0xFFFFFF; });
    IconEntry zeroAlpha{uint8_t(width), 5, 0, 1, 32, iconDib(colour, mask)};
    IconEntry twentyFour{uint8_t(width), 5, 0, 1, 24, iconDib(opaque, mask)};
    cases.push_back(
        {"32-bit, alpha zero, " + std::to_string(width) + " wide", iconFile({zeroAlpha}), iconFile({twentyFour})});
  }

  // Entries whose data passes the end of the file are passed over.
  IconEntry pastTheEnd = dibEntry(40, 40, 24, 50), tooLong = dibEntry(30, 30, 8, 51);
  const IconEntry small = dibEntry(10, 10, 8, 52);
  pastTheEnd.claimedOffset = 1 << 20;
  tooLong.claimedBytes = int64_t(tooLong.data.size()) + 1000;
  cases.push_back(
      {"the largest entries point past the end", iconFile({pastTheEnd, small, tooLong}), iconFile({small})});
  expectEachAgainstPillow(cases, ".ico", expectCase);
}

// A mask cut short leaves the rows it does not reach opaque; colour rows cut
// short are clear, as every row a cut file never reaches.
TEST(IcoLoader, EntriesCutShortWithinTheirData) {
  const auto allClear = [](int32_t, int32_t) { return true; };
  IconEntry maskCut{4, 4, 0, 1, 24, iconDib(noisePicture(40, 4, 4, 24, 60), allClear)};
  maskCut.data.resize(maskCut.data.size() - 3 * 4);  // the mask's last three rows (its top ones)
  IconEntry colourCut{4, 4, 0, 1, 24, iconDib(noisePicture(40, 4, 4, 24, 61), allClear)};
  colourCut.data.resize(40 + 3 * 12);  // three colour rows (the bottom ones) and no mask
  const struct {
    const char* name;
    IconEntry entry;
    const char* alpha;  // rows from the top
    const char* message;
  } cases[] = {
      {"mask cut", maskCut, "255 255 255 0", "ICO: AND mask cut short after 1 of 4 rows; the rest is opaque\n"},
      {"colour cut", colourCut, "0 255 255 255", "ICO: pixel data cut short after 3 of 4 rows\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [image, messages] = decodeCapturing(decodeIco, iconFile({c.entry}));
    ASSERT_NE(image, nullptr) << messages;
    expectIconRecord(*image);
    EXPECT_EQ(messages, c.message);
    std::string alpha;
    for (int32_t y = 0; y < 4; ++y) {
      const uint8_t* row = alphaRow(image.get(), y);
      EXPECT_TRUE(std::all_of(row, row + 4, [row](uint8_t a) { return a == row[0]; })) << "row " << y;
      alpha += (y ? " " : "") + std::to_string(row[0]);
    }
    EXPECT_EQ(alpha, c.alpha);
  }
}

// A file with the bytes at 'at' set to a little-endian value of 'bytes' bytes.
Bytes patched(Bytes file, size_t at, uint32_t value, int bytes = 4) {
  for (int i = 0; i < bytes; ++i) file[at + size_t(i)] = uint8_t(value >> (8 * i));
  return file;
}

// Files that cannot be shown end in nothing and one line that says why;
// entries over the bound are refused from their header.
TEST(IcoLoader, UnreadableFilesAreRefusedWithAReason) {
  const Bytes icon = iconFile({dibEntry(6, 6, 8, 70)});
  constexpr size_t kDib = 6 + 16;  // where the only entry's DIB starts
  ScratchDir dir;
  IconEntry png = pngEntry(dir, 6, 6, 71);
  png.data[20] ^= 0x40;  // the header's height, under its checksum
  const struct {
    const char* name;
    Bytes file;
    const char* message;
  } cases[] = {
      {"type 3", patched(icon, 2, 3, 2), "ICO: not an icon or cursor directory\n"},
      {"directory cut", Bytes(icon.begin(), icon.begin() + 12), "ICO: no entry lies within the file\n"},
      {"entry past the end", patched(icon, 6 + 12, 1 << 24), "ICO: no entry lies within the file\n"},
      {"entry too long", patched(icon, 6 + 8, uint32_t(icon.size())), "ICO: no entry lies within the file\n"},
      {"compressed entry", patched(icon, kDib + 16, 1), "ICO: compressed entries are not read\n"},
      {"an entry of one row", patched(icon, kDib + 8, 1), "ICO: an entry of no rows\n"},
      {"unknown header", patched(icon, kDib, 20), "ICO: a header of 20 bytes is not one known\n"},
      {"over the bound", patched(patched(icon, kDib + 4, 40000), kDib + 8, 80000),
       "picture of 40000 x 40000 pixels at 24 bits is too large: over 2147483647 bytes\n"},
      {"damaged PNG entry", iconFile({png}), "PNG: invalid chunk checksum\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [image, messages] = decodeCapturing(decodeIco, c.file);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(messages, c.message);
  }
}

// Cut anywhere or with any byte flipped, a file of several entries ends in
// nothing with a line saying why, or a well-formed picture; a cut one in the
// picture of an entry that lies whole before the cut.
TEST(IcoLoader, CutAndDamagedFilesEndCleanly) {
  ScratchDir dir;
  const std::vector<IconEntry> entries = {dibEntry(5, 5, 1, 80), pngEntry(dir, 9, 9, 81), dibEntry(11, 11, 32, 82),
                                          dibEntry(13, 13, 4, 83)};
  std::vector<RgbaPicture> alone;
  for (const IconEntry& entry : entries) {
    const auto [image, messages] = decodeCapturing(decodeIco, iconFile({entry}));
    ASSERT_NE(image, nullptr) << messages;
    alone.push_back(rgbaOf(*image));
  }
  const Bytes whole = iconFile(entries);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const auto [image, messages] =
        decodeCapturing(decodeIco, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
    if (!image) {
      EXPECT_NE(messages, "");
      continue;
    }
    expectIconRecord(*image);
    const RgbaPicture ours = rgbaOf(*image);
    EXPECT_TRUE(std::any_of(alone.begin(), alone.end(), [&ours](const RgbaPicture& entry) {
      return entry.width == ours.width && entry.height == ours.height && entry.pixels == ours.pixels;
    }));
  }
  for (size_t at = 0; at < whole.size(); ++at) {
    for (const uint8_t flip : {uint8_t(1 << at % 8), uint8_t(0xFF)}) {
      SCOPED_TRACE("byte " + std::to_string(at) + " flipped by " + std::to_string(flip));
      Bytes file = whole;
      file[at] ^= flip;
      const auto [image, messages] = decodeCapturing(decodeIco, file);
      if (image)
        expectIconRecord(*image, false);  // a damaged PNG entry may lose its alpha
      else
        EXPECT_NE(messages, "");
    }
  }
}

}  // namespace
