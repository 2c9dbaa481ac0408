// IconBar: the always-on-top strip of buttons, drawn from three pictures of the
// whole strip (normal, mouse-over, mouse-down).  The record and every decision
// of its hover, press, drag and repeat states are portable: each event yields the
// ordered steps the window layer (icon_bar_win32.cpp) then takes.
#pragma once

#include <cstdint>

#include "image/raster_image.h"
#include "window/geometry.h"

// The window system's handles, opaque outside the Win32 layer.
struct HWND__;
struct HINSTANCE__;

// The command callback: kind kBarButton with value the button index (message and
// wParam 0), or kind kBarKey with a WM_KEYDOWN or WM_CHAR as the bar received it.
using BarCallback = void (*)(void* context, int32_t kind, uint32_t message, uint32_t wParam,
                             uint32_t value);
constexpr int32_t kBarButton = 0;
constexpr int32_t kBarKey = 1;

// The strip a button is drawn from.
constexpr int32_t kStripNormal = 0;
constexpr int32_t kStripMouseOver = 1;
constexpr int32_t kStripMouseDown = 2;

// Timer 1 serves both: the highlight's life, and the tick of a held repeating button.
constexpr int32_t kHoverMilliseconds = 1500;
constexpr int32_t kRepeatMilliseconds = 1;

// One step of the window layer's answer to an event.
struct BarAction {
  enum Kind { DrawButton, SetTimer, KillTimer, Capture, ReleaseCapture, Fire, MoveWindow };
  Kind kind;
  int32_t first;   // DrawButton, Fire: button index; SetTimer: milliseconds; MoveWindow: left
  int32_t second;  // DrawButton: strip; MoveWindow: top
  bool operator==(const BarAction& other) const {
    return kind == other.kind && first == other.first && second == other.second;
  }
};

// The steps of one event, to be taken in order.  A press on a button while
// another is highlighted needs the most: six.
struct BarActions {
  static constexpr int32_t kCapacity = 6;
  BarAction steps[kCapacity];
  int32_t count = 0;

  void add(BarAction::Kind kind, int32_t first = 0, int32_t second = 0) {
    if (count < kCapacity) steps[count++] = {kind, first, second};
  }
  const BarAction* begin() const { return steps; }
  const BarAction* end() const { return steps + count; }
};

// The bar's top for a drag step: a top below 5, above the screen included,
// snaps to 0; any other is kept.
int32_t snapTop(int32_t top);

class IconBar {
 public:
  IconBar() = default;
  // Releases the strips and the button tables; the window is left to the process.
  ~IconBar();
  IconBar(const IconBar&) = delete;
  IconBar& operator=(const IconBar&) = delete;

  // Window-system side (icon_bar_win32.cpp).
  // Registers the class "iconbar" and creates the hidden topmost bar window;
  // tells the user with the system error box when it cannot.
  void create(HINSTANCE__* instance);
  // Decodes the three strips from the program's "GIF" resources, then places
  // the bar at the top centre of the work area and shows it.  On a failure the
  // user is told, loading stops and the bar stays hidden.
  void loadStrips(uint16_t normal, uint16_t mouseOver, uint16_t mouseDown);
  // Copies button index's rectangle from the strip onto the window.
  void drawButton(int32_t index, int32_t strip);
  // Mouse handlers, given the cursor in client coordinates, and the timer's.
  void onMouseMove(int32_t x, int32_t y);
  void onButtonDown(int32_t x, int32_t y);
  void onButtonUp(int32_t x, int32_t y);
  void onTimer();

  // Portable side (icon_bar.cpp).
  // Replaces the buttons by a copy of count rectangles; the repeat flags stay.
  // No buttons when count is not positive or memory is short.
  void setButtons(int32_t count, const Rect* rects);
  // Marks button index as auto-repeating; indices outside the buttons are ignored.
  void setRepeat(int32_t index);
  // Installs the callback and the context it is given back.
  void setHandler(void* context, BarCallback callback);
  // True for a button marked by setRepeat.
  bool repeats(int32_t index) const;
  // The first button, from index 0 up, whose rectangle holds the client point; -1 for none.
  int32_t hitTest(Point client) const;

  // The state changes and the steps for each event; client is the cursor in
  // client coordinates, screen the same point on the screen.
  BarActions planMouseMove(Point client, Point screen);
  BarActions planButtonDown(Point client, Point screen);
  BarActions planButtonUp(Point client);
  BarActions planTimer();

  RasterImage* bar = nullptr;    // owned: normal strip
  RasterImage* barmo = nullptr;  // owned: mouse-over strip
  RasterImage* barmd = nullptr;  // owned: mouse-down strip
  int32_t buttonCount = 0;
  Rect* buttons = nullptr;     // owned: buttonCount client rectangles
  uint32_t* repeat = nullptr;  // owned: 1 marks an auto-repeating button
  int32_t grabX = 0, grabY = 0;
  Point lastCursor = {0, 0};
  int32_t dragging = 0;
  int32_t hover = -1;
  int32_t pressed = -1;
  BarCallback handler = nullptr;
  void* handlerContext = nullptr;
  HWND__* hwnd = nullptr;

 private:
  // Entries of repeat: buttonCount when it was made, so a later setButtons with
  // more buttons can never read past it.
  int32_t repeatLength_ = 0;
};
