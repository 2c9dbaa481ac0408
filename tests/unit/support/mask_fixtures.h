// Small builders for the shaping tests: masks and pictures drawn as text,
// outlines as coordinate lists, and a scratch working directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/raster_image.h"
#include "shape/lineutil.h"
#include "shape/pixel_region.h"
#include "support/raster_image_ptr.h"

struct ListDeleter {
  void operator()(ContourPoint* list) const { pn_freeList(list); }
};
using ListPtr = std::unique_ptr<ContourPoint, ListDeleter>;

using Points = std::vector<std::pair<int, int>>;

// An 8-bit image of the given size, every byte value (palette index or mask state).
ImagePtr blankImage8(int32_t width, int32_t height, uint8_t value);

// An 8-bit image from rows of text: '.' is 0, '#' is 1, digits are their value.
// Serves both as a mask and as a palette image for makeMask.
ImagePtr imageFromText(const std::vector<std::string>& rows);

// A 24-bit image of the given size, every pixel (blue, green, red).
ImagePtr blankImage24(int32_t width, int32_t height, uint8_t blue, uint8_t green, uint8_t red);

// The mask bytes as rows of digits, for readable comparisons.
std::vector<std::string> maskText(const RasterImage* mask);

// The coordinates of a list, in order.
Points pointsOf(const ContourPoint* list);
// The types of a list, in order.
std::vector<int> typesOf(const ContourPoint* list);
// A list made from coordinates (type 0); the caller owns it.
ContourPoint* listOf(const Points& points);

// The pixel set as "x,y" pairs row by row, for failure messages.
std::string describe(const PixelRegion& region);

// Runs the test body in a fresh empty directory, so that the scan's
// diagnostics file lands there; the old working directory comes back after.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  const std::string& path() const { return path_; }
  // The contents of a file in the directory ("" when it does not exist).
  std::string read(const char* name) const;

 private:
  std::string path_;
  std::string previous_;
};

// The pixels marked '#' in rows of text, as a region.
PixelRegion regionFromText(const std::vector<std::string>& rows);
