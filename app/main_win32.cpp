// Start-up entry for now: one borderless window showing a built-in test card,
// drawn through ImageView.  It proves the toolchain and the Wine run end to end.
#include <windows.h>

#include "app/test_card.h"
#include "image/image_view_win32.h"

namespace {

RasterImage* shownImage = nullptr;

LRESULT CALLBACK cardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      ImageView::paint(dc, shownImage, 0, 0);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) DestroyWindow(window);
      return 0;
    case WM_RBUTTONUP:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  shownImage = makeTestCard();
  if (!shownImage) return 1;

  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = cardProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  windowClass.lpszClassName = "vemlo";
  if (!RegisterClassA(&windowClass)) return 1;

  RECT workArea;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
  const int width = shownImage->header.biWidth, height = shownImage->height;
  HWND window = CreateWindowA("vemlo", "vemlo", WS_POPUP,
                              workArea.left + (workArea.right - workArea.left - width) / 2,
                              workArea.top + (workArea.bottom - workArea.top - height) / 2,
                              width, height, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, showCommand);
  UpdateWindow(window);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  freeRasterImage(shownImage);
  return 0;
}
