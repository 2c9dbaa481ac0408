/*
 * Builds 8-bit and 24-bit raster images from fill values or text, reads masks back as digit rows,
 * converts contour point lists to and from coordinate vectors, turns '#' text into a pixel region,
 * and moves the process into a fresh temporary directory for a ScratchDirectory's lifetime. Every
 * image is top-down with rows from allocatePixels.
 */
#include "support/mask_fixtures.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

ImagePtr makeImage(int32_t width, int32_t height, uint16_t bitCount) {
  ImagePtr image(newRasterImage());
  image->header.biWidth = width;
  // A negative biHeight marks the rows top-down, while height holds the positive count.
  image->header.biHeight = -height;
  image->header.biBitCount = bitCount;
  image->height = height;
  if (!allocatePixels(image.get(), rowStride(width, bitCount))) throw std::runtime_error("no memory");
  return image;
}

}  // namespace

ImagePtr blankImage8(int32_t width, int32_t height, uint8_t value) {
  ImagePtr image = makeImage(width, height, 8);
  // Only the first width bytes of each row are set; any padding up to the stride is left as
  // allocated.
  for (int32_t y = 0; y < height; ++y) std::memset(image->rows[y], value, static_cast<size_t>(width));
  return image;
}

ImagePtr imageFromText(const std::vector<std::string>& rows) {
  const auto height = static_cast<int32_t>(rows.size());
  // The first row fixes the width; no rows give a 0 x 0 image, and a later row of another length
  // throws.
  const auto width = height ? static_cast<int32_t>(rows[0].size()) : 0;
  ImagePtr image = blankImage8(width, height, 0);
  for (int32_t y = 0; y < height; ++y) {
    if (static_cast<int32_t>(rows[y].size()) != width) throw std::invalid_argument("ragged rows");
    for (int32_t x = 0; x < width; ++x) {
      const char c = rows[y][x];
      // Any other character maps to its distance from '0' cut to a byte, e.g. '5' gives 5.
      image->rows[y][x] = static_cast<uint8_t>(c == '.' ? 0 : c == '#' ? 1 : c - '0');
    }
  }
  return image;
}

ImagePtr blankImage24(int32_t width, int32_t height, uint8_t blue, uint8_t green, uint8_t red) {
  ImagePtr image = makeImage(width, height, 24);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      image->rows[y][3 * x] = blue;
      image->rows[y][3 * x + 1] = green;
      image->rows[y][3 * x + 2] = red;
    }
  return image;
}

std::vector<std::string> maskText(const RasterImage* mask) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < mask->height; ++y) {
    std::string row;
    // Values past 9 show as characters after '9'.
    for (int32_t x = 0; x < mask->header.biWidth; ++x) row += static_cast<char>('0' + mask->rows[y][x]);
    rows.push_back(row);
  }
  return rows;
}

Points pointsOf(const ContourPoint* list) {
  Points points;
  for (; list; list = list->next) points.emplace_back(list->x, list->y);
  return points;
}

std::vector<int> typesOf(const ContourPoint* list) {
  std::vector<int> types;
  for (; list; list = list->next) types.push_back(list->type);
  return types;
}

ContourPoint* listOf(const Points& points) {
  ContourPoint* head = nullptr;
  // Built from the back so that prepending keeps the given order; calloc leaves type and every
  // other field zero, and negative coordinates wrap in uint16_t.
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    auto* point = static_cast<ContourPoint*>(std::calloc(1, sizeof(ContourPoint)));
    point->x = static_cast<uint16_t>(it->first);
    point->y = static_cast<uint16_t>(it->second);
    point->next = head;
    head = point;
  }
  return head;
}

std::string describe(const PixelRegion& region) {
  std::ostringstream out;
  // Rows from top up to bottom, spans printed half-open.
  for (int32_t y = region.top(); y < region.bottom(); ++y) {
    out << "row " << y << ":";
    for (const PixelSpan& span : region.row(y)) out << " [" << span.left << "," << span.right << ")";
    out << "\n";
  }
  return out.str();
}

ScratchDirectory::ScratchDirectory() {
  char here[4096];
  // The old directory is kept for the destructor; a path longer than the buffer throws.
  if (!getcwd(here, sizeof here)) throw std::runtime_error("getcwd");
  previous_ = here;
  const char* base = std::getenv("TMPDIR");
  // TMPDIR when set and not empty; mkdtemp fills in the X's in the string's own buffer.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vemlo-shape-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  path_ = pattern;
  if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir");
}

ScratchDirectory::~ScratchDirectory() {
  // A destructor cannot throw, so failing to return aborts; failure to remove is ignored.
  if (chdir(previous_.c_str()) != 0) std::abort();
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::read(const char* name) const {
  // A file that cannot be opened leaves content empty.
  std::ifstream file(path_ + "/" + name, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

PixelRegion regionFromText(const std::vector<std::string>& rows) {
  PixelRegion region;
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] == '#') {
        const auto left = static_cast<int32_t>(x), top = static_cast<int32_t>(y);
        // Each '#' is ORed in as a 1 x 1 rectangle; rows may differ in length.
        region.combine(PixelRegion::rectangle(left, top, left + 1, top + 1), RegionCombine::Or);
      }
  return region;
}
