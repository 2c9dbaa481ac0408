// The arrangements that change every window's view at once.
#include "app/viewer_app.h"

void ViewerApp::reduceAll() {
  for (ImageWindow* window : windows) window->showReduced({-1, -1});
}

void ViewerApp::fullSizeAll() {
  for (ImageWindow* window : windows) {
    const Rect rect = window->port().windowRect();
    window->showFullSize({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
  }
}
