// The image window's decisions over a fake window system: which picture it
// shows, where the window goes, and when it carries a shape.
#include "window/image_window.h"

#include <gtest/gtest.h>
#include <png.h>

#include "app/viewer_app.h"
#include "layout/force_layout.h"
#include "image/allocation.h"
#include "image/colour/colour_conversion.h"
#include "image/decode/picture_loader.h"
#include "support/apng_files.h"
#include "support/box_gif.h"
#include "support/colour_files.h"
#include "support/fake_window_system.h"
#include "support/png_writer.h"
#include "support/tool_runner.h"

namespace {

class ImageWindowTest : public testing::Test {
 protected:
  FakeScreen screen;
  FakeAppPort windowSystem{screen};
  ViewerApp app{windowSystem, builtInImagesFromResources(), 1234};

  ImageWindow* open(const std::string& path) { return app.openWindow(path.c_str(), 5); }
  static FakeWindowPort& port(ImageWindow* window) {
    return static_cast<FakeWindowPort&>(window->port());
  }
  static bool inShape(ImageWindow* window, int x, int y) {
    const PixelRegion* shape = port(window).surface.shape;
    return shape && shape->contains(x, y);
  }
};

// Invariants that hold after every operation.
void expectConsistent(ImageWindow* window) {
  auto& port = static_cast<FakeWindowPort&>(window->port());
  ASSERT_NE(window->displayed, nullptr);
  EXPECT_EQ(window->isReduced != 0, window->displayed == window->reducedImage);
  EXPECT_TRUE(window->displayed == window->fullImage || window->displayed == window->reducedImage);
  EXPECT_EQ(port.rect.width(), std::max(16, int(window->displayed->header.biWidth)));
  EXPECT_EQ(port.rect.height(), std::max(16, int(window->displayed->height)));
  EXPECT_EQ(window->hasRegion != 0, port.surface.shape != nullptr);
  EXPECT_FALSE(window->isLogo && window->loadFailed);
}

// Every row of the picture as bytes, colour then alpha, to compare pictures whole.
std::vector<std::vector<uint8_t>> rowsOf(const RasterImage* image) {
  std::vector<std::vector<uint8_t>> rows;
  const size_t colour = size_t(image->header.biWidth) * image->header.biBitCount / 8;
  for (int32_t y = 0; y < image->height; ++y) {
    rows.emplace_back(image->rows[y], image->rows[y] + colour);
    if (image->alpha) rows.emplace_back(alphaRow(image, y), alphaRow(image, y) + image->header.biWidth);
  }
  return rows;
}

// The box GIFs' colour index at a point of what the window shows.
uint8_t indexAt(const ImageWindow* window, int32_t x, int32_t y) { return window->displayed->rows[y][x]; }

}  // namespace

TEST_F(ImageWindowTest, NoPathShowsTheLogoShapedBesideTheHelpDialog) {
  ImageWindow* logo = open("");
  ASSERT_NE(logo, nullptr);
  expectConsistent(logo);
  EXPECT_TRUE(logo->isLogo);
  EXPECT_TRUE(logo->hasRegion);
  EXPECT_EQ(port(logo).shownWith, 5);
  EXPECT_EQ(port(logo).rect, (Rect{760 - 156 + 32, (1024 - 156) / 2, 760 + 32, (1024 - 156) / 2 + 156}));
  // The outline keeps the card's L: the top-left quarter is cut away.
  EXPECT_FALSE(inShape(logo, 10, 10));
  EXPECT_TRUE(inShape(logo, 150, 150));
  EXPECT_TRUE(inShape(logo, 10, 150));
  EXPECT_TRUE(inShape(logo, 150, 10));
  // Every click on the logo, with or without keys, opens the help instead.
  for (int modifiers : {0, kModifierShift, kModifierControl}) logo->clickAction({700, 500}, modifiers);
  EXPECT_EQ(screen.helpShown, 3);
  EXPECT_FALSE(logo->isReduced);
  EXPECT_EQ(port(logo).sunk, 0);
  EXPECT_TRUE(logo->hasRegion);
}

TEST_F(ImageWindowTest, AnUnreadableFileShowsTheShapedErrorImageCentred) {
  ImageWindow* error = open(testing::TempDir() + "no such picture.jpg");
  ASSERT_NE(error, nullptr);
  expectConsistent(error);
  EXPECT_TRUE(error->loadFailed);
  EXPECT_TRUE(error->hasRegion);
  EXPECT_EQ(port(error).rect, (Rect{(1280 - 173) / 2, (1024 - 186) / 2, (1280 - 173) / 2 + 173,
                                    (1024 - 186) / 2 + 186}));
  // The green surround is cut away.
  EXPECT_FALSE(inShape(error, 0, 0));
  EXPECT_FALSE(inShape(error, 172, 185));
  const Rect before = port(error).rect;
  for (int modifiers : {0, kModifierShift}) error->clickAction({600, 500}, modifiers);
  EXPECT_EQ(port(error).rect, before);
  EXPECT_EQ(port(error).sunk, 0);
  EXPECT_EQ(screen.helpShown, 0);
}

TEST_F(ImageWindowTest, OnlyAFileNoLoaderReadsGoesToTheSystemCodecsBeforeTheErrorImage) {
  const std::string unread = testing::TempDir() + "camera.raw";
  writeFile(unread, {'n', 'o', 't', ' ', 'o', 'u', 'r', 's'});
  const std::vector<uint8_t> gif = boxesGif(30, 20, {{5, 5, 10, 10}});
  screen.systemCodecs = [&gif](const char*) { return decodePicture(PictureFormat::Gif, gif.data(), gif.size()); };
  ImageWindow* window = open(unread);
  ASSERT_NE(window, nullptr);
  expectConsistent(window);
  EXPECT_FALSE(window->loadFailed);
  EXPECT_FALSE(window->hasRegion);
  EXPECT_EQ(port(window).rect, (Rect{(1280 - 30) / 2, (1024 - 20) / 2, (1280 - 30) / 2 + 30, (1024 - 20) / 2 + 20}));
  EXPECT_EQ(screen.systemCodecPaths, std::vector<std::string>{unread});

  // A picture of vemlo's own, or the logo, never reaches them.
  window->loadImage(writeBoxGif("ours.gif", 40, 24, {0, 0, 10, 10}).c_str(), {-1, -1});
  EXPECT_EQ(window->fullImage->header.biWidth, 40);
  window->loadImage("", {-1, -1});
  EXPECT_TRUE(window->isLogo);
  EXPECT_EQ(screen.systemCodecPaths.size(), 1u);

  // When they read nothing either, the error image.
  screen.systemCodecs = nullptr;
  window->loadImage(unread.c_str(), {-1, -1});
  expectConsistent(window);
  EXPECT_TRUE(window->loadFailed);
  EXPECT_EQ(port(window).rect.width(), 173);
  EXPECT_EQ(screen.systemCodecPaths.size(), 2u);
}

TEST_F(ImageWindowTest, ClicksSwitchBetweenFullAndReducedKeepingThePoint) {
  ImageWindow* window = open(writeBoxGif("clicks.gif", 400, 240, {100, 60, 300, 180}));
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->hasRegion);
  EXPECT_EQ(port(window).rect, (Rect{440, 392, 840, 632}));

  window->clickAction({540, 452}, 0);
  expectConsistent(window);
  EXPECT_TRUE(window->isReduced);
  EXPECT_EQ(port(window).rect, (Rect{540 - 100 * 50 / 400, 452 - 60 * 30 / 240,
                                     540 - 100 * 50 / 400 + 50, 452 - 60 * 30 / 240 + 30}));
  EXPECT_EQ(port(window).raised, 1);
  const RasterImage* reduced = window->reducedImage;

  window->clickAction({540, 452}, 0);
  expectConsistent(window);
  EXPECT_FALSE(window->isReduced);
  // The point stays put; truncation may shift the window by a few pixels.
  const int32_t left = 540 - (540 - 528) * 400 / 50, top = 452 - (452 - 445) * 240 / 30;
  EXPECT_EQ(port(window).rect, (Rect{left, top, left + 400, top + 240}));

  // Back and forth without a new factor reuses the copy; a new factor rebuilds it.
  window->clickAction({540, 452}, 0);
  EXPECT_EQ(window->reducedImage, reduced);
  window->clickAction({540, 452}, 0);
  app.reductionFactor = 2;
  window->clickAction({540, 452}, 0);
  expectConsistent(window);
  EXPECT_EQ(window->reducedFactor, 2);
  EXPECT_EQ(window->displayed->header.biWidth, 200);
}

TEST_F(ImageWindowTest, ClickThatActivatedACoveredWindowOnlyBringsItForward) {
  ImageWindow* window = open(writeBoxGif("covered.gif", 200, 100, {10, 10, 50, 50}));
  window->activation = 3;
  window->clickAction({600, 500}, 0);
  EXPECT_FALSE(window->isReduced);
  window->activation = 1;
  window->clickAction({600, 500}, 0);
  EXPECT_TRUE(window->isReduced);
  // A reduced window returns to full size whatever its activation.
  window->activation = 3;
  window->clickAction({600, 500}, 0);
  EXPECT_FALSE(window->isReduced);
}

TEST_F(ImageWindowTest, ShiftSinksBeforeControlShapes) {
  ImageWindow* window = open(writeBoxGif("sink.gif", 200, 100, {10, 10, 150, 90}));
  const Rect before = port(window).rect;
  window->clickAction({600, 500}, kModifierShift | kModifierControl);
  EXPECT_EQ(port(window).sunk, 1);
  EXPECT_FALSE(window->hasRegion);
  EXPECT_EQ(port(window).rect, before);
}

TEST_F(ImageWindowTest, TheShapeComesAndGoesWithExactlyTheNamedOperations) {
  ImageWindow* window = open(writeBoxGif("shape.gif", 200, 100, {20, 20, 180, 80}));
  window->clickAction({600, 500}, kModifierControl);
  expectConsistent(window);
  ASSERT_TRUE(window->hasRegion);
  EXPECT_TRUE(inShape(window, 100, 50));
  EXPECT_FALSE(inShape(window, 5, 5));

  window->toggleTransparency();  // the second toggle restores the full rectangle
  expectConsistent(window);
  EXPECT_FALSE(window->hasRegion);

  window->toggleTransparency();
  window->showReduced({-1, -1});  // the reduced view drops the shape
  expectConsistent(window);
  EXPECT_FALSE(window->hasRegion);

  window->toggleTransparency();  // shaped from the reduced copy
  EXPECT_TRUE(window->hasRegion);
  window->showFullSize({-1, -1});  // full size alone keeps it
  EXPECT_TRUE(window->hasRegion);
  window->clickAction({600, 500}, 0);  // full → reduced: dropped
  window->clickAction({600, 500}, kModifierControl);
  EXPECT_TRUE(window->hasRegion);
  window->clickAction({600, 500}, 0);  // reduced → full by a click: dropped
  expectConsistent(window);
  EXPECT_FALSE(window->hasRegion);

  window->clickAction({600, 500}, kModifierControl);
  window->loadImage(writeBoxGif("other.gif", 60, 60, {0, 0, 30, 30}).c_str(), {600, 500});
  expectConsistent(window);  // loading a path drops it
  EXPECT_FALSE(window->hasRegion);
}

TEST_F(ImageWindowTest, APictureOfOneColourShowsTheDiagnosticPicture) {
  ImageWindow* window = open(writeBoxGif("plain.gif", 200, 160, {0, 0, 0, 0}));
  window->toggleTransparency();
  EXPECT_FALSE(window->hasRegion);
  EXPECT_EQ(port(window).paintedNow, 1);
  window->toggleTransparency();  // the next toggle builds again
  EXPECT_EQ(port(window).paintedNow, 2);
}

TEST_F(ImageWindowTest, TinyPicturesGetA16PixelWindow) {
  ImageWindow* window = open(writeBoxGif("tiny.gif", 5, 3, {0, 0, 1, 1}));
  expectConsistent(window);
  EXPECT_EQ(port(window).rect.width(), 16);
  EXPECT_EQ(port(window).rect.height(), 16);
}

TEST_F(ImageWindowTest, DropOnTheLowerRightKeepsThatCorner) {
  ImageWindow* window = open(writeBoxGif("drop-old.gif", 400, 300, {0, 0, 10, 10}));
  const Rect old = port(window).rect;
  window->loadImage(writeBoxGif("drop-new.gif", 100, 60, {0, 0, 10, 10}).c_str(),
                    {old.right - 5, old.bottom - 5});
  expectConsistent(window);
  EXPECT_EQ(port(window).rect, (Rect{old.right - 100, old.bottom - 60, old.right, old.bottom}));
}

TEST_F(ImageWindowTest, ADropThatFailsShowsTheErrorImageKeepingTheDropPlace) {
  ImageWindow* window = open(writeBoxGif("drop-base.gif", 400, 300, {0, 0, 10, 10}));
  const Rect old = port(window).rect;
  const Point drop = {old.left + 100, old.top + 150};
  window->loadImage("not there.gif", drop);
  expectConsistent(window);
  EXPECT_TRUE(window->loadFailed);
  EXPECT_EQ(port(window).rect.left, drop.x - 100 * 173 / 400);
  EXPECT_EQ(port(window).rect.top, drop.y - 150 * 186 / 300);
}

// A reduced window asked for another factor keeps its copy until the new one
// exists: without memory for it the window stays as it was, and what it shows
// is still whole (a freed copy would be read here, and caught by the sanitizer).
TEST_F(ImageWindowTest, ReReductionWithoutMemoryLeavesTheWindowAsItWas) {
  ImageWindow* window = open(writeBoxGif("rereduce.gif", 200, 120, {20, 20, 100, 60}));
  window->showReduced({-1, -1});
  RasterImage* atEight = window->reducedImage;
  const Rect rect = port(window).rect;
  app.reductionFactor = 3;
  startAllocationCount(1);
  window->showReduced({-1, -1});
  startAllocationCount(0);
  EXPECT_EQ(window->reducedImage, atEight);
  EXPECT_EQ(window->displayed, atEight);
  EXPECT_EQ(window->reducedFactor, 8);
  EXPECT_EQ(port(window).rect, rect);
  expectConsistent(window);
  int sum = 0;
  for (int32_t y = 0; y < atEight->height; ++y) sum += atEight->rows[y][0];
  EXPECT_GT(sum, 0);

  window->showReduced({-1, -1});  // with memory again the new factor takes
  EXPECT_EQ(window->reducedFactor, 3);
  EXPECT_EQ(port(window).rect.width(), 67);
  expectConsistent(window);
}

TEST_F(ImageWindowTest, DecompressionBombShowsTheErrorImage) {
  // A 40-byte GIF that claims 65535 × 65535 pixels.
  const std::vector<uint8_t> bomb = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2,
                                     2, 0x44, 0x01, 0, 0x3B};
  const std::string path = testing::TempDir() + "bomb.gif";
  writeFile(path, bomb);
  testing::internal::CaptureStderr();
  ImageWindow* window = open(path);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("65535 x 65535"), std::string::npos);
  EXPECT_TRUE(window->loadFailed);
  expectConsistent(window);
}

TEST_F(ImageWindowTest, PictureWithItsOwnTransparencyIsShapedByIt) {
  ImageWindow* window = open(writeRgbaPng("sticker.png", 120, 80, stickerPixels()));
  ASSERT_FALSE(window->loadFailed);
  ASSERT_NE(window->displayed->alpha, nullptr);
  window->toggleTransparency();
  expectConsistent(window);
  EXPECT_TRUE(window->hasRegion);
  EXPECT_TRUE(inShape(window, 35, 25));   // the card
  EXPECT_TRUE(inShape(window, 88, 58));
  EXPECT_FALSE(inShape(window, 10, 10));  // around it
  EXPECT_FALSE(inShape(window, 60, 40));  // its window
  EXPECT_FALSE(inShape(window, 90, 40));

  // The reduced copy keeps the transparency, reduced with the colour.
  window->toggleTransparency();
  window->showReduced({-1, -1});
  ASSERT_NE(window->displayed->alpha, nullptr);
  EXPECT_EQ(alphaRow(window->displayed, 0)[0], 0);
  EXPECT_EQ(alphaRow(window->displayed, 3)[4], 255);  // pixels 32..39 × 24..31: all card
}

// The display's profile reaches the loader through the port: an sRGB picture
// on an Adobe RGB display shows what Pillow's conversion gives, and on an sRGB
// display exactly as stored.
TEST_F(ImageWindowTest, PicturesOpenInTheDisplaysColours) {
  constexpr int kWidth = 64, kHeight = 32;
  std::vector<RgbaPixel> pixels;
  Bytes samples;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const RgbaPixel pixel = {uint8_t(x * 4), uint8_t(y * 8), uint8_t(255 - x * 2 - y * 3), 255};
      pixels.push_back(pixel);
      samples.insert(samples.end(), {pixel.red, pixel.green, pixel.blue});
    }
  }
  const std::string path = writeRgbaPng("display-colours.png", kWidth, kHeight, pixels);

  ImageWindow* onSrgb = open(path);
  ASSERT_FALSE(onSrgb->loadFailed);
  EXPECT_EQ(rgbSamples(*onSrgb->fullImage), samples);

  const Bytes adobe = installedProfile("compatibleWithAdobeRGB1998.icc");
  screen.display = displayColourFrom(adobe.data(), adobe.size());
  ASSERT_GT(screen.display.profile.size, 0u);
  const int readsBefore = screen.displayReads;
  ImageWindow* onAdobe = open(path);
  ASSERT_FALSE(onAdobe->loadFailed);
  EXPECT_GT(screen.displayReads, readsBefore);
  const Bytes reference = convertWithPillow({{"RGB", kWidth, kHeight, samples, {}, adobe}})[0];
  expectSamplesNear(rgbSamples(*onAdobe->fullImage), reference, 2, "Pillow");
  EXPECT_NE(rgbSamples(*onAdobe->fullImage), samples);  // a conversion that changes something
}

// A photo stored on its side (EXIF orientation 6) opens upright: a portrait
// window with the stored bottom-left quadrant at its top left.
TEST_F(ImageWindowTest, ASidewaysPhotoOpensUpright) {
  ImageWindow* window = open(VEMLO_SOURCE_DIR "/tests/fixtures/jpeg/sideways.jpg");
  ASSERT_FALSE(window->loadFailed);
  expectConsistent(window);
  EXPECT_EQ(port(window).rect, (Rect{(1280 - 48) / 2, (1024 - 64) / 2, (1280 - 48) / 2 + 48, (1024 - 64) / 2 + 64}));
  const struct {
    int32_t x, y;
    uint8_t red, green, blue;
  } quadrants[] = {{12, 16, 40, 60, 200}, {36, 16, 200, 40, 30}, {12, 48, 230, 200, 40}, {36, 48, 30, 160, 40}};
  for (const auto& q : quadrants) {
    const uint8_t* pixel = window->fullImage->rows[q.y] + 3 * q.x;
    EXPECT_NEAR(pixel[2], q.red, 3) << q.x << "," << q.y;
    EXPECT_NEAR(pixel[1], q.green, 3) << q.x << "," << q.y;
    EXPECT_NEAR(pixel[0], q.blue, 3) << q.x << "," << q.y;
  }
}

// The turning keys act on the window's picture alone: the sides swap, the
// window keeps its centre, and the turns compose as turns do.
TEST_F(ImageWindowTest, TurnsAndMirrorsComposeAndKeepTheCentre) {
  // The box sits near the top left, so every turn puts it somewhere else.
  ImageWindow* window = open(writeBoxGif("turn.gif", 400, 240, {20, 10, 80, 50}));
  const auto original = rowsOf(window->fullImage);
  const Point centre = centreOf(port(window).rect);

  window->turnView(kTurnQuarterRight);
  expectConsistent(window);
  EXPECT_EQ(port(window).rect, (Rect{centre.x - 120, centre.y - 200, centre.x + 120, centre.y + 200}));
  EXPECT_EQ(indexAt(window, 240 - 1 - 30, 50), 1);  // a quarter turn clockwise: top left to top right
  EXPECT_EQ(indexAt(window, 30, 50), 0);
  for (int turn = 0; turn < 3; ++turn) window->turnView(kTurnQuarterRight);
  EXPECT_EQ(rowsOf(window->fullImage), original);
  EXPECT_EQ(port(window).rect.width(), 400);
  EXPECT_EQ(centreOf(port(window).rect), centre);

  window->turnView(kTurnQuarterLeft);
  EXPECT_EQ(indexAt(window, 30, 400 - 1 - 50), 1);  // anticlockwise: top left to bottom left
  window->turnView(kTurnQuarterRight);
  EXPECT_EQ(rowsOf(window->fullImage), original);

  window->turnView(kMirror);
  expectConsistent(window);
  EXPECT_EQ(port(window).rect.width(), 400);
  EXPECT_EQ(indexAt(window, 400 - 1 - 50, 30), 1);
  EXPECT_EQ(indexAt(window, 50, 30), 0);
  window->turnView(kMirror);
  EXPECT_EQ(rowsOf(window->fullImage), original);
  EXPECT_FALSE(window->isReduced);
}

// A reduced window stays reduced at its factor, from a copy made of the turned
// picture; a shaped window is shaped to the turned outline.
TEST_F(ImageWindowTest, AReducedShapedWindowStaysSoWhenTurned) {
  ImageWindow* window = open(writeBoxGif("turn-reduced.gif", 400, 240, {20, 10, 200, 120}));
  app.reductionFactor = 4;
  window->showReduced({-1, -1});
  window->toggleTransparency();
  ASSERT_TRUE(window->hasRegion);
  const Point centre = centreOf(port(window).rect);

  window->turnView(kTurnQuarterLeft);
  expectConsistent(window);
  EXPECT_TRUE(window->isReduced);
  EXPECT_EQ(window->reducedFactor, 4);
  EXPECT_EQ(port(window).rect, (Rect{centre.x - 30, centre.y - 50, centre.x + 30, centre.y + 50}));
  // Anticlockwise, the box's corner at the top left goes to the bottom left.
  EXPECT_TRUE(window->hasRegion);
  EXPECT_TRUE(inShape(window, 10, 90));
  EXPECT_FALSE(inShape(window, 10, 10));
  EXPECT_FALSE(inShape(window, 50, 90));

  window->clickAction(centre, 0);  // back to full size: the turned picture
  expectConsistent(window);
  EXPECT_EQ(port(window).rect.width(), 240);
  EXPECT_EQ(port(window).rect.height(), 400);
}

TEST_F(ImageWindowTest, TheLogoAndTheErrorImageDoNotTurn) {
  for (const std::string& path : {std::string(), testing::TempDir() + "missing.gif"}) {
    ImageWindow* window = open(path);
    const auto before = rowsOf(window->fullImage);
    const Rect rect = port(window).rect;
    for (Orientation turn : {kTurnQuarterLeft, kTurnQuarterRight, kMirror}) window->turnView(turn);
    EXPECT_EQ(rowsOf(window->fullImage), before) << path;
    EXPECT_EQ(port(window).rect, rect) << path;
    EXPECT_TRUE(window->hasRegion) << path;
  }
}

// Each refused request leaves a whole window: the picture as it was when the
// turn itself finds no memory, the turned picture at full size when only the
// new reduced copy does.
TEST_F(ImageWindowTest, ATurnWithoutMemoryLeavesAWholeWindow) {
  const std::string path = writeBoxGif("turn-memory.gif", 200, 120, {20, 10, 60, 40});
  ImageWindow* window = open(path);
  testing::internal::CaptureStderr();
  bool sawAsItWas = false, sawTurnedAtFullSize = false;
  for (uint64_t refuse = 1;; ++refuse) {
    window->loadImage(path.c_str(), {-1, -1});
    window->showReduced({-1, -1});
    startAllocationCount(refuse);
    window->turnView(kTurnQuarterRight);
    const uint64_t requests = allocationCount();
    startAllocationCount(0);
    expectConsistent(window);
    const bool turned = window->fullImage->header.biWidth == 120;
    sawAsItWas |= !turned && window->isReduced;
    sawTurnedAtFullSize |= turned && !window->isReduced;
    if (refuse > requests) {
      EXPECT_TRUE(turned && window->isReduced);
      break;
    }
    EXPECT_FALSE(turned && window->isReduced) << "request " << refuse << " refused";
  }
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(sawAsItWas);
  EXPECT_TRUE(sawTurnedAtFullSize);
}

// Whether the frame shown is the one with the box at left: its pixel there
// opaque (a reduced frame is looked at where the box's reduced copy lies).
bool showsBoxAt(const ImageWindow* window, int32_t x, int32_t y) {
  const RasterImage* shown = window->displayed;
  const int32_t factor = window->isReduced ? window->reducedFactor : 1;
  return shown->alpha && alphaRow(shown, y / factor)[x / factor] == 255;
}

// An animation of a box at the left, then at the right: the timer is set for
// each frame's delay, and each frame shows in the window's view and shape
// (the second time round from the regions kept); a minimised window sets no
// timer and shows nothing new until it is shown again.
TEST_F(ImageWindowTest, AnAnimationShowsEachFrameInTheWindowsViewAndShape) {
  ImageWindow* window =
      open(writeTestFile("moving.gif", movingBoxGif(200, 120, {{20, 30, 100, 90}, {100, 30, 180, 90}}, 5)));
  ASSERT_TRUE(window->animates());
  FakeWindowPort& timer = port(window);
  auto tick = [&] {
    ASSERT_GE(timer.wakeIn, 0);
    screen.steadyClock += timer.wakeIn;
    window->animationTick();
  };
  EXPECT_EQ(timer.wakeIn, 50);
  EXPECT_TRUE(showsBoxAt(window, 40, 40));
  window->toggleTransparency();
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(inShape(window, 40, 40) && !inShape(window, 140, 40)) << "round " << round;
    tick();
    EXPECT_TRUE(showsBoxAt(window, 140, 40) && !showsBoxAt(window, 40, 40));
    EXPECT_TRUE(inShape(window, 140, 40) && !inShape(window, 40, 40)) << "round " << round;
    tick();
    expectConsistent(window);
  }

  window->clickAction({500, 440}, 0);
  ASSERT_TRUE(window->isReduced);
  tick();
  EXPECT_TRUE(showsBoxAt(window, 140, 40));
  expectConsistent(window);
  EXPECT_EQ(window->displayed->header.biWidth, 200 / window->reducedFactor);

  window->setMinimised(true);
  EXPECT_EQ(timer.wakeIn, -1);
  screen.steadyClock += 1000;
  window->animationTick();
  EXPECT_TRUE(showsBoxAt(window, 140, 40));
  window->setMinimised(false);
  tick();
  EXPECT_TRUE(showsBoxAt(window, 40, 40));
}

// An APNG whose first animation frame does not decompress (its default image
// outside the animation does) shows that default image as a still picture.
TEST_F(ImageWindowTest, AnAnimationWhoseFirstFrameFailsShowsAsAStill) {
  const PngLayout canvas = {16, 12, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, Transparency::None, 0, 0, 7};
  std::vector<uint8_t> file = apngFile({canvas, 0, false, {{16, 12, 0, 0, 1, 10, 0, 0}, {8, 6, 4, 3, 1, 10, 0, 0}}});
  const ChunkPlace first = nthChunk(file, "fdAT", 0);
  file[first.offset + 8 + 4] ^= 0xFF;  // past the sequence number: the zlib stream's first byte
  resealChunk(file, first);
  testing::internal::CaptureStderr();
  ImageWindow* window = open(writeTestFile("first-frame-damaged.png", file));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(window->animates());
  EXPECT_FALSE(window->loadFailed);
  EXPECT_EQ(window->fullImage->header.biWidth, 16);
  expectConsistent(window);
}
