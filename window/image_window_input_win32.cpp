/*
 * Runs the image windows' messages: windowProc finds the ImageWindow kept in the window's user
 * data and passes each message, through guardedMessage, to handleMessage, which builds a
 * short-lived InputHandler around the window and its record. A press captures the mouse and drags
 * the window by the cursor's screen movement; a release that counts as a click goes to
 * ImageWindow::clickAction. Keys and characters become InputCommand values carried out on this
 * window, or, once app is set, on every window through ViewerApp. activation counts a mouse
 * activation (1) and paints (+2) between press and release for clickAction, and dropped files and
 * WM_COPYDATA requests open paths here or in new windows.
 */
#include "window/image_window_input_win32.h"

#include <shellapi.h>

#include <memory>
#include <string>
#include <type_traits>

#include "app/callback_guard_win32.h"
#include "app/program_resources_win32.h"
#include "app/viewer_app.h"
#include "image/image_view_win32.h"
#include "window/image_window_win32.h"
#include "window/input_rules.h"
#include "window/mouse_message_win32.h"

namespace {

// Screen coordinates are used because the window itself moves during a drag, so client coordinates
// would shift under the cursor.
Point screenPoint(HWND hwnd, LPARAM lParam) { return toScreen(hwnd, clientPoint(lParam)); }

// A dropped file's path, fetched whole whatever its length.
std::string droppedPath(HDROP drop, UINT index) {
  // The first call, with no buffer, returns the length without its NUL; passing size + 1 lets the
  // NUL fall into std::string's own terminator.
  std::string path(DragQueryFileA(drop, index, nullptr, 0), '\0');
  DragQueryFileA(drop, index, path.data(), UINT(path.size() + 1));
  return path;
}

class InputHandler {
 public:
  InputHandler(HWND hwnd, ImageWindow& window) : hwnd_(hwnd), window_(window) {}

  // Losing focus in the middle of a drag ends it and frees the capture, so the next move does not
  // drag a window the user has left.
  void onKillFocus() {
    window_.dragging = 0;
    ReleaseCapture();
    SetCursor(programResources.openHandCursor);
  }

  void onPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd_, &paint);
    // A paint between a mouse activation (1) and the release makes activation 3, which clickAction
    // reads as a press that only uncovered the window.
    window_.activation += 2;
    ImageView::paint(dc, window_.displayed, 0, 0);
    EndPaint(hwnd_, &paint);
  }

  bool onMouseMove(LPARAM lParam) {
    if (window_.dragging) {
      const Point point = screenPoint(hwnd_, lParam);
      // An unchanged point moves nothing but still counts as handled.
      if (point == window_.lastDragPoint) return true;
      const Rect rect = readWindowRect(hwnd_);
      // The window moves by the cursor's movement since the last point, keeping its size.
      MoveWindow(hwnd_, rect.left + point.x - window_.lastDragPoint.x,
                 rect.top + point.y - window_.lastDragPoint.y, rect.width(), rect.height(), TRUE);
      window_.lastDragPoint = point;
      return true;
    }
    // Only the logo changes the cursor by position; other windows leave the move to
    // DefWindowProcA.
    if (!window_.isLogo) return false;
    RECT client;
    GetClientRect(hwnd_, &client);
    SetCursor(logoPointsAt(clientPoint(lParam), {client.right, client.bottom})
                  ? programResources.pointingHandCursor
                  : programResources.openHandCursor);
    return true;
  }

  void onLeftButtonDown(LPARAM lParam) {
    SetCapture(hwnd_);
    SetCursor(programResources.grabHandCursor);
    // downPoint is kept for the click test at release, lastDragPoint for the drag's steps.
    window_.downPoint = window_.lastDragPoint = screenPoint(hwnd_, lParam);
    window_.dragging = 1;
  }

  void onLeftButtonUp(WPARAM wParam, LPARAM lParam) {
    window_.dragging = 0;
    ReleaseCapture();
    SetCursor(programResources.openHandCursor);
    const Point point = screenPoint(hwnd_, lParam);
    // The up message's wParam carries the key flags that clickAction tests against kModifierShift
    // and kModifierControl.
    if (isClick(window_.downPoint, point)) window_.clickAction(point, int(wParam));
    // Reset after every release, so each press starts its count afresh.
    window_.activation = 0;
  }

  // Closing ends the record: nothing of it may be touched afterwards.
  void close() {
    // Without an application there is only this window, so closing it ends the program.
    if (window_.app) window_.app->closeWindow(&window_);
    else PostQuitMessage(0);
  }

  bool onKey(WPARAM key) { return perform(commandForKey(uint32_t(key)), uint32_t(key)); }
  bool onCharacter(WPARAM character) {
    return perform(commandForCharacter(uint32_t(character)), uint32_t(character));
  }

  // Carries out a key's or a character's command; code is the key held for the
  // force layout, or the digit of a reduction.  False for no command.  The
  // commands on all windows wait for the window to have joined the application.
  bool perform(InputCommand command, uint32_t code) {
    ViewerApp* app = window_.app;
    switch (command) {
      case InputCommand::None: return false;
      case InputCommand::Attract: if (app) app->forceLayout(code, LayoutMode::Attract); break;
      case InputCommand::Repel: if (app) app->forceLayout(code, LayoutMode::Repel); break;
      case InputCommand::SpreadTopRight: if (app) app->spreadTopRight(); break;
      case InputCommand::SpreadAcross: if (app) app->spreadAcross(); break;
      case InputCommand::ShrinkStackTopRight: if (app) app->shrinkStackTopRight(); break;
      case InputCommand::StackCentre: if (app) app->stackCentre(); break;
      case InputCommand::MoveLeft: moveBy(Arrow::Left); break;
      case InputCommand::MoveUp: moveBy(Arrow::Up); break;
      case InputCommand::MoveRight: moveBy(Arrow::Right); break;
      case InputCommand::MoveDown: moveBy(Arrow::Down); break;
      case InputCommand::Sink: window_.port().sinkToBottom(); break;
      case InputCommand::ShowHelp: window_.port().showHelpDialog(); break;
      case InputCommand::CycleFocus: if (app) app->cycleFocus(&window_); break;
      case InputCommand::Close: close(); break;
      case InputCommand::ToggleTransparency: window_.toggleTransparency(); break;
      case InputCommand::FullSizeAll: if (app) app->fullSizeAll(); break;
      case InputCommand::ReduceAllAtFactor:
        if (app) {
          // code is the digit's character: '4' sets a factor of 4.
          app->reductionFactor = int32_t(code - '0');
          app->reduceAll();
        }
        break;
      case InputCommand::Zoom: {
        const Rect rect = readWindowRect(hwnd_);
        // Zoom acts as a plain click at the window's centre, switching between full size and
        // reduced.
        window_.clickAction({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, 0);
        break;
      }
      case InputCommand::TurnLeft: window_.turnView(kTurnQuarterLeft); break;
      case InputCommand::TurnRight: window_.turnView(kTurnQuarterRight); break;
      case InputCommand::Mirror: window_.turnView(kMirror); break;
      case InputCommand::PauseAnimation: window_.togglePause(); break;
      case InputCommand::StepBack: window_.stepFrame(false); break;
      case InputCommand::StepForward: window_.stepFrame(true); break;
    }
    return true;
  }

  // One arrow step, with the rectangle and the work area read as the key arrives.
  void moveBy(Arrow arrow) {
    const Rect rect = readWindowRect(hwnd_);
    // arrowMove may give no point, and then the window stays where it is.
    if (const std::optional<Point> to = arrowMove(arrow, rect, readWorkArea()))
      MoveWindow(hwnd_, to->x, to->y, rect.width(), rect.height(), TRUE);
  }

  void acceptDrop(HDROP drop) {
    // The drop goes back to the shell however this ends, a failed path copy included.
    const std::unique_ptr<std::remove_pointer_t<HDROP>, decltype(&DragFinish)> finish(drop, &DragFinish);
    // Index 0xFFFFFFFF asks DragQueryFileA for the number of dropped files instead of a path.
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    // One file on a full-size window, or any drop before the window has joined the application,
    // replaces this window's picture at the drop point; otherwise each file opens a window of its
    // own.
    if ((count == 1 && !window_.isReduced) || !window_.app) {
      POINT point;
      DragQueryPoint(drop, &point);
      ClientToScreen(hwnd_, &point);
      window_.loadImage(droppedPath(drop, 0).c_str(), {point.x, point.y});
    } else {
      for (UINT i = 0; i < count; ++i) window_.app->openWindow(droppedPath(drop, i).c_str(), SW_SHOW);
    }
  }

  LRESULT onOpenRequest(const COPYDATASTRUCT* request) {
    // An empty or missing buffer is answered with its own code, distinct from 0 and from a window
    // handle.
    if (!request->lpData || request->cbData == 0) return kOpenRequestWithoutText;
    const char* text = static_cast<const char*>(request->lpData);
    // At most cbData bytes, ended with a NUL whether or not the sender sent one.
    if (!window_.keepRequestPath(text, request->cbData)) return kOpenRequestOutOfMemory;
    // Before joining the application the path is kept but not opened, and the sender gets 0.
    if (!window_.app) return 0;
    ImageWindow* opened = window_.app->openWindow(window_.requestPath.c_str(), SW_SHOW);
    // The sender gets the new window's handle as the result, or 0 when none opened.
    return opened ? reinterpret_cast<LRESULT>(windowHandle(*opened)) : 0;
  }

 private:
  HWND hwnd_;
  ImageWindow& window_;
};

LRESULT handleMessage(HWND hwnd, ImageWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
  InputHandler input(hwnd, *window);
  switch (message) {
    case WM_KILLFOCUS: input.onKillFocus(); return 0;
    case WM_PAINT: input.onPaint(); return 0;
    case WM_MOUSEACTIVATE: window->activation = 1; return 0;
    case WM_KEYDOWN: if (input.onKey(wParam)) return 0; break;
    case WM_CHAR: if (input.onCharacter(wParam)) return 0; break;
    case WM_MOUSEMOVE: if (input.onMouseMove(lParam)) return 0; break;
    case WM_LBUTTONDOWN: input.onLeftButtonDown(lParam); return 0;
    case WM_LBUTTONUP: input.onLeftButtonUp(wParam, lParam); return 0;
    case WM_RBUTTONUP: input.close(); return 0;
    // The system's close command (Alt+F4) closes through the list, so it stays true.
    case WM_CLOSE: input.close(); return 0;
    case WM_DROPFILES: input.acceptDrop(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_TIMER:
      // Any other timer goes to DefWindowProcA.
      if (wParam != kAnimationTimer) break;
      window->animationTick();
      return 0;
    case WM_SIZE:
      // break rather than return, so DefWindowProcA also handles the size change.
      window->setMinimised(wParam == SIZE_MINIMIZED);
      break;
    case WM_COPYDATA: return input.onOpenRequest(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The record pointer is the one kept in the window's user data; null until it has been stored
  // there.
  auto* window = reinterpret_cast<ImageWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Messages sent while the window is being created find no record yet.
  if (!window) return DefWindowProcA(hwnd, message, wParam, lParam);
  return guardedMessage(0, [&] { return handleMessage(hwnd, window, message, wParam, lParam); });
}
