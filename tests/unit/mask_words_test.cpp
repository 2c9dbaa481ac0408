// The mask passes work on words of eight (erosion) or sixteen pixels (the
// classification and the clean-up), and on single bytes only at a row's end; the hand-drawn mask tests are too narrow for a
// whole word.  Here makeMask and erodeMask run on generated pictures several
// words wide against a plain per-pixel statement of the same rules, pass
// after pass over the whole mask, and must agree byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "shape/wregion.h"
#include "support/mask_fixtures.h"

namespace {

// A mask as plain bytes, row by row without padding.
struct PlainMask {
  int width, height;
  std::vector<uint8_t> bytes;
  uint8_t& at(int x, int y) { return bytes[size_t(y) * size_t(width) + size_t(x)]; }
  uint8_t at(int x, int y) const { return bytes[size_t(y) * size_t(width) + size_t(x)]; }
};

// One erosion pass: every byte of rows 1 to h − 3 from the mask as it was
// before, value where the byte or an edge neighbour holds it, 0 in the outer
// columns; row 0 cleared; the last two rows kept.
void erodeByPixel(PlainMask& m, uint8_t value) {
  if (m.height < 4) return;
  const PlainMask before = m;
  for (int y = 1; y <= m.height - 3; ++y) {
    for (int x = 0; x < m.width; ++x) {
      if (x == 0 || x == m.width - 1) {
        m.at(x, y) = 0;
        continue;
      }
      const bool spreads = before.at(x, y) == value || before.at(x, y - 1) == value ||
                           before.at(x, y + 1) == value || before.at(x - 1, y) == value ||
                           before.at(x + 1, y) == value;
      m.at(x, y) = spreads ? value : before.at(x, y);
    }
  }
  for (int x = 0; x < m.width; ++x) m.at(x, 0) = 0;
}

// The four clean-up passes in their order, each in place from the top left,
// so a later test of the same pass sees the bytes it has already changed.
void cleanByPixel(PlainMask& m) {
  for (const uint8_t around : {0, 1}) {  // specks, then pinholes
    for (int y = 1; y <= m.height - 2; ++y)
      for (int x = 1; x <= m.width - 2; ++x)
        if (m.at(x, y - 1) == around && m.at(x - 1, y) == around && m.at(x + 1, y) == around &&
            m.at(x, y + 1) == around)
          m.at(x, y) = around;
  }
  for (const uint8_t corner : {0, 1}) {  // rising, then falling diagonals
    const uint8_t other = corner == 0 ? 1 : 0;
    for (int y = 0; y <= m.height - 2; ++y)
      for (int x = 0; x <= m.width - 2; ++x)
        if (m.at(x, y) == corner && m.at(x + 1, y) == other && m.at(x, y + 1) == other &&
            m.at(x + 1, y + 1) == corner)
          m.at(x, y) = other;
  }
}

// The mask of an 8- or 24-bit picture by the rules, one pixel at a time.
PlainMask maskByPixel(const RasterImage& image) {
  PlainMask m{image.header.biWidth, image.height, {}};
  m.bytes.resize(size_t(m.width) * size_t(m.height));
  const bool colour = image.header.biBitCount == 24;
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      if (!colour) {
        m.at(x, y) = image.rows[y][x] == image.rows[0][0] ? 0 : 1;
        continue;
      }
      bool differs = false;
      for (int b = 0; b < 3; ++b) differs = differs || std::abs(image.rows[y][3 * x + b] - image.rows[0][b]) > 15;
      m.at(x, y) = differs ? 1 : 0;
    }
  }
  if (colour) {
    erodeByPixel(m, 0);
    erodeByPixel(m, 0);
  }
  cleanByPixel(m);
  return m;
}

PlainMask plainOf(const RasterImage& mask) {
  PlainMask m{mask.header.biWidth, mask.height, {}};
  for (int y = 0; y < m.height; ++y) m.bytes.insert(m.bytes.end(), mask.rows[y], mask.rows[y] + m.width);
  return m;
}

// "" when the masks agree, else where they first differ.
std::string firstDifference(const PlainMask& words, const PlainMask& pixels) {
  if (words.width != pixels.width || words.height != pixels.height) return "sizes differ";
  for (int y = 0; y < words.height; ++y)
    for (int x = 0; x < words.width; ++x)
      if (words.at(x, y) != pixels.at(x, y)) {
        std::ostringstream text;
        text << "(" << x << ", " << y << "): words " << int(words.at(x, y)) << ", pixels " << int(pixels.at(x, y));
        return text.str();
      }
  return "";
}

// Widths below, at and across word boundaries, mostly not multiples of 8 or
// 16 (18 and 34 hold exactly one and two words between the outer columns);
// heights from a single row (no pass runs) to many.
constexpr int kWidths[] = {1, 2, 3, 8, 9, 10, 15, 16, 17, 18, 31, 33, 34, 63, 65, 100};
constexpr int kHeights[] = {1, 2, 3, 4, 5, 7, 16, 33};

class PictureMaker {
 public:
  explicit PictureMaker(uint32_t seed) : random_(seed) {}
  int below(int count) { return int(random_() % uint32_t(count)); }

  // Inside or outside: a few discs and bars on a background, then noise of
  // the given density, so that every pass finds specks, pinholes, corners
  // and edges to work on, blob borders and lone pixels alike.
  std::vector<bool> shape(int width, int height, int noisePercent) {
    std::vector<bool> inside(size_t(width) * size_t(height), false);
    for (int blob = below(4); blob > 0; --blob) {
      const int cx = below(width), cy = below(height), r = 1 + below(std::max(width, height) / 2 + 1);
      const bool bar = below(3) == 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const int dx = x - cx, dy = y - cy;
          if (bar ? (std::abs(dy) <= r / 4 && std::abs(dx) <= r) : dx * dx + dy * dy <= r * r)
            inside[size_t(y) * size_t(width) + size_t(x)] = true;
        }
    }
    for (size_t i = 0; i < inside.size(); ++i)
      if (below(100) < noisePercent) inside[i] = !inside[i];
    return inside;
  }

  // Palette indices: the background the key (the top-left index), the
  // inside any other index.
  ImagePtr indexed(int width, int height, const std::vector<bool>& inside) {
    const uint8_t key = uint8_t(below(256));
    ImagePtr image = blankImage8(width, height, key);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (inside[size_t(y) * size_t(width) + size_t(x)] && (x | y) != 0)
          image->rows[y][x] = uint8_t(key + 1 + below(255));
    return image;
  }

  // Colours: the background within the tolerance of the key (the top-left
  // colour) or just at its edge; the inside 16 or more away in some byte.
  ImagePtr colour(int width, int height, const std::vector<bool>& inside) {
    uint8_t key[3];
    for (uint8_t& byte : key) byte = uint8_t(below(256));
    ImagePtr image = blankImage24(width, height, key[0], key[1], key[2]);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if ((x | y) == 0) continue;
        const bool in = inside[size_t(y) * size_t(width) + size_t(x)];
        const int far = below(3);  // the byte that differs, for an inside pixel
        for (int b = 0; b < 3; ++b) {
          static constexpr int kNear[] = {0, 1, -1, 15, -15, 7};
          static constexpr int kFar[] = {16, -16, 17, -17, 100, -100};
          const int shift = in && b == far ? kFar[below(6)] : kNear[below(6)];
          // A step that would leave 0..255 goes the other way: still as far.
          const int value = key[b] + shift;
          image->rows[y][3 * x + b] = uint8_t(value >= 0 && value <= 255 ? value : key[b] - shift);
        }
      }
    return image;
  }

 private:
  std::mt19937 random_;  // fully specified: the same pictures on every platform
};

TEST(MaskWords, MakeMaskMatchesTheRulesPixelByPixel) {
  uint32_t seed = 0;
  for (const int bitCount : {8, 24}) {
    for (const int width : kWidths) {
      for (const int height : kHeights) {
        for (const int noisePercent : {0, 4, 15, 50}) {
          PictureMaker maker(++seed);
          const std::vector<bool> inside = maker.shape(width, height, noisePercent);
          const ImagePtr image = bitCount == 8 ? maker.indexed(width, height, inside)
                                               : maker.colour(width, height, inside);
          WRegion work;
          work.makeMask(image.get());
          ASSERT_NE(work.mask, nullptr);
          EXPECT_EQ(firstDifference(plainOf(*work.mask), maskByPixel(*image)), "")
              << bitCount << "-bit " << width << " x " << height << ", noise " << noisePercent << "%, seed "
              << seed;
        }
      }
    }
  }
}

// erodeMask on its own with each value that may spread, over masks that hold
// the visited and outline values too: the word tests must not depend on the
// mask holding only 0 and 1.
TEST(MaskWords, ErodeMaskMatchesTheRulePixelByPixel) {
  uint32_t seed = 1000;
  for (const int width : kWidths) {
    for (const int height : kHeights) {
      for (const uint8_t value : {0, 1, 3, 128, 255}) {
        std::mt19937 random(++seed);
        static constexpr uint8_t kBytes[] = {0, 1, 2, 3, 4, 128, 255};
        ImagePtr mask = blankImage8(width, height, 0);
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) mask->rows[y][x] = kBytes[random() % 7];
        PlainMask expected = plainOf(*mask);
        erodeByPixel(expected, value);
        ASSERT_TRUE(erodeMask(mask.get(), value));
        EXPECT_EQ(firstDifference(plainOf(*mask), expected), "")
            << "value " << int(value) << ", " << width << " x " << height << ", seed " << seed;
      }
    }
  }
}

}  // namespace
