#include "app/viewer_app.h"

#include <algorithm>
#include <memory>
#include <new>

ViewerApp::ViewerApp(AppPort& windowSystem, const BuiltInImages& builtIns, uint32_t ownProcessId)
    : processId(ownProcessId), windowSystem_(windowSystem), builtIns_(builtIns) {}

ViewerApp::~ViewerApp() {
  for (ImageWindow* window : windows) delete window;
}

ImageWindow* ViewerApp::openWindow(const char* path, int showCommand) {
  // Room in the list comes first: once the window exists, joining must not fail.
  try {
    windows.reserve(windows.size() + 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  std::unique_ptr<ImageWindow> window(new (std::nothrow) ImageWindow(builtIns_));
  // A record without a window stays out of the list: otherwise closing every
  // visible window would no longer end the program.
  if (!window || !window->create(windowSystem_, path, showCommand)) return nullptr;
  window->app = this;
  windows.push_back(window.get());
  return window.release();
}

void ViewerApp::closeWindow(ImageWindow* window) {
  const auto position = std::find(windows.begin(), windows.end(), window);
  if (position == windows.end()) return;
  // The window goes first: the messages its destruction sends still find the record.
  window->port().destroy();
  const size_t index = size_t(position - windows.begin());
  windows.erase(position);
  delete window;
  if (windows.empty()) {
    windowSystem_.postQuit();
    return;
  }
  windows[index < windows.size() ? index : 0]->port().bringToForeground();
}

void ViewerApp::cycleFocus(ImageWindow* window) {
  const auto position = std::find(windows.begin(), windows.end(), window);
  if (position == windows.end()) return;
  const size_t index = size_t(position - windows.begin()), count = windows.size();
  const size_t target = windowSystem_.shiftHeld() ? (index + count - 1) % count : (index + 1) % count;
  windows[target]->port().bringToForeground();
}
