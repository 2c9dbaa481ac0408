// The decisions of the image window's input that need no window system: what
// counts as a click, how far the arrow keys may push a window, where the logo
// shows the pointing hand, and what each key and character does.
#pragma once

#include <cstdint>
#include <optional>

#include "window/geometry.h"

// A press and release less than 4 pixels apart in both directions is a click,
// even when the window was dragged by those pixels in between.
bool isClick(Point down, Point up);

// The window's new top-left corner for an arrow key (16 pixels), or nothing
// when the window is already at the limit: right edge ≤ 26, bottom edge ≤ 26,
// left edge ≥ work-area right − 26, top edge ≥ work-area bottom − 26.
enum class Arrow { Left, Up, Right, Down };
std::optional<Point> arrowMove(Arrow arrow, Rect window, Rect workArea);

// True where the logo shows the pointing hand: more than 10 pixels from the
// left and right edges and more than 16 from the top and bottom.
bool logoPointsAt(Point client, Size clientSize);

// What an image window does for a key or a character.
enum class InputCommand {
  None,
  Attract,          // force layout, pulling together, while the key is held
  Repel,            // force layout, pushing apart, while the key is held
  SpreadTopRight,
  SpreadAcross,
  ShrinkStackTopRight,
  StackCentre,
  MoveLeft, MoveUp, MoveRight, MoveDown,
  Sink,
  ShowHelp,
  CycleFocus,
  Close,
  ToggleTransparency,
  FullSizeAll,
  ReduceAllAtFactor,  // the factor is the digit's value
  Zoom,               // a click at the window's centre
  TurnLeft,           // the window's picture a quarter turn anticlockwise
  TurnRight,          // a quarter turn clockwise
  Mirror,             // mirrored left to right
  PauseAnimation,     // the window's animation paused, or playing on
  StepBack,           // its frame before, paused
  StepForward,        // its frame after, paused
};

// The command for a virtual-key code of WM_KEYDOWN, None for keys it leaves alone.
InputCommand commandForKey(uint32_t virtualKey);
// The command for a character of WM_CHAR, None for characters it leaves alone.
InputCommand commandForCharacter(uint32_t character);
