// ImageWindow: the record behind one image window and what it does with its
// picture: load (with the logo and error fall-backs), the full-size, reduced
// and replaced placements, the click and the transparency toggle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "image/animation/animation_player.h"
#include "image/orientation.h"
#include "image/raster_image.h"
#include "shape/frame_region_cache.h"
#include "window/geometry.h"
#include "window/window_port.h"

class AppPort;
class ViewerApp;

// The bytes of a built-in GIF, where the window system's resources keep them.
struct ResourceBytes {
  const uint8_t* data;
  size_t size;
};

// The two built-in pictures every image window falls back on.
struct BuiltInImages {
  ResourceBytes logoGif;
  ResourceBytes errorGif;
};

// Key flags of a mouse message that a click looks at.
constexpr int kModifierShift = 4;    // MK_SHIFT
constexpr int kModifierControl = 8;  // MK_CONTROL

class ImageWindow {
 public:
  explicit ImageWindow(const BuiltInImages& builtIns);
  // Releases both images; the window itself is destroyed by its owner first.
  ~ImageWindow();
  ImageWindow(const ImageWindow&) = delete;
  ImageWindow& operator=(const ImageWindow&) = delete;

  // Creates the window, loads path (empty: the logo) and shows it with the
  // window system's show command.  False, with nothing loaded, when the window
  // could not be created (the window system has told the user why).
  bool create(AppPort& windowSystem, const char* path, int showCommand);

  // Replaces the picture by the file at path (empty: the logo; read by none of
  // vemlo's loaders: the system's codecs' picture, and failing those the error
  // image) and places the window; (x, y) is the drop point, or negative at creation.
  void loadImage(const char* path, Point point);
  // The full-size picture with `point` kept over its place; negative centres.
  void showFullSize(Point point);
  // The reduced copy at the application's factor, `point` kept; x < 0 keeps the centre.
  void showReduced(Point point);
  // The new picture anchored at the old window's corner nearest the drop point.
  void placeReplaced(Point drop);
  // A left click at the screen point with the mouse message's key flags.
  void clickAction(Point point, int modifiers);
  // Turns or mirrors the picture as this window shows it (kTurnQuarterLeft,
  // kTurnQuarterRight, kMirror): a view of this window alone, never written
  // to the file, and nothing for the logo or the error image.  The window
  // keeps its view (full or reduced at its factor), its centre and its shape.
  // Without memory for the turn the picture stays as it was; without memory
  // only for a new reduced copy, the turned picture shows at full size.
  void turnView(Orientation turn);
  // Removes the window's shape, or cuts the window to the picture's outline, or
  // shows the diagnostic outline picture when no shape can be made.  An
  // animation's window is cut to each frame's outline as it is shown; a frame
  // that yields no shape shows uncut.
  void toggleTransparency();

  // An animation's frame whose time has come is shown, in full or reduced
  // and shaped as the window is, and the timer set for the next.
  void animationTick();
  // The keys of an animation (nothing for a still picture): pausing and
  // playing on, and stepping a frame forward or back, which pauses.
  void togglePause();
  void stepFrame(bool forward);
  // A minimised window's animation waits, decoding and painting nothing.
  void setMinimised(bool minimised);
  bool animates() const { return animation_ != nullptr; }

  // Keeps at most length bytes of text, up to a NUL, as requestPath.  False,
  // with requestPath empty, when there is no memory for the copy.
  bool keepRequestPath(const char* text, size_t length);

  WindowPort& port() { return *port_; }

  RasterImage* displayed = nullptr;     // fullImage or reducedImage
  RasterImage* fullImage = nullptr;     // owned
  RasterImage* reducedImage = nullptr;  // owned, made at reducedFactor
  int32_t isReduced = 0;
  int32_t reducedFactor = 8;
  int32_t hasRegion = 0;
  ViewerApp* app = nullptr;  // set once the window has joined the application
  int32_t isLogo = 0;
  int32_t loadFailed = 0;
  int32_t dragging = 0;
  int32_t activation = 0;
  Point downPoint = {0, 0};
  Point lastDragPoint = {0, 0};
  std::string requestPath;

 private:
  void releaseImages();
  // Shows the animation's frame in place of the picture shown; nothing
  // changes when there is no memory for it.
  void showFrame(const RasterImage* frame);
  void scheduleFrame();
  // Cuts the window to the frame shown, with the region kept for it when
  // there is one, or leaves it uncut for this frame.
  void shapeFrame();
  // Shapes the window from a built-in picture, which always yields a region.
  void shapeBuiltIn(bool outlineOnly);
  // Cuts the window to the outline of what it shows, through shape; false,
  // with the window as it was, when the picture yields no shape.
  bool shapeToDisplayed(WRegion& shape);

  std::unique_ptr<WindowPort> port_;
  BuiltInImages builtIns_;
  std::unique_ptr<AnimationPlayer> animation_;
  FrameRegionCache frameRegions_;  // of the frames as shown since shaping began
};
