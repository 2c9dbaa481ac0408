// Where an image window goes when it shows a picture of a given size: the
// arithmetic of the full-size, reduced and replaced placements and of the click
// point, over the window's current rectangle and the work area.  Divisions
// truncate toward zero with the product formed first; a negative coordinate
// asks for centring.
#pragma once

#include "window/geometry.h"

// Windows never get smaller than this in either direction.
constexpr int32_t kMinimumWindowSide = 16;

// The window size for a picture: each side at least kMinimumWindowSide.
Size windowSizeFor(int32_t imageWidth, int32_t imageHeight);

// Top-left corner for the full-size view keeping `point` over the same place of
// the picture; a negative x or y centres that coordinate in the work area
// (measured from 0).
Point fullSizeOrigin(Point point, Rect window, Rect workArea, Size size);

// The logo's full-size origin: its right edge 32 pixels right of the help
// dialog's right edge, at the height fullSizeOrigin gave.
Point logoOrigin(Point fullSizeOrigin, int32_t helpDialogRight, Size size);

// Top-left corner for the reduced view keeping `point` in place (x < 0 keeps
// the window's centre), then kept on the work area: at least 16 pixels inside
// its right and bottom edges, snapped to 0 when almost off its left or top.
Point reducedOrigin(Point point, Rect window, Rect workArea, Size size);

// Top-left corner for a replaced picture: the corner of the old window in the
// quadrant of the drop point stays put, then snapped to the work area's edges.
Point replacedOrigin(Point drop, Rect window, Rect workArea, Size size);

// A click point moved at least 16 pixels inside the work area's edges from 0
// (the right and bottom bounds win where they conflict with the left and top).
Point clampClick(Point click, Rect workArea);
