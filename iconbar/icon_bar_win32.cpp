/*
 * Runs the icon bar's Win32 window: creating it, loading its normal, mouse-over and pressed strips
 * from GIF resources, painting, and acting on mouse, key and timer messages. Mouse and timer
 * messages pass through handleBarMessage to the IconBar's on-methods. Each of those asks a plan
 * function for a list of BarActions, and apply carries them out against the window in order.
 * loadStrips has to follow create, because it moves and shows hwnd. The window's user data leads
 * iconBarProc back to its IconBar, and drawImageRect serves both the full repaint and each
 * single-button redraw.
 */
#include "iconbar/icon_bar_win32.h"

#include "app/callback_guard_win32.h"
#include "app/program_resources_win32.h"
#include "app/window_class_win32.h"
#include "iconbar/icon_bar.h"
#include "image/decode/gif_decoder.h"
#include "image/image_view_win32.h"
#include "window/mouse_message_win32.h"

namespace {

// Decodes the "GIF" resource of the program's own module, or nothing.
RasterImage* decodeStrip(uint16_t id) {
  // A missing resource leaves data null, and the decoder is then never called.
  const ResourceBytes bytes = findResourceBytes(GetModuleHandleA(nullptr), id, "GIF");
  return bytes.data ? decodeGif(bytes.data, bytes.size) : nullptr;
}


// For this unowned popup, left and top are screen coordinates; the current width and height are
// read back from GetWindowRect.
void moveKeepingSize(HWND hwnd, int32_t left, int32_t top) {
  RECT rect;
  GetWindowRect(hwnd, &rect);
  MoveWindow(hwnd, left, top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

// Takes the steps of one event in order.  A fired command may send messages
// back to the bar; the state they meet is already the event's final one.
void apply(IconBar& bar, const BarActions& actions) {
  HWND hwnd = bar.hwnd;
  for (const BarAction& action : actions) {
    switch (action.kind) {
      case BarAction::DrawButton: bar.drawButton(action.first, action.second); break;
      // Timer id 1 is the only timer the bar uses, and KillTimer below stops that same one; first
      // holds the period in milliseconds.
      case BarAction::SetTimer: SetTimer(hwnd, 1, UINT(action.first), nullptr); break;
      case BarAction::KillTimer: KillTimer(hwnd, 1); break;
      case BarAction::Capture: SetCapture(hwnd); break;
      case BarAction::ReleaseCapture: ReleaseCapture(); break;
      case BarAction::Fire:
        // The button index goes in the last argument; the zeros fill the message and wParam places
        // that key events use.
        if (bar.handler) bar.handler(bar.handlerContext, kBarButton, 0, 0, uint32_t(action.first));
        break;
      case BarAction::MoveWindow: moveKeepingSize(hwnd, action.first, action.second); break;
    }
  }
}

void paintBar(HWND hwnd, IconBar& bar) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  // Always the normal strip: a highlight or press is not restored by a repaint.
  drawImageRect(dc, bar.bar, nullptr);
  EndPaint(hwnd, &paint);
}

}  // namespace

void IconBar::create(HINSTANCE instance) {
  registerPopupClass(instance, "iconbar", iconBarProc,
                     LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));  // IDC_ARROW

  // Unowned and not a tool window: the task bar lists it, for restoring it.
  hwnd = CreateWindowExA(WS_EX_TOPMOST, "iconbar", "vemlo icon bar", WS_POPUP, 100, 100, 200, 200,
                         nullptr, nullptr, instance, nullptr);
  // On failure hwnd stays null and no user data is set, so iconBarProc passes every message on to
  // DefWindowProcA.
  if (!hwnd) {
    showSystemError("CreateWindow");
    return;
  }
  // iconBarProc reads this pointer back for every message, so the IconBar has to outlive its
  // window.
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// The strips are decoded in order, and the first failure stops with a message box; strips already
// decoded stay set and the window is never shown.
void IconBar::loadStrips(uint16_t normal, uint16_t mouseOver, uint16_t mouseDown) {
  const struct {
    RasterImage** strip;
    uint16_t id;
    const char* failure;
  } strips[] = {{&bar, normal, "Failed to decode bar image"},
                {&barmo, mouseOver, "Failed to decode barmo image"},
                {&barmd, mouseDown, "Failed to decode barmd image"}};
  for (const auto& strip : strips) {
    *strip.strip = decodeStrip(strip.id);
    if (!*strip.strip) {
      MessageBoxA(nullptr, strip.failure, "IconBar", MB_OK);
      return;
    }
  }
  RECT workArea;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
  // The normal strip sets the window's size. For example, a 400-pixel strip on a 1920-pixel work
  // area puts the bar at x = (1920 − 400) / 2 = 760, at the top.
  const int32_t width = bar->header.biWidth, height = bar->height;
  // No repaint here (FALSE); the show, invalidate and update that follow paint it.
  MoveWindow(hwnd, (workArea.right - width) / 2, 0, width, height, FALSE);
  ShowWindow(hwnd, SW_SHOW);
  InvalidateRect(hwnd, nullptr, TRUE);
  // UpdateWindow sends WM_PAINT at once, so the normal strip appears without waiting on the queue.
  UpdateWindow(hwnd);
}

void IconBar::drawButton(int32_t index, int32_t strip) {
  // Indexed directly by strip number, in the order normal, mouse-over, pressed.
  RasterImage* const strips[] = {bar, barmo, barmd};
  // An index or strip outside range draws nothing, so an action naming no button does no harm.
  if (index < 0 || index >= buttonCount || strip < kStripNormal || strip > kStripMouseDown) return;
  const Rect& button = buttons[index];
  const RECT rect = {button.left, button.top, button.right, button.bottom};
  HDC dc = GetDC(hwnd);
  // Only the button's rectangle of the chosen strip is copied, at the same place, so all three
  // strips share one layout.
  drawImageRect(dc, strips[strip], &rect);
  ReleaseDC(hwnd, dc);
}

void IconBar::onMouseMove(int32_t x, int32_t y) {
  // Both the client point and its screen position go to the plan; a MoveWindow action it returns
  // is applied in screen coordinates.
  apply(*this, planMouseMove({x, y}, toScreen(hwnd, {x, y})));
}

void IconBar::onButtonDown(int32_t x, int32_t y) {
  apply(*this, planButtonDown({x, y}, toScreen(hwnd, {x, y})));
}

void IconBar::onButtonUp(int32_t x, int32_t y) { apply(*this, planButtonUp({x, y})); }

void IconBar::onTimer() { apply(*this, planTimer()); }

void drawImageRect(HDC dc, RasterImage* image, const RECT* rect) {
  if (!image) return;
  // A palette is selected only below 16 bits per pixel, where pixels index a colour table.
  if (image->header.biBitCount < 16) {
    ImageView::ensurePalette(image);
    if (!SelectPalette(dc, image->palette, FALSE)) showSystemError("SelectPalette");
    if (RealizePalette(dc) == GDI_ERROR) showSystemError("RealizePalette");
  }
  const RECT whole = {0, 0, image->header.biWidth, image->height};
  const RECT& area = rect ? *rect : whole;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(&image->header);
  // Source and destination coordinates are the same. All of the image's scan lines are offered, so
  // any rectangle within it can be read.
  if (!SetDIBitsToDevice(dc, area.left, area.top, DWORD(area.right - area.left),
                         DWORD(area.bottom - area.top), area.left, area.top, 0,
                         UINT(image->height), image->bits, info, DIB_RGB_COLORS))
    showSystemError("SetDIBitsToDevice");
}

namespace {

LRESULT handleBarMessage(HWND hwnd, IconBar* bar, UINT message, WPARAM wParam, LPARAM lParam) {
  // Decoded for every message, but only the mouse cases use it.
  const Point point = clientPoint(lParam);
  switch (message) {
    case WM_PAINT: paintBar(hwnd, *bar); return 0;
    case WM_KILLFOCUS: return 0;
    case WM_MOUSEACTIVATE: return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
      if (bar->handler)
        bar->handler(bar->handlerContext, kBarKey, message, uint32_t(wParam), uint32_t(lParam));
      return 0;
    case WM_TIMER: bar->onTimer(); return 0;
    case WM_MOUSEMOVE: bar->onMouseMove(point.x, point.y); return 0;
    case WM_LBUTTONDOWN: bar->onButtonDown(point.x, point.y); return 0;
    case WM_LBUTTONUP: bar->onButtonUp(point.x, point.y); return 0;
    // A right click minimises the bar; its task bar entry brings it back.
    case WM_RBUTTONUP: ShowWindow(hwnd, SW_MINIMIZE); return 0;
  }
  // WM_LBUTTONDBLCLK included: the second press of a double click presses nothing.
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK iconBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* bar = reinterpret_cast<IconBar*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Messages sent while the window is being created find no record yet.
  if (!bar) return DefWindowProcA(hwnd, message, wParam, lParam);
  return guardedMessage(0, [&] { return handleBarMessage(hwnd, bar, message, wParam, lParam); });
}
