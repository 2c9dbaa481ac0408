// The cost of one force-layout call (at most five passes over every window, each
// weighing five steps against every other window) as the window count grows.
// The window system is a list of rectangles, so only the layout itself is timed.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/viewer_app.h"

namespace {

class RectanglePort : public WindowPort {
 public:
  Rect windowRect() const override { return rect; }
  Rect workArea() const override { return {0, 0, 1920, 1080}; }
  Rect helpDialogRect() const override { return {}; }
  void show(int) override {}
  void destroy() override {}
  void showHelpDialog() override {}
  void moveWindow(Point origin, Size size) override {
    rect = {origin.x, origin.y, origin.x + size.width, origin.y + size.height};
  }
  void placeOnTop(Point origin, Size size) override { moveWindow(origin, size); }
  void sinkToBottom() override {}
  void repaintNow() override {}
  void removeRegion(bool) override {}
  void applyRegion(WRegion&) override {}
  void paintNow(RasterImage*) override {}
  void bringToForeground() override {}
  void setCursor(Cursor) override {}
  const DisplayColour& displayColour() override { return display; }
  void wakeAfter(int64_t) override {}
  void cancelWake() override {}
  int64_t steadyMilliseconds() const override { return 0; }
  RasterImage* decodeWithSystemCodecs(const char*) override { return nullptr; }

  Rect rect = {};
  DisplayColour display;
};

class RectangleSystem : public AppPort {
 public:
  std::unique_ptr<WindowPort> createWindowPort(ImageWindow&) override {
    return std::make_unique<RectanglePort>();
  }
  void postQuit() override {}
  bool shiftHeld() const override { return false; }
  Rect workArea() const override { return {0, 0, 1920, 1080}; }
  bool paintPending() const override { return false; }
  bool keyHeld(uint32_t) const override { return true; }
  ClockReading now() const override { return {0, 0}; }
};

void forceLayoutCall(benchmark::State& state) {
  RectangleSystem system;
  // No built-in pictures: every window stays a bare rectangle.
  ViewerApp app(system, BuiltInImages{}, 1);
  RandomGenerator random;
  random.seed(7);
  for (int64_t i = 0; i < state.range(0); ++i) {
    ImageWindow* window = app.openWindow("", 0);
    const int32_t x = random.draw() % 1800, y = random.draw() % 960;
    window->port().moveWindow({x, y}, {40 + random.draw() % 200, 30 + random.draw() % 150});
  }
  for (auto _ : state) app.forceLayout(0x20, state.range(1) ? LayoutMode::Attract : LayoutMode::Repel);
  state.SetLabel(state.range(1) ? "attract" : "repel");
}

}  // namespace

BENCHMARK(forceLayoutCall)
    ->ArgsProduct({{50, 200, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
