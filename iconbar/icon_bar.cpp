/*
 * Implements the icon bar's portable state machine. The button rectangles and repeat flags are
 * copied into owned blocks. Each plan method reads and updates the hover, pressed and dragging
 * fields and returns the steps for the window layer to take in order. A press on a button ends any
 * highlight, and a press elsewhere starts a drag that each move turns into a window position. The
 * shared timer either ends a highlight or fires a held repeating button.
 */
#include "iconbar/icon_bar.h"

#include <cstdlib>
#include <cstring>

#include "image/allocation.h"
#include "image/checked_size.h"

// For example, 3 and −20 both give 0, while 5 stays 5.
int32_t snapTop(int32_t top) { return top < 5 ? 0 : top; }

IconBar::~IconBar() {
  freeRasterImage(bar);
  freeRasterImage(barmo);
  freeRasterImage(barmd);
  releaseBlock(buttons);
  releaseBlock(repeat);
}

void IconBar::setButtons(int32_t count, const Rect* rects) {
  // The old buttons go first, so any later failure leaves the bar with none.
  releaseBlock(buttons);
  buttons = nullptr;
  buttonCount = 0;
  // The product is checked for overflow before any block is asked for.
  const auto bytes = checkedProduct(count, int64_t(sizeof(Rect)));
  if (count <= 0 || !bytes) return;
  buttons = static_cast<Rect*>(allocateBlock(*bytes));
  if (!buttons) return;
  std::memcpy(buttons, rects, *bytes);
  buttonCount = count;
}

void IconBar::setRepeat(int32_t index) {
  // The flag table is made once, zeroed, and sized to the buttons present then; if it cannot be
  // made, repeatLength_ stays 0 and every mark is dropped.
  if (!repeat && buttonCount > 0) {
    repeat = static_cast<uint32_t*>(allocateZeroedBlock(size_t(buttonCount), sizeof(uint32_t)));
    repeatLength_ = repeat ? buttonCount : 0;
  }
  if (index >= 0 && index < buttonCount && index < repeatLength_) repeat[index] = 1;
}

void IconBar::setHandler(void* context, BarCallback callback) {
  handlerContext = context;
  handler = callback;
}

bool IconBar::repeats(int32_t index) const {
  return repeat && index >= 0 && index < buttonCount && index < repeatLength_ && repeat[index] == 1;
}

int32_t IconBar::hitTest(Point client) const {
  // Right and bottom edges are exclusive; where rectangles overlap, the lower index wins.
  for (int32_t i = 0; i < buttonCount; ++i) {
    const Rect& button = buttons[i];
    if (client.x >= button.left && client.x < button.right && client.y >= button.top &&
        client.y < button.bottom)
      return i;
  }
  return -1;
}

BarActions IconBar::planMouseMove(Point client, Point screen) {
  BarActions actions;
  // While a button is held the bar neither drags nor highlights.
  if (pressed != -1) return actions;
  if (dragging) {
    // An unchanged cursor sends no move.
    if (screen == lastCursor) return actions;
    // For example, a grab at client (40, 3) with the cursor at screen (500, 4) moves the bar to
    // (460, 1), which snaps to top 0.
    actions.add(BarAction::MoveWindow, screen.x - grabX, snapTop(screen.y - grabY));
    lastCursor = screen;
    return actions;
  }
  const int32_t button = hitTest(client);
  // Moving within the highlighted button adds nothing, so the time-out is not restarted.
  if (button != -1 && button != hover) {
    if (hover != -1) actions.add(BarAction::DrawButton, hover, kStripNormal);
    actions.add(BarAction::DrawButton, button, kStripMouseOver);
    hover = button;
    // Setting timer 1 again restarts the highlight's time-out.
    actions.add(BarAction::SetTimer, kHoverMilliseconds);
  } else if (button == -1 && hover != -1) {
    actions.add(BarAction::DrawButton, hover, kStripNormal);
    hover = -1;
    actions.add(BarAction::KillTimer);
  }
  return actions;
}

BarActions IconBar::planButtonDown(Point client, Point screen) {
  BarActions actions;
  // Capture is requested on every press; planButtonUp always releases it.
  actions.add(BarAction::Capture);
  const int32_t button = hitTest(client);
  if (button == -1) {
    // Anywhere but on a button drags the bar; a highlight stays as it is.
    grabX = client.x;
    grabY = client.y;
    lastCursor = screen;
    dragging = 1;
    return actions;
  }
  actions.add(BarAction::KillTimer);
  if (hover != -1) actions.add(BarAction::DrawButton, hover, kStripNormal);
  actions.add(BarAction::DrawButton, button, kStripMouseDown);
  pressed = button;
  hover = -1;
  // Repeating buttons fire at once and then on every timer tick; the steps here fill all six slots
  // of BarActions.
  if (repeats(button) && handler) {
    actions.add(BarAction::Fire, button);
    actions.add(BarAction::SetTimer, kRepeatMilliseconds);
  }
  return actions;
}

BarActions IconBar::planButtonUp(Point client) {
  BarActions actions;
  actions.add(BarAction::ReleaseCapture);
  // A release off the pressed button or on another fires nothing; repeating buttons have already
  // fired on press and tick.
  const int32_t button = hitTest(client);
  // The command runs while its button still shows the pressed picture.
  if (button != -1 && button == pressed && !repeats(button) && handler)
    actions.add(BarAction::Fire, button);
  // Any release ends both a press and a drag.
  if (pressed != -1) actions.add(BarAction::DrawButton, pressed, kStripNormal);
  pressed = -1;
  dragging = 0;
  actions.add(BarAction::KillTimer);
  return actions;
}

BarActions IconBar::planTimer() {
  BarActions actions;
  if (hover != -1) {
    // Also clears a highlight the mouse left the bar from: no move follows then.
    actions.add(BarAction::DrawButton, hover, kStripNormal);
    hover = -1;
    actions.add(BarAction::KillTimer);
  } else if (pressed != -1 && repeats(pressed) && handler) {
    // The repeat goes on wherever the cursor is until the button is released.
    actions.add(BarAction::Fire, pressed);
  }
  return actions;
}
