// The application's icon bar: its 18 buttons laid out over the strips and the
// command behind each, kept as one table.  The commands that need a window
// handle reach the window system through BarWindowActions.
#pragma once

#include <cstdint>

#include "iconbar/icon_bar.h"

class ViewerApp;

constexpr int32_t kBarButtonCount = 18;

enum class BarCommand {
  Repel,                        // forceLayout(0, Repel), auto-repeating
  Attract,                      // forceLayout(0, Attract), auto-repeating
  SpreadTopRight,
  SpreadAcross,
  StackCentre,
  ShrinkStackTopRight,
  SinkTopWindow,                // the top image window to the bottom of the Z order
  ToggleTopWindowTransparency,
  FullSizeAll,
  ReduceAll,                    // at the button's factor
  MinimiseBar,
};

struct BarButton {
  BarCommand command;
  int32_t reductionFactor;  // ReduceAll only
  bool repeats;
};

extern const BarButton kBarButtons[kBarButtonCount];

// What the window-bound commands ask of the window system.
class BarWindowActions {
 public:
  virtual ~BarWindowActions() = default;
  // Both act on the image window highest in the Z order, if there is one.
  virtual void sinkTopImageWindow() = 0;
  virtual void toggleTopImageWindowTransparency() = 0;
  virtual void minimiseBar() = 0;
};

// The 18 button rectangles for strips of the given size: buttons 0 to 16 end
// at buttonRightEdges, one free column apart; button 17 runs from 326 to
// width − 2; every button from row 1 to height − 1.
void barButtonRects(int32_t stripWidth, int32_t stripHeight, Rect (&rects)[kBarButtonCount]);

// Gives the bar its buttons over its normal strip and marks the repeating ones.
// Nothing without a normal strip.
void layOutBarButtons(IconBar& bar);

// Runs the command of button index, exactly that one action; indices past the
// last button are ignored.
void runBarButton(ViewerApp& app, uint32_t index, BarWindowActions& window);
