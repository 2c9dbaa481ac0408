// The region type of the shaping code: on Windows a GDI region handle, natively
// an exact pixel set (PixelRegion).  The core calls only these operations.
#pragma once

#include <cstdint>

// Layout of the Win32 POINT: what a polygon region is made from.
struct RegionPoint {
  int32_t x;
  int32_t y;
};

#ifdef _WIN32
struct HRGN__;
struct HWND__;
using RegionHandle = HRGN__*;  // HRGN
using ShapeWindow = HWND__*;   // HWND
#else
class PixelRegion;
struct ShapedSurface;
using RegionHandle = PixelRegion*;
using ShapeWindow = ShapedSurface*;
#endif

enum class RegionCombine { And, Or, Xor };

// Results of combineRegion, as CombineRgn gives them.
constexpr int kRegionError = 0;
constexpr int kNullRegion = 1;
constexpr int kSimpleRegion = 2;
constexpr int kComplexRegion = 3;

// A new region covering the inside of the closed polygon by the even-odd rule
// (ALTERNATE), or nothing for an absent array or a failure.  Caller owns it.
RegionHandle createPolygonRegion(const RegionPoint* points, int32_t count);

// A new rectangular region of the pixels left ≤ x < right, top ≤ y < bottom,
// or nothing on failure.  Caller owns it.
RegionHandle createRectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom);

// destination = destination op source.  Returns kNullRegion when the result is
// empty, kSimpleRegion or kComplexRegion otherwise, kRegionError when either is absent.
int combineRegion(RegionHandle destination, RegionHandle source, RegionCombine op);

// A new region of the same pixels, or nothing for nothing or a failure.
// Caller owns it.
RegionHandle copyRegion(RegionHandle region);

// The bytes the region holds, about: what a cache of regions counts.
uint64_t regionBytes(RegionHandle region);

// Frees a region; accepts nothing.
void deleteRegion(RegionHandle region);

// Gives the window its shape (nothing restores the full rectangle); the window
// owns the region from then on.
void setWindowRegion(ShapeWindow window, RegionHandle region);
