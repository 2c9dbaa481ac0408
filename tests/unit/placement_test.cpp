/*
 * Checks the window placement helpers against a 1280 × 1024 work area given as left, top, right,
 * bottom. The helpers cover the smallest window size, where a view goes when it grows to full
 * size, where a reduced view or replaced picture lands and how it is kept on the work area, the
 * logo beside the help dialog, and where clicks near the edges act. Each test runs a table of
 * cases through one helper and compares the point or size it returns.
 */
#include "window/placement.h"

#include <gtest/gtest.h>

// Lets gtest print a Point after `<<` and when an EXPECT_EQ on points fails.
static std::ostream& operator<<(std::ostream& out, Point p) {
  return out << "(" << p.x << ", " << p.y << ")";
}

namespace {

const Rect kWorkArea = {0, 0, 1280, 1024};

}  // namespace

TEST(Placement, WindowsAreAtLeast16Square) {
  struct Case {
    int32_t width, height, windowWidth, windowHeight;
  } cases[] = {{1, 1, 16, 16}, {15, 300, 16, 300}, {16, 16, 16, 16}, {173, 9, 173, 16}};
  for (const Case& c : cases) {
    const Size size = windowSizeFor(c.width, c.height);
    EXPECT_EQ(size.width, c.windowWidth);
    EXPECT_EQ(size.height, c.windowHeight);
  }
}

TEST(Placement, FullSizeKeepsThePointOverTheSamePlace) {
  struct Case {
    Point point;
    Rect window;
    Size size;
    Point origin;
  } cases[] = {
      // A 100 × 50 reduced view at (200, 100) clicked at its centre grows to 800 × 400.
      {{250, 125}, {200, 100, 300, 150}, {800, 400}, {250 - 400, 125 - 200}},
      // Clicked at its top-left corner the corner stays.
      {{200, 100}, {200, 100, 300, 150}, {800, 400}, {200, 100}},
      // Truncation toward zero: (x − l)·w / (r − l) = 7 · 10 / 3 = 23.
      {{107, 107}, {100, 100, 103, 103}, {10, 10}, {84, 84}},
      // Centring each coordinate on its own, from 0.
      {{-1, 500}, {0, 0, 100, 100}, {200, 100}, {540, 500 - 500 * 100 / 100}},
      {{-1, -1}, {0, 0, 100, 100}, {200, 100}, {540, 462}},
  };
  // A coordinate of −1 centres the window on the work area, for example (1280 − 200) / 2 = 540.
  // Any other coordinate keeps its fraction of the window: 250 − (250 − 200)·800 / 100 = −150.
  for (const Case& c : cases) {
    EXPECT_EQ(fullSizeOrigin(c.point, c.window, kWorkArea, c.size), c.origin) << c.point;
  }
}

TEST(Placement, FullSizeCentresFromZeroNotFromTheWorkAreaEdge) {
  const Rect shiftedWorkArea = {100, 50, 1280, 1024};
  // Only the right and bottom edges count here: (1280 − 80) / 2 = 600 and (1024 − 24) / 2 = 500.
  EXPECT_EQ(fullSizeOrigin({-1, -1}, {0, 0, 16, 16}, shiftedWorkArea, {80, 24}),
            (Point{600, 500}));
}

TEST(Placement, LogoSitsBesideTheHelpDialog) {
  // The logo's right edge is 32 pixels right of the dialog's right edge.
  const Point origin = logoOrigin({561, 434}, 900, {156, 156});
  // The dialog's y, 434, is kept. The x of 561 is not used: 900 − 156 + 32 = 776.
  EXPECT_EQ(origin, (Point{900 - 156 + 32, 434}));
}

TEST(Placement, ReducedKeepsThePointThenStaysOnTheWorkArea) {
  struct Case {
    const char* what;
    Point point;
    Rect window;
    Size size;
    Point origin;
  } cases[] = {
      {"point kept", {500, 400}, {400, 300, 800, 700}, {50, 50}, {500 - 100 * 50 / 400, 400 - 100 * 50 / 400}},
      {"centre kept", {-1, 999}, {400, 300, 800, 700}, {50, 40}, {575, 480}},
      {"almost off the left snaps to 0", {-1, -1}, {-60, 300, 0, 360}, {20, 20}, {0, 320}},
      {"16 pixels remain on the left", {-1, -1}, {-8, 300, 20, 328}, {20, 20}, {-4, 304}},
      {"drawn back from the right", {-1, -1}, {1270, 300, 1330, 360}, {20, 20}, {1264, 320}},
      {"drawn back from the bottom", {-1, -1}, {300, 1100, 340, 1140}, {20, 20}, {310, 1008}},
      {"almost off the top snaps to 0", {-1, -1}, {300, -40, 340, -10}, {20, 20}, {310, 0}},
  };
  // The window's centre (600, 500) minus half of 50 × 40 gives (575, 480). At the left and top
  // edges, an origin showing fewer than 16 pixels snaps to 0, so −40 becomes 0 while −4 stays. At
  // the right and bottom edges the origin is drawn back to 16 pixels in, so 1290 becomes 1264.
  for (const Case& c : cases) {
    EXPECT_EQ(reducedOrigin(c.point, c.window, kWorkArea, c.size), c.origin) << c.what;
  }
}

TEST(Placement, ReplacedPictureKeepsTheCornerOfTheDropQuadrant) {
  const Rect old = {200, 100, 600, 400};  // 400 × 300
  const Size size = {100, 50};
  struct Case {
    Point drop, origin;
  } cases[] = {
      {{210, 110}, {200, 100}},              // upper left
      {{590, 110}, {600 - 100, 100}},        // upper right
      {{210, 390}, {200, 400 - 50}},         // lower left
      {{590, 390}, {600 - 100, 400 - 50}},   // lower right
      {{400, 250}, {200, 100}},              // exactly half-way counts as left and upper
      {{401, 251}, {500, 350}},
  };
  // The midpoint of the old window is (400, 250). A drop there keeps the upper-left corner, but a
  // drop at (401, 251) gives (600 − 100, 400 − 50).
  for (const Case& c : cases) EXPECT_EQ(replacedOrigin(c.drop, old, kWorkArea, size), c.origin) << c.drop;
}

TEST(Placement, ReplacedPictureSnapsToTheWorkAreaEdges) {
  struct Case {
    const char* what;
    Rect old;
    Point drop;
    Size size;
    Point origin;
  } cases[] = {
      {"almost off the left", {-95, 100, 5, 200}, {-90, 110}, {50, 50}, {0, 100}},
      {"partly off the left stays", {-200, 100, 100, 200}, {90, 110}, {308, 50}, {-208, 100}},
      {"the old window past the right", {1275, 100, 1375, 200}, {1280, 110}, {50, 50}, {1230, 100}},
      {"almost off the top", {100, -95, 200, 5}, {110, -90}, {50, 50}, {100, 0}},
      {"the old window past the bottom", {100, 1020, 200, 1100}, {110, 1021}, {50, 50}, {100, 974}},
      {"inside stays", {100, 100, 200, 200}, {110, 110}, {50, 50}, {100, 100}},
  };
  // At the right and bottom edges the whole window is drawn back inside: 1280 − 50 = 1230. At the
  // left edge only an almost hidden window snaps to 0, so −208 stays.
  for (const Case& c : cases) EXPECT_EQ(replacedOrigin(c.drop, c.old, kWorkArea, c.size), c.origin) << c.what;
}

TEST(Placement, ClicksNearTheEdgesActFrom16PixelsIn) {
  struct Case {
    Point click, clamped;
  } cases[] = {{{0, 0}, {16, 16}}, {{1279, 1023}, {1264, 1008}}, {{500, 3}, {500, 16}},
               {{700, 700}, {700, 700}}};
  // Clicks are held 16 pixels inside each edge: (1279, 1023) becomes (1264, 1008).
  for (const Case& c : cases) EXPECT_EQ(clampClick(c.click, kWorkArea), c.clamped) << c.click;
  // On a work area narrower than 32 pixels the right bound wins.
  EXPECT_EQ(clampClick({5, 5}, Rect{0, 0, 20, 20}), (Point{4, 4}));
}
