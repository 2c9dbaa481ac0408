// The potential of the force layout: inverse-square terms between window
// centres and, when pushing apart, from the screen's edges.  Unsigned 32-bit
// arithmetic throughout, so the sums wrap as the layout expects, defined.
#pragma once

#include <cstddef>
#include <cstdint>

#include "window/geometry.h"

enum class LayoutMode { Repel = 0, Attract = 1 };

constexpr uint32_t kForceConstant = 60000000;

// The one-pixel steps a window tries, stay first; on a tie the lower index wins.
constexpr size_t kStepCount = 5;
constexpr Point kLayoutSteps[kStepCount] = {{0, 0}, {0, 1}, {0, -1}, {-1, 0}, {1, 0}};

// K / D for the squared distance D of two centres (32-bit, wrapping); K + 1 when D is 0.
uint32_t pairTerm(Point a, Point b);

// K / a² + K / b² + K / r² + K / u² for the distances a, b to the lines x = 0 and
// y = 0 and r, u to x = W and y = H; a distance of 0 counts as 1.
uint32_t wallTerms(Point p, int32_t W, int32_t H);

// The centre of a window rectangle, truncating.
Point centreOf(Rect rect);
