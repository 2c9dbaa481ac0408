// Random masks against an independent model: for a cleaned mask without
// diagonal-only contacts, the region is exactly the foreground components that
// reach into the scanned area (columns 0 to w − 2, rows 0 to h − 2), unless
// the size, coverage or outline-count limits say no region at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "shape/pixel_region.h"
#include "shape/wregion.h"
#include "support/mask_fixtures.h"

namespace {

using Random = std::mt19937;

// Draws from low to high inclusive by modulo; high must not be below low.
int32_t pick(Random& random, int32_t low, int32_t high) {
  return low + static_cast<int32_t>(random() % static_cast<uint32_t>(high - low + 1));
}

// Palette images with indices 0 and 1: blobs, rings, nested islands or noise.
class MaskGenerator {
 public:
  // Seeded per call, so each seed always reproduces the same picture.
  explicit MaskGenerator(uint32_t seed) : random_(seed) {}

  ImagePtr picture() {
    // Sizes run from 1 to 72 and one of four styles is drawn; half the pictures then have their
    // diagonal-only contacts joined, and the rest keep them and only get the bounds check.
    const int32_t width = pick(random_, 1, 72), height = pick(random_, 1, 72);
    ImagePtr image = blankImage8(width, height, 0);
    switch (random_() % 4) {
      case 0:
        for (int n = pick(random_, 1, 8); n > 0; --n) ellipse(*image, 1);
        break;
      case 1:
        for (int n = pick(random_, 1, 4); n > 0; --n) {
          ellipse(*image, 1);
          ellipse(*image, 0);
        }
        break;
      case 2:
        nested(*image);
        break;
      default:
        noise(*image);
        break;
    }
    if (random_() % 2) removeDiagonals(*image);
    return image;
  }

 private:
  // An ellipse of value somewhere in the picture.
  void ellipse(RasterImage& image, uint8_t value) {
    const int32_t w = image.header.biWidth, h = image.height;
    const int32_t cx = pick(random_, 0, w - 1), cy = pick(random_, 0, h - 1);
    // std::max keeps the radius range non-empty for pictures 1 pixel wide or high.
    const int32_t rx = pick(random_, 1, std::max(1, w / 2)), ry = pick(random_, 1, std::max(1, h / 2));
    paintEllipse(image, value, cx, cy, rx, ry);
  }

  static void paintEllipse(RasterImage& image, uint8_t value, int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.header.biWidth; ++x) {
        const int64_t dx = x - cx, dy = y - cy;
        // Integer form of (dx / rx)² + (dy / ry)² ≤ 1, multiplied through by rx² ry² and computed
        // in 64 bits.
        if (dx * dx * ry * ry + dy * dy * rx * rx <= int64_t{rx} * rx * ry * ry) image.rows[y][x] = value;
      }
  }

  void nested(RasterImage& image) {
    const int32_t w = image.header.biWidth, h = image.height;
    const int32_t cx = pick(random_, 0, w - 1), cy = pick(random_, 0, h - 1);
    int32_t rx = pick(random_, 2, std::max(2, w)), ry = pick(random_, 2, std::max(2, h));
    // Alternates 1 and 0 on ever smaller concentric ellipses, giving rings, and islands within
    // holes; the radii shrink by 1 to 4 each step, and the loop stops once either reaches 0 or
    // below.
    for (uint8_t value = 1; rx > 0 && ry > 0; value ^= 1) {
      paintEllipse(image, value, cx, cy, rx, ry);
      rx -= pick(random_, 1, 4);
      ry -= pick(random_, 1, 4);
    }
  }

  void noise(RasterImage& image) {
    // Foreground density between 5 and 64 percent.
    const auto percent = static_cast<uint32_t>(random_() % 60 + 5);
    for (int32_t y = 0; y < image.height; ++y)
      for (int32_t x = 0; x < image.header.biWidth; ++x) image.rows[y][x] = random_() % 100 < percent ? 1 : 0;
  }

  // Joins every diagonal-only contact; a few sweeps settle nearly all masks.
  static void removeDiagonals(RasterImage& image) {
    for (int sweep = 0; sweep < 8; ++sweep)
      for (int32_t y = 0; y + 1 < image.height; ++y)
        for (int32_t x = 0; x + 1 < image.header.biWidth; ++x) {
          uint8_t** r = image.rows;
          // A 2 × 2 window whose diagonal pairs match but differ from each other is a
          // diagonal-only contact; copying the top-left value into the top-right breaks it. A
          // change can form a new contact in a neighbouring window, hence repeated sweeps, which
          // may still leave some.
          if (r[y][x] == r[y + 1][x + 1] && r[y][x + 1] == r[y + 1][x] && r[y][x] != r[y][x + 1]) r[y][x + 1] = r[y][x];
        }
  }

  Random random_;
};

bool hasDiagonalContact(const RasterImage& mask) {
  for (int32_t y = 0; y + 1 < mask.height; ++y)
    for (int32_t x = 0; x + 1 < mask.header.biWidth; ++x) {
      uint8_t** r = mask.rows;
      // The same checkerboard test as removeDiagonals; a mask with any such window is outside the
      // model.
      if (r[y][x] == r[y + 1][x + 1] && r[y][x + 1] == r[y + 1][x] && r[y][x] != r[y][x + 1]) return true;
    }
  return false;
}

// 4-connected components of equal value, labelled by flood fill.
struct Components {
  // Component id per pixel, row-major, -1 until labelled.
  std::vector<int32_t> label;  // per pixel
  std::vector<uint8_t> value;
  // touchesBorder means some pixel lies on the outer edge; inScan means some pixel lies in columns
  // 0 to w − 2 and rows 0 to h − 2.
  std::vector<bool> touchesBorder, inScan;
  std::vector<int32_t> firstX, firstY, left, top, right, bottom;  // right and bottom are exclusive
  std::vector<std::vector<int32_t>> pixels;
};

// Components are started in raster order, so firstX, firstY is each component's leftmost pixel in
// its top row; pixel values are read as digits, as maskText prints them.
Components label(const std::vector<std::string>& mask) {
  Components c;
  const auto h = static_cast<int32_t>(mask.size()), w = h ? static_cast<int32_t>(mask[0].size()) : 0;
  c.label.assign(static_cast<size_t>(w) * h, -1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (c.label[y * w + x] >= 0) continue;
      const auto id = static_cast<int32_t>(c.value.size());
      const char v = mask[y][x];
      c.value.push_back(static_cast<uint8_t>(v - '0'));
      c.touchesBorder.push_back(false);
      c.inScan.push_back(false);
      c.firstX.push_back(x);
      c.firstY.push_back(y);
      c.left.push_back(x);
      c.top.push_back(y);
      c.right.push_back(x + 1);
      c.bottom.push_back(y + 1);
      c.pixels.emplace_back();
      // An explicit stack rather than recursion, so a large component cannot overflow the call
      // stack.
      std::vector<int32_t> stack{y * w + x};
      c.label[y * w + x] = id;
      while (!stack.empty()) {
        const int32_t p = stack.back();
        stack.pop_back();
        const int32_t px = p % w, py = p / w;
        c.pixels[id].push_back(p);
        if (px == 0 || py == 0 || px == w - 1 || py == h - 1) c.touchesBorder[id] = true;
        if (px <= w - 2 && py <= h - 2) c.inScan[id] = true;
        c.left[id] = std::min(c.left[id], px);
        c.top[id] = std::min(c.top[id], py);
        c.right[id] = std::max(c.right[id], px + 1);
        c.bottom[id] = std::max(c.bottom[id], py + 1);
        const int32_t nx[4] = {px - 1, px + 1, px, px}, ny[4] = {py, py, py - 1, py + 1};
        for (int k = 0; k < 4; ++k)
          if (nx[k] >= 0 && ny[k] >= 0 && nx[k] < w && ny[k] < h && c.label[ny[k] * w + nx[k]] < 0 &&
              mask[ny[k]][nx[k]] == v) {
            c.label[ny[k] * w + nx[k]] = id;
            stack.push_back(ny[k] * w + nx[k]);
          }
      }
    }
  return c;
}

struct Expectation {
  bool region = false;
  PixelRegion pixels;
  int32_t outlines = 0;
};

// The model: which outlines the scan finds, the thresholds on the top-level
// ones, and the pixels the region must hold.
Expectation expect(const std::vector<std::string>& mask) {
  Expectation e;
  const auto h = static_cast<int32_t>(mask.size()), w = h ? static_cast<int32_t>(mask[0].size()) : 0;
  // An empty mask expects no outlines and no region.
  if (w == 0 || h == 0) return e;
  const Components c = label(mask);
  int32_t left = w, top = h, right = 0, bottom = 0;
  int64_t areaSum = 0;
  for (size_t id = 0; id < c.value.size(); ++id) {
    // A foreground component is found if it reaches the scanned area, and a background component
    // only if it is enclosed, never touching the border. Every found component counts as one
    // outline, but only foreground ones add pixels.
    const bool found = c.value[id] == 1 ? c.inScan[id] : !c.touchesBorder[id];
    if (!found) continue;
    ++e.outlines;
    if (c.value[id] != 1) continue;
    for (int32_t p : c.pixels[id]) e.pixels.combine(PixelRegion::rectangle(p % w, p / w, p % w + 1, p / w + 1), RegionCombine::Or);
    // Top level: nothing encloses it, so the background just above its first
    // pixel (if any) reaches the border.
    const int32_t above = c.firstY[id] > 0 ? c.label[(c.firstY[id] - 1) * w + c.firstX[id]] : -1;
    // The pixel above the first pixel belongs to another component of the other value; if that one
    // is enclosed, this component sits inside a hole and is kept out of the thresholds.
    if (above >= 0 && !c.touchesBorder[above]) continue;
    left = std::min(left, c.left[id]);
    top = std::min(top, c.top[id]);
    right = std::max(right, c.right[id]);
    bottom = std::max(bottom, c.bottom[id]);
    // Areas are summed box by box, not taken from their union box.
    areaSum += int64_t{c.right[id] - c.left[id]} * (c.bottom[id] - c.top[id]);
  }
  // The same limits as the tree build: fewer outlines than kScanCallLimit, a union box at least 16
  // wide or high, and summed areas of at least 10 % of w × h after truncation.
  e.region = e.outlines > 0 && e.outlines < kScanCallLimit && (right - left >= 16 || bottom - top >= 16) &&
             areaSum * 100 / (int64_t{w} * h) >= 10;
  return e;
}

// Every span must lie within the mask.
bool insideMask(const PixelRegion& region, int32_t width, int32_t height) {
  for (int32_t y = region.top(); y < region.bottom(); ++y)
    for (const PixelSpan& span : region.row(y))
      if (y < 0 || y >= height || span.left < 0 || span.right > width) return false;
  return true;
}

// Builds one seed's picture and checks it; returns whether the model applied.
bool checkSeed(uint32_t seed) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  MaskGenerator generator(seed);
  ImagePtr picture = generator.picture();
  WRegion work;
  work.makeMask(picture.get());
  if (!work.mask) {
    ADD_FAILURE() << "no mask";
    return false;
  }
  const std::vector<std::string> cleaned = maskText(work.mask);
  const int32_t w = work.mask->header.biWidth, h = work.mask->height;
  const bool clean = !hasDiagonalContact(*work.mask);
  work.buildTreeRegion();
  if (work.region) {
    EXPECT_TRUE(insideMask(*work.region, w, h)) << describe(*work.region);
  }
  if (!clean) return false;

  const Expectation e = expect(cleaned);
  EXPECT_EQ(work.region != nullptr, e.region);
  // Below the call limit the scan must have counted exactly the model's outlines and set bit 2 on
  // every scanned pixel; the first unvisited pixel ends the check, so each seed reports it once.
  if (e.outlines < kScanCallLimit) {
    EXPECT_EQ(work.nodeCount, e.outlines);
    for (int32_t y = 0; y + 1 < h; ++y)
      for (int32_t x = 0; x + 1 < w; ++x)
        if (!(work.mask->rows[y][x] & 2)) {
          ADD_FAILURE() << "pixel " << x << "," << y << " not visited";
          return true;
        }
  }
  // Pixel sets are compared only when both sides have a region; a mismatch in presence was already
  // reported above.
  if (work.region && e.region) {
    EXPECT_TRUE(*work.region == e.pixels) << "got\n" << describe(*work.region) << "expected\n" << describe(e.pixels);
  }
  return true;
}

TEST(RegionProperty, RandomMasksMatchTheModel) {
  int modelled = 0;
  const uint32_t count = 4000;
  // Stops at the first failing seed to keep the output short.
  for (uint32_t seed = 1; seed <= count && !HasFailure(); ++seed) modelled += checkSeed(seed) ? 1 : 0;
  // The generator aims at masks the model covers; most of them must be.
  EXPECT_GT(modelled, static_cast<int>(count / 2));
}

TEST(RegionProperty, SeedsThatOnceFailed) {
  // VEMLO_SOURCE_DIR comes from the build; the file holds one decimal seed per line, and blank
  // lines and lines starting with # are skipped.
  std::ifstream list(std::string(VEMLO_SOURCE_DIR) + "/tests/fixtures/shape/region_property_seeds.txt");
  ASSERT_TRUE(list) << "seed list missing";
  std::string line;
  int seeds = 0;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    checkSeed(static_cast<uint32_t>(std::stoul(line)));
    ++seeds;
  }
  EXPECT_GT(seeds, 0);
}

}  // namespace
