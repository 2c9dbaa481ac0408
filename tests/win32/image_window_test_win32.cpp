// Image windows as real Win32 windows under the window system: their
// rectangles, regions, pixels, the help dialog and the foreground.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/app_fixture.h"
#include "support/box_gif.h"
#include "support/png_writer.h"

namespace {

// Colours the box GIF fixtures are expected to show: kBox inside the box and kBackground around it
// once the window is repainted.
const COLORREF kBackground = RGB(30, 160, 40);
const COLORREF kBox = RGB(200, 50, 60);

RECT rectOf(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return rect;
}

bool regionContains(HWND window, int x, int y) {
  // The empty region only receives the copy. A window with no region makes GetWindowRgn return
  // ERROR, so the answer is then false. Points are relative to the window's top-left corner.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  const bool inside = GetWindowRgn(window, region) != ERROR && PtInRegion(region, x, y);
  DeleteObject(region);
  return inside;
}

// Whether each of red, green and blue is within tolerance of the expected.
bool closeTo(COLORREF seen, COLORREF expected, int tolerance) {
  // The channel bytes promote to int, so the differences may be negative before abs. Example:
  // RGB(201, 38, 30) against RGB(200, 40, 30) passes with tolerance 3 and fails with 0.
  return std::abs(GetRValue(seen) - GetRValue(expected)) <= tolerance &&
         std::abs(GetGValue(seen) - GetGValue(expected)) <= tolerance &&
         std::abs(GetBValue(seen) - GetBValue(expected)) <= tolerance;
}

bool hasWindowRegion(HWND window) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // Unlike regionContains, this tells a window with no region from one whose region merely
  // excludes a point.
  const bool has = GetWindowRgn(window, region) != ERROR;
  DeleteObject(region);
  return has;
}

class ImageWindowWin32 : public AppFixture<> {
 protected:
  ImageWindow* open(const std::string& path) {
    ImageWindow* window = app.openWindow(path.c_str(), SW_SHOW);
    // Pumping lets the new window handle its creation, sizing and paint messages before the test
    // reads its rectangle or pixels.
    pumpMessages();
    return window;
  }
};

}  // namespace

TEST_F(ImageWindowWin32, HelpDialogIsCentredAndHiddenUntilTheLogoIsClicked) {
  const RECT dialog = rectOf(helpDialog());
  const int width = dialog.right - dialog.left, height = dialog.bottom - dialog.top;
  // The help dialog is centred horizontally in the work area, and vertically unless it is taller,
  // when its top is clamped to 0.
  EXPECT_EQ(dialog.left, (workArea.right - width) / 2);
  EXPECT_EQ(dialog.top, std::max(0, (workArea.bottom - height) / 2));
  EXPECT_FALSE(IsWindowVisible(helpDialog()));

  // An empty path opens the logo window.
  ImageWindow* logo = open("");
  const RECT rect = rectOf(windowHandle(*logo));
  // The logo's 156-pixel window sits 32 pixels right of the dialog's right edge and is centred
  // vertically for a height of 156.
  EXPECT_EQ(rect.right, dialog.right + 32);
  EXPECT_EQ(rect.top, (workArea.bottom - 156) / 2);
  EXPECT_EQ(rect.right - rect.left, 156);
  EXPECT_FALSE(regionContains(windowHandle(*logo), 10, 10));  // the L's cut-away quarter
  EXPECT_TRUE(regionContains(windowHandle(*logo), 150, 150));

  // A Ctrl-click on the logo opens the help dialog; IDOK then hides it again without destroying
  // it.
  logo->clickAction({rect.left + 100, rect.top + 100}, MK_CONTROL);
  EXPECT_TRUE(IsWindowVisible(helpDialog()));
  SendMessageA(helpDialog(), WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(IsWindowVisible(helpDialog()));
}

TEST_F(ImageWindowWin32, HelpTextHasNoStrayEnd) {
  char text[16384];
  const int length = GetDlgItemTextA(helpDialog(), 1003, text, sizeof text);
  // Requiring over 100 characters makes sure there is text and keeps text + length - 2 inside what
  // was read.
  ASSERT_GT(length, 100);
  EXPECT_EQ(std::string(text + length - 2), "\r\n");
}

TEST_F(ImageWindowWin32, ErrorImageIsShapedByItsOutline) {
  ImageWindow* error = open("Z:\\no\\such\\picture.jpg");
  // A drive that doesn't exist can't load, so the window shows the error image instead.
  ASSERT_TRUE(error->loadFailed);
  HWND window = windowHandle(*error);
  const RECT rect = rectOf(window);
  // The error window is 173 pixels wide and centred horizontally; its region cuts away (0, 0) and
  // (172, 185) and keeps (86, 150).
  EXPECT_EQ(rect.right - rect.left, 173);
  EXPECT_EQ(rect.left, (workArea.right - 173) / 2);
  EXPECT_FALSE(regionContains(window, 0, 0));
  EXPECT_FALSE(regionContains(window, 172, 185));
  EXPECT_TRUE(regionContains(window, 86, 150));
}

TEST_F(ImageWindowWin32, TinyPictureShowsTheGreyBackgroundAround) {
  ImageWindow* tiny = open(writeBoxGif("vemlo-tiny.gif", 5, 3, Rect{0, 0, 5, 3}));
  HWND window = windowHandle(*tiny);
  const RECT rect = rectOf(window);
  // A 5 × 3 picture still gets a 16 × 16 window; (2, 1) lies in the box and (10, 10) lies outside
  // the picture, where grey shows.
  EXPECT_EQ(rect.right - rect.left, 16);
  EXPECT_EQ(rect.bottom - rect.top, 16);
  EXPECT_EQ(windowPixel(window, 2, 1), kBox);
  EXPECT_EQ(windowPixel(window, 10, 10), RGB(128, 128, 128));
}

TEST_F(ImageWindowWin32, ClickReducesAroundThePointAndBack) {
  ImageWindow* picture = open(writeBoxGif("vemlo-click.gif", 400, 240, Rect{100, 60, 300, 180}));
  HWND window = windowHandle(*picture);
  const RECT full = rectOf(window);
  const POINT click = {full.left + 100, full.top + 60};
  // Clicking at picture point (100, 60) reduces the 400 × 240 picture to 50 × 30, an eighth each
  // way. The window keeps the clicked point in place: left = click.x − 100·50/400 = click.x − 12
  // and top = click.y − 60·30/240 = click.y − 7, both truncated by integer division.
  picture->clickAction({click.x, click.y}, 0);
  RECT reduced = rectOf(window);
  EXPECT_EQ(reduced.left, click.x - 100 * 50 / 400);
  EXPECT_EQ(reduced.top, click.y - 60 * 30 / 240);
  EXPECT_EQ(reduced.right - reduced.left, 50);
  EXPECT_EQ(reduced.bottom - reduced.top, 30);
  // The click leaves the reduced window in the foreground.
  EXPECT_EQ(GetForegroundWindow(), window);
  pumpMessages();
  // Window (25, 15) shows picture (200, 120) scaled down by eight, inside the box from (100, 60)
  // to (300, 180).
  EXPECT_EQ(windowPixel(window, 25, 15), kBox);

  const RasterImage* copy = picture->reducedImage;
  // A second click restores the full size and a third reduces by the same factor again, so the
  // reduced image is kept rather than rebuilt.
  picture->clickAction({click.x, click.y}, 0);
  EXPECT_EQ(rectOf(window).right - rectOf(window).left, 400);
  picture->clickAction({click.x, click.y}, 0);
  EXPECT_EQ(picture->reducedImage, copy);  // reused while the factor stays
}

TEST_F(ImageWindowWin32, ReducedWindowStaysOnTheWorkArea) {
  ImageWindow* picture = open(writeBoxGif("vemlo-edge.gif", 400, 240, Rect{0, 0, 10, 10}));
  HWND window = windowHandle(*picture);
  // The window is moved so that only 20 of its columns stay on the work area.
  MoveWindow(window, workArea.right - 20, 300, 400, 240, TRUE);
  // {-1, -1} reduces without a click point. The reduced window is pulled back so its left edge
  // lies 16 pixels inside the work area's right edge.
  picture->showReduced({-1, -1});
  EXPECT_EQ(rectOf(window).left, workArea.right - 16);
  // A window hanging off the left edge is pulled back to x = 0.
  MoveWindow(window, -60, 300, 50, 30, TRUE);
  picture->showReduced({-1, -1});
  EXPECT_EQ(rectOf(window).left, 0);
}

TEST_F(ImageWindowWin32, ReplacedPictureKeepsTheCornerOfEachQuadrant) {
  ImageWindow* picture = open(writeBoxGif("vemlo-old.gif", 400, 300, Rect{0, 0, 10, 10}));
  HWND window = windowHandle(*picture);
  const std::string smaller = writeBoxGif("vemlo-new.gif", 100, 60, Rect{0, 0, 10, 10});
  const std::string larger = writeBoxGif("vemlo-old.gif", 400, 300, Rect{0, 0, 10, 10});
  struct Quadrant {
    int dx, dy;  // drop point inside the old window
    bool right, lower;
  } quadrants[] = {{10, 10, false, false}, {390, 10, true, false}, {10, 290, false, true},
                   {390, 290, true, true}};
  for (const Quadrant& q : quadrants) {
    // Reloading the larger picture first restores the 400 × 300 window, so every quadrant starts
    // from the same rectangle.
    picture->loadImage(larger.c_str(), {-1, -1});
    const RECT old = rectOf(window);
    // Dropped near a corner, the smaller picture's window keeps the old window's edges on that
    // side. At (390, 290) it keeps the right and bottom edges, and at (10, 10) the left and top.
    picture->loadImage(smaller.c_str(), {old.left + q.dx, old.top + q.dy});
    const RECT now = rectOf(window);
    EXPECT_EQ(q.right ? now.right : now.left, q.right ? old.right : old.left) << q.dx;
    EXPECT_EQ(q.lower ? now.bottom : now.top, q.lower ? old.bottom : old.top) << q.dy;
  }
}

TEST_F(ImageWindowWin32, ToggleAppliesARegionAndTheNextRemovesIt) {
  ImageWindow* picture = open(writeBoxGif("vemlo-toggle.gif", 200, 120, Rect{40, 30, 160, 90}));
  HWND window = windowHandle(*picture);
  // The first toggle shapes the window to the picture's foreground: the box centre (100, 60) stays
  // and the background at (10, 10) is cut away.
  picture->toggleTransparency();
  EXPECT_TRUE(picture->hasRegion);
  EXPECT_TRUE(regionContains(window, 100, 60));
  EXPECT_FALSE(regionContains(window, 10, 10));
  // The second toggle removes the window region altogether, not just the flag.
  picture->toggleTransparency();
  EXPECT_FALSE(picture->hasRegion);
  EXPECT_FALSE(hasWindowRegion(window));
}

TEST_F(ImageWindowWin32, APictureOfOneColourShowsThePinkDiagnosticUntilRepainted) {
  // An empty box leaves the whole picture one colour, so shaping finds no foreground and sets no
  // region.
  ImageWindow* plain = open(writeBoxGif("vemlo-plain.gif", 120, 80, Rect{0, 0, 0, 0}));
  HWND window = windowHandle(*plain);
  plain->toggleTransparency();
  EXPECT_FALSE(plain->hasRegion);
  EXPECT_EQ(windowPixel(window, 50, 40), RGB(255, 180, 180));  // visited background
  EXPECT_EQ(windowPixel(window, 119, 40), RGB(255, 255, 255)); // the last column is never visited
  // A full repaint replaces the pink marking with the picture's own background colour.
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  EXPECT_EQ(windowPixel(window, 50, 40), kBackground);
}

TEST_F(ImageWindowWin32, ClosingBringsTheNextWindowForwardAndTheLastQuits) {
  ImageWindow* a = open("");
  ImageWindow* b = open("");
  ImageWindow* c = open("");
  HWND aWindow = windowHandle(*a), cWindow = windowHandle(*c);
  // Closing b leaves c in front; closing c then brings a, the only window left, forward.
  app.closeWindow(b);
  EXPECT_EQ(GetForegroundWindow(), cWindow);
  app.closeWindow(c);
  EXPECT_EQ(GetForegroundWindow(), aWindow);
  MSG message;
  // PM_NOREMOVE only looks; no quit may be posted while a window remains.
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  app.closeWindow(a);
  EXPECT_FALSE(IsWindow(aWindow));
  // Closing the last window destroys it and posts WM_QUIT with exit code 0; PM_REMOVE takes the
  // message off the queue.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u);
}

TEST_F(ImageWindowWin32, TabCyclesForwardAndShiftTabBack) {
  ImageWindow* a = open("");
  ImageWindow* b = open("");
  ImageWindow* c = open("");
  // Tab from the last window c wraps forward to the first, a.
  app.cycleFocus(c);
  EXPECT_EQ(GetForegroundWindow(), windowHandle(*a));
  BYTE keys[256];
  GetKeyboardState(keys);
  // Setting the high bit of VK_SHIFT in this thread's keyboard state makes Shift read as held, so
  // cycleFocus goes backwards and wraps from a to c.
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  app.cycleFocus(a);
  EXPECT_EQ(GetForegroundWindow(), windowHandle(*c));
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  // With Shift cleared again, b moves forward to c.
  app.cycleFocus(b);
  EXPECT_EQ(GetForegroundWindow(), windowHandle(*c));
}

TEST_F(ImageWindowWin32, TransparentPngShowsOverACheckerboardAndIsShapedByItsAlpha) {
  ImageWindow* picture = open(writeRgbaPng("vemlo-sticker.png", 120, 80, stickerPixels()));
  HWND window = windowHandle(*picture);
  EXPECT_EQ(windowPixel(window, 0, 0), RGB(255, 255, 255));  // the checkerboard's squares
  EXPECT_EQ(windowPixel(window, 8, 0), RGB(204, 204, 204));
  EXPECT_EQ(windowPixel(window, 35, 25), RGB(200, 40, 30));
  // An alpha picture gets no window region until it is toggled; until then its clear pixels show
  // the checkerboard.
  EXPECT_FALSE(hasWindowRegion(window));
  picture->toggleTransparency();
  // After the toggle, opaque points such as (35, 25) and (88, 58) stay inside the region while
  // (10, 10) and (60, 40) are cut away.
  EXPECT_TRUE(regionContains(window, 35, 25));
  EXPECT_TRUE(regionContains(window, 88, 58));
  EXPECT_FALSE(regionContains(window, 10, 10));
  EXPECT_FALSE(regionContains(window, 60, 40));
}

// A HEIC (libheif over libde265) and a lossless JPEG XL with a clear corner
// (libjxl), as the Windows build links them: each opens at its size in its
// colours, the HEIC's within its lossy coding, and the JPEG XL's clear
// corner shows the checkerboard until a Ctrl-click cuts it away.
TEST_F(ImageWindowWin32, HeicAndJpegXlOpenAtTheirSizeInTheirColours) {
  // The fixtures are read from the source tree through drive Z:.
  const std::string fixtures = std::string("Z:") + VEMLO_SOURCE_DIR + "/tests/fixtures/";
  const COLORREF quadrants[] = {RGB(200, 40, 30), RGB(30, 160, 40), RGB(40, 60, 200), RGB(230, 200, 40)};
  const struct {
    const char* file;
    int tolerance;
  } pictures[] = {{"heif/quadrants.heic", 3}, {"jxl/quadrants-clear-corner.jxl", 0}};
  ImageWindow* opened = nullptr;  // the last, the JPEG XL, after the loop
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.file);
    opened = open(fixtures + picture.file);
    HWND window = windowHandle(*opened);
    const RECT rect = rectOf(window);
    EXPECT_EQ(rect.right - rect.left, 64);
    EXPECT_EQ(rect.bottom - rect.top, 48);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
      // Each quadrant of the 64 × 48 picture is 32 × 24, with column quadrant % 2 and row quadrant
      // / 2. Quadrant 0 is sampled at (16, 18), 1 at (48, 18), 2 at (16, 42) and 3 at (48, 42),
      // expected red, green, blue and yellow.
      const COLORREF seen = windowPixel(window, 16 + 32 * (quadrant % 2), 18 + 24 * (quadrant / 2));
      EXPECT_TRUE(closeTo(seen, quadrants[quadrant], picture.tolerance))
          << "quadrant " << quadrant << ": " << std::hex << seen;
    }
  }
  HWND clearCorner = windowHandle(*opened);
  // Both (1, 1) and (9, 1) lie in the clear corner, where the checkerboard shows through.
  EXPECT_EQ(windowPixel(clearCorner, 1, 1), RGB(255, 255, 255));  // the checkerboard's squares
  EXPECT_EQ(windowPixel(clearCorner, 9, 1), RGB(204, 204, 204));
  opened->toggleTransparency();
  // Once toggled, the clear point (5, 5) is cut away while (20, 5) and (5, 20), beyond the corner,
  // stay.
  EXPECT_FALSE(regionContains(clearCorner, 5, 5));
  EXPECT_TRUE(regionContains(clearCorner, 20, 5));
  EXPECT_TRUE(regionContains(clearCorner, 5, 20));
}

// A photo stored on its side (EXIF orientation 6) opens as a portrait, upright,
// and the C key turns its window a quarter clockwise about its centre.
TEST_F(ImageWindowWin32, ASidewaysPhotoOpensUprightAndCTurnsItsWindow) {
  ImageWindow* photo = open(std::string("Z:") + VEMLO_SOURCE_DIR + "/tests/fixtures/jpeg/sideways.jpg");
  // The orientation checks mean nothing unless the fixture decoded.
  ASSERT_FALSE(photo->loadFailed);
  HWND window = windowHandle(*photo);
  const RECT upright = rectOf(window);
  // The orientation tag is applied at load, so the window is 48 wide and 64 tall, with blue above
  // yellow in the left column.
  EXPECT_EQ(upright.right - upright.left, 48);
  EXPECT_EQ(upright.bottom - upright.top, 64);
  const COLORREF blue = RGB(40, 60, 200), yellow = RGB(230, 200, 40);
  EXPECT_TRUE(closeTo(windowPixel(window, 12, 16), blue, 3)) << std::hex << windowPixel(window, 12, 16);
  EXPECT_TRUE(closeTo(windowPixel(window, 12, 48), yellow, 3)) << std::hex << windowPixel(window, 12, 48);

  // C goes as WM_CHAR straight to the window procedure; pumping afterwards lets the resize and
  // repaint run.
  SendMessageA(window, WM_CHAR, 'C', 0);
  pumpMessages();
  const RECT turned = rectOf(window);
  EXPECT_EQ(turned.right - turned.left, 64);
  EXPECT_EQ(turned.bottom - turned.top, 48);
  // Equal sums of opposite edges mean the centre stayed put while width and height swapped.
  EXPECT_EQ(turned.left + turned.right, upright.left + upright.right);
  EXPECT_EQ(turned.top + turned.bottom, upright.top + upright.bottom);
  // Half a turn from the stored picture: its bottom-right quadrant at the top left.
  EXPECT_TRUE(closeTo(windowPixel(window, 16, 12), yellow, 3)) << std::hex << windowPixel(window, 16, 12);
  EXPECT_TRUE(closeTo(windowPixel(window, 48, 36), RGB(200, 40, 30), 3)) << std::hex << windowPixel(window, 48, 36);
}

namespace {

// Pumps messages until the condition holds, for at most two seconds; true
// when it came.
template <typename Condition>
bool pumpUntil(Condition condition) {
  for (int round = 0; round < 200; ++round) {
    pumpMessages();
    // The condition is checked after each pump, so the wait ends as soon as it holds.
    if (condition()) return true;
    Sleep(10);
  }
  return false;
}

}  // namespace

// A two-frame animation of a box, at the left and then at the right on a
// transparent screen: its timer shows the frames in turn, its window cut to
// each frame's box once shaped; P holds the frame, ] and [ step it.
TEST_F(ImageWindowWin32, AnAnimationPlaysOnItsTimerShapedFrameByFrameAndPausesAndSteps) {
  const Rect left{20, 30, 80, 90}, right{120, 30, 180, 90};
  ImageWindow* animation = open(writeTestFile("vemlo-moving.gif", movingBoxGif(200, 120, {left, right}, 5)));
  ASSERT_TRUE(animation->animates());
  HWND window = windowHandle(*animation);
  const RECT rect = rectOf(window);
  EXPECT_EQ(rect.right - rect.left, 200);
  EXPECT_EQ(rect.bottom - rect.top, 120);
  // Where the window is cut away the screen keeps what lay there, so the
  // region tells the frame and only the box inside it is looked at.
  auto shows = [&](const Rect& box) {
    return regionContains(window, box.left + 10, box.top + 10) && windowPixel(window, box.left + 10, box.top + 10) == kBox;
  };
  auto cutAway = [&](const Rect& box) { return !regionContains(window, box.left + 10, box.top + 10); };

  // Shaping before waiting lets the region follow each frame, so cutAway tells which frame is
  // current.
  animation->toggleTransparency();
  // Waiting for the right frame and then the left shows the timer advances and wraps back to the
  // first frame.
  ASSERT_TRUE(pumpUntil([&] { return shows(right); })) << "the timer never showed the second frame";
  EXPECT_TRUE(cutAway(left));
  ASSERT_TRUE(pumpUntil([&] { return shows(left); })) << "the timer never showed the first frame again";
  EXPECT_TRUE(cutAway(right));

  // P holds whichever frame is shown at that moment, so the held frame is read afterwards rather
  // than assumed.
  SendMessageA(window, WM_CHAR, 'P', 0);
  const bool leftShown = shows(left);
  const Rect& shown = leftShown ? left : right;
  const Rect& other = leftShown ? right : left;
  // pumpUntil returning false after its full two seconds means the frame never changed while
  // paused.
  EXPECT_FALSE(pumpUntil([&] { return !shows(shown); })) << "the paused animation went on";
  // ] steps to the other frame at once, without the timer, and the region follows; [ then steps
  // back.
  SendMessageA(window, WM_CHAR, ']', 0);
  EXPECT_TRUE(shows(other));
  EXPECT_TRUE(cutAway(shown));
  SendMessageA(window, WM_CHAR, '[', 0);
  EXPECT_TRUE(shows(shown));
  EXPECT_TRUE(cutAway(other));
}
