// ViewerApp: the application object.  It owns every image window record in the
// order of opening and holds the reduction factor that every reduced view uses.
#pragma once

#include <cstdint>
#include <vector>

#include "iconbar/icon_bar.h"
#include "layout/force_layout.h"
#include "layout/random_order.h"
#include "window/image_window.h"
#include "window/window_port.h"

class ViewerApp {
 public:
  ViewerApp(AppPort& windowSystem, const BuiltInImages& builtIns, uint32_t ownProcessId);
  // Destroys every record, first to last; their windows go with the process.
  ~ViewerApp();
  ViewerApp(const ViewerApp&) = delete;
  ViewerApp& operator=(const ViewerApp&) = delete;

  // Opens a window for path (empty: the logo) and appends it.  Nothing, and no
  // entry in the list, when its window could not be created.
  ImageWindow* openWindow(const char* path, int showCommand);
  // Destroys the window and its record; the next window of the list (or the
  // first) comes to the foreground, and the program ends after the last.
  void closeWindow(ImageWindow* window);
  // The foreground moves to the next window of the list, or the previous one
  // while Shift is held; a window not in the list is ignored.
  void cycleFocus(ImageWindow* window);

  // Every window, in list order, to its reduced view at reductionFactor,
  // keeping its centre; callers set the factor first.
  void reduceAll();
  // Every window, in list order, to full size around its present centre.
  void fullSizeAll();

  // A random permutation of the window indices, seeded from the clock.
  std::vector<int32_t> randomOrder();
  // Every window centred in the work area, raised in random order.
  void stackCentre();
  // Every window's centre at a random point of the work area, raised in random order.
  void spreadAcross();
  // Every window's centre at a random point of the square at the top-right corner.
  void spreadTopRight();
  // Every window centred on (W − 32, 32), then all reduced at factor 8.
  void shrinkStackTopRight();
  // Up to five passes in which every window in turn takes the one-pixel step
  // that best lowers (Repel) or raises (Attract) the potential.  Moves nothing
  // while a repaint is pending; stops when the watched key (0: none) is up.
  void forceLayout(uint32_t keyCode, LayoutMode mode);

  // Creates the icon bar, lays out its 18 buttons over the strips and installs
  // onBarCommand; without a decoded normal strip the bar gets no buttons.
  void setupIconBar(HINSTANCE__* instance);
  // The bar's callback, with this ViewerApp as context: runs a button's
  // command, or hands a key typed on the bar to the top image window.
  static void onBarCommand(void* context, int32_t kind, uint32_t message, uint32_t wParam,
                           uint32_t value);
  // The image window of this process highest in the Z order, or nothing.
  HWND__* findTopImageWindow() const;

  std::vector<ImageWindow*> windows;  // owned
  int32_t reductionFactor = 8;
  IconBar iconBar;
  uint32_t processId;

 private:
  // Places every window in random order at the origin `place` gives for its size.
  template <typename Place>
  void placeInRandomOrder(Place place);

  AppPort& windowSystem_;
  BuiltInImages builtIns_;
  RandomGenerator random_;
};
