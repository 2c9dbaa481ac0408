// The arrangements that move every window at once.
#include "app/viewer_app.h"
#include "layout/arrangement_positions.h"

// The random arrangements use the order this returns and then keep drawing from the same
// generator. An empty order, given for too many windows or short memory, moves nothing.
std::vector<int32_t> ViewerApp::randomOrder() {
  const AppPort::ClockReading clock = windowSystem_.now();
  return randomOrderAt(windows.size(), clock.seconds, clock.milliseconds, random_);
}

template <typename Place>
void ViewerApp::placeInRandomOrder(Place place) {
  const std::vector<int32_t> order = randomOrder();
  const Rect workArea = windowSystem_.workArea();
  for (const int32_t index : order) {
    WindowPort& port = windows[size_t(index)]->port();
    const Rect rect = port.windowRect();
    const Size size = {rect.width(), rect.height()};
    // Each window keeps its size; place chooses only its origin, measured against the work area's
    // right and bottom edges.
    port.placeOnTop(place(size, workArea.right, workArea.bottom), size);
  }
}

void ViewerApp::stackCentre() { placeInRandomOrder(stackCentreOrigin); }

void ViewerApp::spreadAcross() {
  placeInRandomOrder([this](Size size, int32_t W, int32_t H) {
    // The draws are taken one window at a time in the visiting order, so the clock seed fixes
    // every position.
    const int32_t draw1 = random_.draw(), draw2 = random_.draw();
    return spreadAcrossOrigin(draw1, draw2, size, W, H);
  });
}

void ViewerApp::spreadTopRight() {
  placeInRandomOrder([this](Size size, int32_t W, int32_t H) {
    const int32_t draw1 = random_.draw(), draw2 = random_.draw();
    return spreadTopRightOrigin(draw1, draw2, size, W, H);
  });
}

void ViewerApp::shrinkStackTopRight() {
  const int32_t W = windowSystem_.workArea().right;
  for (ImageWindow* window : windows) {
    const Rect rect = window->port().windowRect();
    const Size size = {rect.width(), rect.height()};
    window->port().moveWindow(shrinkStackOrigin(size, W), size);
  }
  // The windows are moved first and only then reduced to one eighth.
  reductionFactor = 8;
  reduceAll();
}

// Runs up to five passes. Each window tries staying put and four one-pixel steps, then takes the
// lowest potential when repelling and the highest when attracting.
void ViewerApp::forceLayout(uint32_t keyCode, LayoutMode mode) {
  const Rect workArea = windowSystem_.workArea();
  // Nothing moves while a paint is pending.
  if (windowSystem_.paintPending()) return;
  // Runs on every key repeat and every tick of a held bar button: nothing
  // here allocates.
  for (int pass = 0; pass < 5; ++pass) {
    // A key code of 0 ties the layout to no key. Otherwise the layout stops once the key is
    // released.
    if (keyCode && !windowSystem_.keyHeld(keyCode)) return;
    int moves = 0;
    for (size_t k = 0; k < windows.size(); ++k) {
      const Rect rect = windows[k]->port().windowRect();
      const Point centre = centreOf(rect);
      Point candidates[kStepCount];
      uint32_t values[kStepCount];
      for (size_t s = 0; s < kStepCount; ++s) {
        candidates[s] = {centre.x + kLayoutSteps[s].x, centre.y + kLayoutSteps[s].y};
        values[s] = mode == LayoutMode::Repel ? wallTerms(candidates[s], workArea.right, workArea.bottom) : 0;
      }
      // Nothing moves while window k weighs its steps, so each other window is
      // read once and weighed against all of them; the wrapping sums do not
      // depend on the order of their terms.
      for (size_t j = 0; j < windows.size(); ++j) {
        if (j == k) continue;
        const Point other = centreOf(windows[j]->port().windowRect());
        for (size_t s = 0; s < kStepCount; ++s) values[s] += pairTerm(other, candidates[s]);
      }
      uint32_t best = mode == LayoutMode::Repel ? UINT32_MAX : 0;
      size_t bestStep = 0;
      for (size_t s = 0; s < kStepCount; ++s) {
        // The comparisons are strict, so the first best step wins. For example, with Repel values
        // {90, 90, 80, 95, 80}, step 2 wins.
        if (mode == LayoutMode::Repel ? values[s] < best : values[s] > best) {
          best = values[s];
          bestStep = s;
        }
      }
      // Step 0 stays put, so a window moves only when some step is strictly better.
      if (bestStep == 0) continue;
      const Point step = kLayoutSteps[bestStep];
      // The move takes effect at once, so the windows after k in this pass weigh its new centre.
      windows[k]->port().moveWindow({rect.left + step.x, rect.top + step.y},
                                    {rect.width(), rect.height()});
      ++moves;
    }
    // A pass that moves nothing has settled the layout.
    if (moves == 0) return;
  }
}
