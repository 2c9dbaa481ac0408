// What an image window asks of the window system.  The Win32 layer implements
// it over a window handle; native tests implement it over plain rectangles, so
// every decision of the image window runs and is tested without a display.
#pragma once

#include <cstdint>
#include <memory>

#include "image/colour/picture_colour.h"
#include "image/raster_image.h"
#include "shape/wregion.h"
#include "window/geometry.h"

class WindowPort {
 public:
  enum class Cursor { Wait, OpenHand };

  virtual ~WindowPort() = default;

  // Read afresh for every operation: the window's outer rectangle, the work
  // area and the help dialog's rectangle.
  virtual Rect windowRect() const = 0;
  virtual Rect workArea() const = 0;
  virtual Rect helpDialogRect() const = 0;

  // Shows the window with the window system's show command and paints it.
  virtual void show(int showCommand) = 0;
  virtual void destroy() = 0;
  virtual void showHelpDialog() = 0;
  // Moves and sizes the window, repainting it (MoveWindow).
  virtual void moveWindow(Point origin, Size size) = 0;
  // Moves, sizes, raises and activates the window (SetWindowPos, HWND_TOP).
  virtual void placeOnTop(Point origin, Size size) = 0;
  // To the bottom of the Z order, neither moved nor sized.
  virtual void sinkToBottom() = 0;
  // An immediate full repaint with the background erased.
  virtual void repaintNow() = 0;
  virtual void removeRegion(bool redraw) = 0;
  // Hands the region that `shape` holds to the window.
  virtual void applyRegion(WRegion& shape) = 0;
  // Draws the image into the window now, outside a repaint.
  virtual void paintNow(RasterImage* image) = 0;
  virtual void bringToForeground() = 0;
  virtual void setCursor(Cursor cursor) = 0;
  // The colours of the display the window is on, read as a picture is loaded:
  // its monitor's profile, or sRGB (no profile) when the system names none or
  // it cannot be read.  The port keeps what it returns.
  virtual const DisplayColour& displayColour() = 0;
  // The animation's timer: ImageWindow::animationTick runs once, milliseconds
  // from now, unless wakeAfter is called again first or the wake is cancelled.
  virtual void wakeAfter(int64_t milliseconds) = 0;
  virtual void cancelWake() = 0;
  // A steady clock's milliseconds, which the animation's schedule runs on.
  virtual int64_t steadyMilliseconds() const = 0;
  // The picture at path as the system's own codecs decode it, or nothing; the
  // last resort for a file none of vemlo's loaders reads.  The caller owns it.
  virtual RasterImage* decodeWithSystemCodecs(const char* path) = 0;
};

class ImageWindow;

// What the application asks of the window system beyond single windows.
class AppPort {
 public:
  virtual ~AppPort() = default;
  // A new hidden window that reaches `record` for its messages, or nothing
  // after telling the user why it could not be created (or nothing, silently,
  // without memory for the port).  Never throws.
  virtual std::unique_ptr<WindowPort> createWindowPort(ImageWindow& record) = 0;
  // Ends the message loop.
  virtual void postQuit() = 0;
  virtual bool shiftHeld() const = 0;
  // The work area, read afresh.
  virtual Rect workArea() const = 0;
  // True while a repaint of one of the program's windows is pending.
  virtual bool paintPending() const = 0;
  // True while the key with this virtual-key code is down at this moment.
  virtual bool keyHeld(uint32_t virtualKey) const = 0;
  // Wall-clock time: seconds since the epoch and the millisecond part.
  struct ClockReading {
    int64_t seconds;
    int32_t milliseconds;
  };
  virtual ClockReading now() const = 0;
};
