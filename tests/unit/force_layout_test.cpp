#include "layout/force_layout.h"

#include <gtest/gtest.h>

#include "app/viewer_app.h"
#include "support/fake_window_system.h"

TEST(ForceTerms, PairTermIsKOverTheSquaredDistance) {
  EXPECT_EQ(pairTerm({0, 0}, {0, 0}), 60000001u);
  EXPECT_EQ(pairTerm({0, 0}, {3, 4}), 60000000u / 25);
  EXPECT_EQ(pairTerm({10, 10}, {-10, 10}), 60000000u / 400);
  // 46341² wraps past 2^32 as the 32-bit product does.
  EXPECT_EQ(pairTerm({0, 0}, {46341, 0}), 60000000u / (46341u * 46341u));
  // A square that wraps to exactly 0 counts as a zero distance.
  EXPECT_EQ(pairTerm({0, 0}, {65536, 0}), 60000001u);
}

TEST(ForceTerms, WallTermsCountAZeroDistanceAsOne) {
  EXPECT_EQ(wallTerms({100, 200}, 1000, 800),
            60000000u / 10000 + 60000000u / 40000 + 60000000u / 810000 + 60000000u / 360000);
  EXPECT_EQ(wallTerms({0, 0}, 1000, 800), 60000000u + 60000000u + 60u + 93u);
  // A distance whose square wraps to 0 adds nothing instead of dividing by zero.
  EXPECT_EQ(wallTerms({65536, 1}, 1000, 800),
            0u + 60000000u + 60000000u / uint32_t(64536u * 64536u) + 60000000u / (799u * 799u));
}

namespace {

class ForceLayoutTest : public testing::Test {
 protected:
  FakeScreen screen;
  FakeAppPort windowSystem{screen};
  ViewerApp app{windowSystem, builtInImagesFromResources(), 1};

  FakeWindowPort& add(Rect rect) {
    auto& port = static_cast<FakeWindowPort&>(app.openWindow("", 1)->port());
    port.rect = rect;
    return port;
  }
};

}  // namespace

TEST_F(ForceLayoutTest, OneWindowAttractingNeverMoves) {
  FakeWindowPort& only = add({100, 100, 200, 200});
  app.forceLayout(0, LayoutMode::Attract);
  EXPECT_EQ(only.rect, (Rect{100, 100, 200, 200}));
}

TEST_F(ForceLayoutTest, OneWindowRepelledByTheWallsMovesOnePixelPerPass) {
  // Centre (20, 512) in 1280 × 1024: the left wall pushes it right, 5 passes.
  FakeWindowPort& only = add({0, 462, 40, 562});
  app.forceLayout(0, LayoutMode::Repel);
  EXPECT_EQ(only.rect, (Rect{5, 462, 45, 562}));
}

TEST_F(ForceLayoutTest, ACallEndsEarlyWhenAPassMovesNothing) {
  // At the work area's centre the walls balance: staying wins every tie.
  FakeWindowPort& only = add({540, 412, 740, 612});
  screen.keyStates = {true, true, true, true, true};
  app.forceLayout(0x20, LayoutMode::Repel);
  EXPECT_EQ(only.rect, (Rect{540, 412, 740, 612}));
  EXPECT_EQ(screen.keyStates.size(), 4u);  // one pass ran
}

TEST_F(ForceLayoutTest, TwoWindowsOnOneCentreStayTogetherWhenAttracting) {
  FakeWindowPort& a = add({100, 100, 200, 200});
  FakeWindowPort& b = add({100, 100, 200, 200});
  app.forceLayout(0, LayoutMode::Attract);
  EXPECT_EQ(a.rect, (Rect{100, 100, 200, 200}));
  EXPECT_EQ(b.rect, (Rect{100, 100, 200, 200}));
}

TEST_F(ForceLayoutTest, AttractionPullsAndAMovedWindowIsSeenAtItsNewPlace) {
  FakeWindowPort& a = add({0, 400, 100, 500});    // centre (50, 450)
  FakeWindowPort& b = add({300, 400, 400, 500});  // centre (350, 450)
  screen.keyStates = {true};  // one pass, then the key is up
  app.forceLayout(0x08, LayoutMode::Attract);
  // a steps right, then b weighs its steps against a's new centre and steps left.
  EXPECT_EQ(a.rect.left, 1);
  EXPECT_EQ(b.rect.left, 299);
}

TEST_F(ForceLayoutTest, RepulsionPushesApartWithinTheWalls) {
  FakeWindowPort& a = add({560, 462, 660, 562});  // centre (610, 512)
  FakeWindowPort& b = add({620, 462, 720, 562});  // centre (670, 512)
  app.forceLayout(0, LayoutMode::Repel);
  EXPECT_EQ(a.rect.left, 555);
  EXPECT_EQ(b.rect.left, 625);
  EXPECT_EQ(a.rect.top, 462);
}

TEST_F(ForceLayoutTest, NothingMovesWhileARepaintIsPendingOrTheKeyIsUp) {
  FakeWindowPort& a = add({0, 462, 40, 562});
  screen.paintPending = true;
  app.forceLayout(0, LayoutMode::Repel);
  EXPECT_EQ(a.rect.left, 0);
  screen.paintPending = false;
  screen.keyStates = {false};
  app.forceLayout(0x20, LayoutMode::Repel);
  EXPECT_EQ(a.rect.left, 0);
  screen.keyStates = {true, true, false};  // released after two passes
  app.forceLayout(0x20, LayoutMode::Repel);
  EXPECT_EQ(a.rect.left, 2);
}
