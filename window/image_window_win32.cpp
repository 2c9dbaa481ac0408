/*
 * Implements the window and application ports over Win32 by passing each port call to one or two
 * window-system calls on the handle the port holds, so the image window's decisions stay in code
 * that never touches the system. Win32AppPort::createWindowPort builds a port with no handle,
 * creates a hidden tool window of the class "vemlo", stores the ImageWindow record's address in
 * the window's user data, and only then attaches the handle. windowHandle gets that handle back
 * from a record whose port came from here. Rectangles are read from the system on every call and
 * never cached.
 */
#include "window/image_window_win32.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "app/program_resources_win32.h"
#include "app/window_class_win32.h"
#include "image/decode/system_codecs_win32.h"
#include "image/image_view_win32.h"
#include "window/display_colour_win32.h"
#include "window/image_window_input_win32.h"

// GetWindowRect's result is not checked; if it fails, the zero-filled RECT comes back as an empty
// rectangle at the origin.
Rect readWindowRect(HWND window) {
  RECT rect = {};
  GetWindowRect(window, &rect);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

Rect readWorkArea() {
  RECT rect = {};
  // SPI_GETWORKAREA gives the primary monitor's work area, the screen less the taskbar, in screen
  // coordinates.
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &rect, 0);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

Rect Win32WindowPort::windowRect() const { return readWindowRect(window_); }
Rect Win32WindowPort::workArea() const { return readWorkArea(); }
Rect Win32WindowPort::helpDialogRect() const { return readWindowRect(helpDialog()); }

// UpdateWindow paints at once if the window has an update region, instead of waiting for WM_PAINT
// to come through the queue.
void Win32WindowPort::show(int showCommand) {
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
}

void Win32WindowPort::destroy() { DestroyWindow(window_); }
void Win32WindowPort::showHelpDialog() { ShowWindow(helpDialog(), SW_SHOW); }

void Win32WindowPort::moveWindow(Point origin, Size size) {
  MoveWindow(window_, origin.x, origin.y, size.width, size.height, TRUE);
}

void Win32WindowPort::placeOnTop(Point origin, Size size) {
  SetWindowPos(window_, HWND_TOP, origin.x, origin.y, size.width, size.height, 0);
}

void Win32WindowPort::sinkToBottom() {
  // Without SWP_NOACTIVATE, Wine activates the window again, which raises it
  // straight back to the top; on Windows the flag changes nothing visible.
  SetWindowPos(window_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32WindowPort::repaintNow() {
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
}

void Win32WindowPort::removeRegion(bool redraw) { SetWindowRgn(window_, nullptr, redraw); }
void Win32WindowPort::applyRegion(WRegion& shape) { shape.applyRegion(window_); }

void Win32WindowPort::paintNow(RasterImage* image) {
  HDC dc = GetDC(window_);
  ImageView::paint(dc, image, 0, 0);
  ReleaseDC(window_, dc);
}

void Win32WindowPort::bringToForeground() { SetForegroundWindow(window_); }

void Win32WindowPort::setCursor(Cursor cursor) {
  SetCursor(cursor == Cursor::Wait ? LoadCursorA(nullptr, MAKEINTRESOURCEA(32514))  // IDC_WAIT
                                   : programResources.openHandCursor);
}

const DisplayColour& Win32WindowPort::displayColour() { return displayColourOf(window_); }

// A second SetTimer call with the same window and kAnimationTimer id replaces the pending timer,
// which is how a new wakeAfter takes the place of the old one; the period is capped at
// USER_TIMER_MAXIMUM before it is narrowed to UINT.
void Win32WindowPort::wakeAfter(int64_t milliseconds) {
  // The system raises shorter periods to its minimum of 10 ms itself.
  SetTimer(window_, kAnimationTimer, UINT(std::min<int64_t>(milliseconds, USER_TIMER_MAXIMUM)), nullptr);
}

void Win32WindowPort::cancelWake() { KillTimer(window_, kAnimationTimer); }

// The steady clock's epoch is unspecified, so only differences between two readings mean anything.
int64_t Win32WindowPort::steadyMilliseconds() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

RasterImage* Win32WindowPort::decodeWithSystemCodecs(const char* path) { return loadWithSystemCodecs(path); }

std::unique_ptr<WindowPort> Win32AppPort::createWindowPort(ImageWindow& record) {
  // The port first: once the window reaches the record, nothing may fail.
  std::unique_ptr<Win32WindowPort> port(new (std::nothrow) Win32WindowPort(nullptr));
  // The nothrow new gives null instead of throwing, which keeps createWindowPort's never-throws
  // promise; this is the silent failure.
  if (!port) return nullptr;
  registerPopupClass(instance_, "vemlo", windowProc, programResources.openHandCursor);

  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, "vemlo", "vemlo", WS_POPUP, 100, 100, 200, 200,
                                nullptr, nullptr, instance_, nullptr);
  // On this path and on any later return of nullptr, the unique_ptr frees the unattached port.
  if (!window) {
    showSystemError("CreateWindow");
    return nullptr;
  }
  // Messages sent during CreateWindowExA itself arrive before this line runs, while the user data
  // is still 0.
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&record));
  DragAcceptFiles(window, TRUE);
  // Attaching comes after every step that can fail, so a returned port always holds a live window.
  port->attach(window);
  return port;
}

void Win32AppPort::postQuit() { PostQuitMessage(0); }
// The high bit of GetKeyState means the key was down as of the message being handled, not
// necessarily at this instant.
bool Win32AppPort::shiftHeld() const { return GetKeyState(VK_SHIFT) & 0x8000; }
Rect Win32AppPort::workArea() const { return readWorkArea(); }
// QS_PAINT is set while a WM_PAINT is pending for any window of the calling thread.
bool Win32AppPort::paintPending() const { return GetQueueStatus(QS_PAINT) != 0; }
// GetAsyncKeyState reads the key's physical state at this moment, unlike GetKeyState in shiftHeld.
bool Win32AppPort::keyHeld(uint32_t virtualKey) const {
  return GetAsyncKeyState(int(virtualKey)) & 0x8000;
}

// For example, 5250 ms since the epoch reads as 5 seconds and 250 milliseconds.
AppPort::ClockReading Win32AppPort::now() const {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
  return {milliseconds / 1000, int32_t(milliseconds % 1000)};
}

// The static_cast is valid only for a record whose port was made by
// Win32AppPort::createWindowPort.
HWND windowHandle(ImageWindow& window) {
  return static_cast<Win32WindowPort&>(window.port()).handle();
}
