/*
 * Tests ViewerApp's window list against a fake window system. A window joins the list only when
 * its creation succeeds. Closing a window foregrounds the next one, or the first, and a quit is
 * posted once the list empties. Focus cycling wraps forward, or backward while shift is held. Each
 * check reads the foreground from the screen's history of foreground calls.
 */
#include "app/viewer_app.h"

#include <gtest/gtest.h>

#include "support/fake_window_system.h"

namespace {

class ViewerAppTest : public testing::Test {
 protected:
  FakeScreen screen;
  FakeAppPort windowSystem{screen};
  // Members initialize in declaration order, so screen and windowSystem exist before app uses
  // them.
  ViewerApp app{windowSystem, builtInImagesFromResources(), 1234};

  // Assumes at least one window has been foregrounded, since back() on an empty history is
  // undefined.
  const WindowPort* foreground() const { return screen.foregroundHistory.back(); }
};

}  // namespace

TEST_F(ViewerAppTest, StartsEmptyAtFactor8) {
  EXPECT_TRUE(app.windows.empty());
  EXPECT_EQ(app.reductionFactor, 8);
  EXPECT_EQ(app.processId, 1234u);
}

TEST_F(ViewerAppTest, AWindowThatCouldNotBeCreatedDoesNotJoinTheList) {
  screen.failCreation = true;
  EXPECT_EQ(app.openWindow("", 1), nullptr);
  EXPECT_TRUE(app.windows.empty());
  screen.failCreation = false;
  ImageWindow* window = app.openWindow("", 1);
  ASSERT_EQ(app.windows.size(), 1u);
  EXPECT_EQ(window->app, &app);
  app.closeWindow(window);
  EXPECT_EQ(screen.quitPosted, 1);
}

TEST_F(ViewerAppTest, ClosingMovesTheForegroundToTheNextOrTheFirst) {
  ImageWindow* a = app.openWindow("", 1);
  ImageWindow* b = app.openWindow("", 1);
  ImageWindow* c = app.openWindow("", 1);
  // b sat between a and c, so c now holds its index; closing c, the last, wraps to a.
  app.closeWindow(b);
  EXPECT_EQ(foreground(), &c->port());
  ASSERT_EQ(app.windows, (std::vector<ImageWindow*>{a, c}));
  app.closeWindow(c);
  EXPECT_EQ(foreground(), &a->port());
  EXPECT_EQ(screen.quitPosted, 0);
  app.closeWindow(a);
  EXPECT_EQ(screen.quitPosted, 1);
  EXPECT_TRUE(app.windows.empty());
}

TEST_F(ViewerAppTest, CycleFocusWrapsBothWays) {
  ImageWindow* a = app.openWindow("", 1);
  ImageWindow* b = app.openWindow("", 1);
  ImageWindow* c = app.openWindow("", 1);
  // Forward from c, the last, wraps to a; with shift held, backward from a wraps to c.
  app.cycleFocus(c);
  EXPECT_EQ(foreground(), &a->port());
  app.cycleFocus(a);
  EXPECT_EQ(foreground(), &b->port());
  screen.shiftHeld = true;
  app.cycleFocus(a);
  EXPECT_EQ(foreground(), &c->port());
  const size_t calls = screen.foregroundHistory.size();
  app.cycleFocus(nullptr);  // not in the list: ignored
  EXPECT_EQ(screen.foregroundHistory.size(), calls);
}

TEST_F(ViewerAppTest, WithOneWindowTabStaysPut) {
  ImageWindow* only = app.openWindow("", 1);
  app.cycleFocus(only);
  EXPECT_EQ(foreground(), &only->port());
}
