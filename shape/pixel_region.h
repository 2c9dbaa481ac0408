// PixelRegion: an exact set of pixels, per row a sorted list of disjoint
// half-open spans.  The native region behind region.h; portable, so the Win32
// tests can compare GDI regions with it.
#pragma once

#include <cstdint>
#include <vector>

#include "shape/region.h"

struct PixelSpan {
  int32_t left;   // first pixel
  int32_t right;  // one past the last pixel
};

class PixelRegion {
 public:
  // Pixels left ≤ x < right, top ≤ y < bottom (the corners may come in any order).
  static PixelRegion rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);

  // Pixels whose centres lie inside the closed polygon by the even-odd rule;
  // exact for the rectilinear outlines of the shaping code.
  static PixelRegion polygon(const RegionPoint* points, int32_t count);

  // this = this op other.
  void combine(const PixelRegion& other, RegionCombine op);

  bool empty() const { return rows_.empty(); }
  // True when the set is one non-empty rectangle.
  bool isRectangle() const;
  bool contains(int32_t x, int32_t y) const;
  int64_t pixelCount() const;
  // The first row that holds pixels and one past the last (both top() when empty).
  int32_t top() const { return top_; }
  int32_t bottom() const { return top_ + static_cast<int32_t>(rows_.size()); }
  // The spans of pixel row y, left to right; empty outside the region's rows.
  const std::vector<PixelSpan>& row(int32_t y) const;

  bool operator==(const PixelRegion& other) const;

 private:
  void trim();

  int32_t top_ = 0;
  std::vector<std::vector<PixelSpan>> rows_;
};

#ifndef _WIN32
// What a window system without GDI regions would shape: it owns the region
// given to it by setWindowRegion.
struct ShapedSurface {
  PixelRegion* shape = nullptr;
};
#endif
