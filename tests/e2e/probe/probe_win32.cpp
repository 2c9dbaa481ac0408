// vemlo-probe: lists the image windows of the running viewer as the window
// system sees them, top of the Z order first, one line each:
//   HWND LEFT TOP RIGHT BOTTOM visible|hidden foreground|- shaped|- PID
// The end-to-end tests read the Z order, the foreground and the shapes with it,
// which X alone cannot tell (there is no window manager to restack windows).
#include <windows.h>

#include <cstdio>

int main() {
  const HWND foreground = GetForegroundWindow();
  for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, "vemlo") != 0) continue;
    RECT rect;
    GetWindowRect(window, &rect);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const bool shaped = GetWindowRgn(window, region) != ERROR;
    DeleteObject(region);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    std::printf("%p %ld %ld %ld %ld %s %s %s %lu\n", static_cast<void*>(window), rect.left, rect.top,
                rect.right, rect.bottom, IsWindowVisible(window) ? "visible" : "hidden",
                window == foreground ? "foreground" : "-", shaped ? "shaped" : "-", processId);
  }
  return 0;
}
