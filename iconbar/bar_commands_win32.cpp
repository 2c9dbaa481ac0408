// The application's side of the icon bar on Win32: setting it up, the callback
// behind its buttons and keys, and the search for the top image window.
#include <windows.h>

#include <cstring>

#include "app/viewer_app.h"
#include "iconbar/bar_commands.h"
#include "resources/resource_ids.h"
#include "window/image_window_win32.h"

namespace {

class Win32BarWindowActions : public BarWindowActions {
 public:
  explicit Win32BarWindowActions(ViewerApp& app) : app_(app) {}

  // The record of the top image window of this process, or nothing.
  ImageWindow* topImageWindow() const {
    HWND top = app_.findTopImageWindow();
    return top ? reinterpret_cast<ImageWindow*>(GetWindowLongPtrA(top, GWLP_USERDATA)) : nullptr;
  }

  // Raised first, then put at the bottom as the window itself sinks (S, Shift-click).
  void sinkTopImageWindow() override {
    if (ImageWindow* top = topImageWindow()) {
      BringWindowToTop(windowHandle(*top));
      top->port().sinkToBottom();
    }
  }

  void toggleTopImageWindowTransparency() override {
    if (ImageWindow* top = topImageWindow()) top->toggleTransparency();
  }

  void minimiseBar() override { ShowWindow(app_.iconBar.hwnd, SW_MINIMIZE); }

 private:
  ViewerApp& app_;
};

}  // namespace

void ViewerApp::setupIconBar(HINSTANCE instance) {
  iconBar.create(instance);
  iconBar.loadStrips(IDR_BAR_GIF, IDR_BARMO_GIF, IDR_BARMD_GIF);
  if (!iconBar.bar) return;
  layOutBarButtons(iconBar);
  iconBar.setHandler(this, onBarCommand);
}

void ViewerApp::onBarCommand(void* context, int32_t kind, uint32_t message, uint32_t wParam,
                             uint32_t value) {
  auto& app = *static_cast<ViewerApp*>(context);
  if (kind == kBarKey) {
    // Only the key goes on, posted: the message loop's TranslateMessage makes
    // its character at the image window, as for a key typed there.  Handing on
    // the bar's own WM_CHAR as well would deliver every character twice, and
    // a toggle (T, 0) would undo itself.
    if (message != WM_KEYDOWN) return;
    if (HWND top = app.findTopImageWindow()) PostMessageA(top, message, wParam, LPARAM(value));
  } else if (kind == kBarButton) {
    Win32BarWindowActions window(app);
    runBarButton(app, value, window);
  }
}

HWND ViewerApp::findTopImageWindow() const {
  if (windows.empty()) return nullptr;
  // The walk visits each top-level window once, from the top of the Z order
  // (always-on-top windows included) down to the last.
  for (HWND candidate = GetWindow(windowHandle(*windows.front()), GW_HWNDFIRST); candidate;
       candidate = GetWindow(candidate, GW_HWNDNEXT)) {
    DWORD process = 0;
    GetWindowThreadProcessId(candidate, &process);
    if (process != processId) continue;
    char title[32] = "";
    GetWindowTextA(candidate, title, 31);
    if (std::strcmp(title, "vemlo") == 0) return candidate;
  }
  return nullptr;
}
