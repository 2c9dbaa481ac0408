/*
 * Keeps the icon bar's 18 buttons as one table and turns a pressed button's index into its action.
 * barButtonRects derives each rectangle from a fixed list of right edges and the strip's size.
 * layOutBarButtons hands those rectangles to the bar and then marks the repeating buttons.
 * runBarButton looks the index up in the table and calls either the ViewerApp or the window-bound
 * actions.
 */
#include "iconbar/bar_commands.h"

#include "app/viewer_app.h"

namespace {

// Right edges (exclusive) of buttons 0 to 16; each next button starts one column on.
constexpr int32_t buttonRightEdges[kBarButtonCount - 1] = {
    18, 43, 66, 84, 100, 127, 158, 182, 197, 207, 217, 227, 237, 247, 257, 267, 280};
// Columns 281 to 325 hold the grip, which is no button.
constexpr int32_t kMinimiseButtonLeft = 326;

}  // namespace

// Entry i is the command behind rectangle i of barButtonRects, so reordering entries moves
// commands between buttons.
const BarButton kBarButtons[kBarButtonCount] = {
    {BarCommand::Repel, 0, true},
    {BarCommand::Attract, 0, true},
    {BarCommand::SpreadTopRight, 0, false},
    {BarCommand::SpreadAcross, 0, false},
    {BarCommand::StackCentre, 0, false},
    {BarCommand::ShrinkStackTopRight, 0, false},
    {BarCommand::SinkTopWindow, 0, false},
    {BarCommand::ToggleTopWindowTransparency, 0, false},
    {BarCommand::FullSizeAll, 0, false},
    {BarCommand::ReduceAll, 2, false},
    {BarCommand::ReduceAll, 3, false},
    {BarCommand::ReduceAll, 4, false},
    {BarCommand::ReduceAll, 5, false},
    {BarCommand::ReduceAll, 6, false},
    {BarCommand::ReduceAll, 7, false},
    {BarCommand::ReduceAll, 8, false},
    {BarCommand::ReduceAll, 9, false},
    {BarCommand::MinimiseBar, 0, false},
};

void barButtonRects(int32_t stripWidth, int32_t stripHeight, Rect (&rects)[kBarButtonCount]) {
  for (int32_t i = 0; i < kBarButtonCount - 1; ++i)
    rects[i] = {i == 0 ? 0 : buttonRightEdges[i - 1] + 1, 1, buttonRightEdges[i], stripHeight - 1};
  rects[kBarButtonCount - 1] = {kMinimiseButtonLeft, 1, stripWidth - 2, stripHeight - 1};
}

void layOutBarButtons(IconBar& bar) {
  if (!bar.bar) return;
  Rect rects[kBarButtonCount];
  // The rectangles are sized from the normal strip only.
  barButtonRects(bar.bar->header.biWidth, bar.bar->height, rects);
  bar.setButtons(kBarButtonCount, rects);
  // Flags come after setButtons, because setRepeat sizes its table from the bar's button count at
  // that moment and ignores indices beyond it.
  for (int32_t i = 0; i < kBarButtonCount; ++i)
    if (kBarButtons[i].repeats) bar.setRepeat(i);
}

void runBarButton(ViewerApp& app, uint32_t index, BarWindowActions& window) {
  // The index is unsigned, so a value that would be negative as a signed number is also rejected
  // here.
  if (index >= uint32_t(kBarButtonCount)) return;
  const BarButton& button = kBarButtons[index];
  switch (button.command) {
    // Key 0 watches no key; as a repeating button, each press and timer tick runs this again.
    case BarCommand::Repel: app.forceLayout(0, LayoutMode::Repel); break;
    case BarCommand::Attract: app.forceLayout(0, LayoutMode::Attract); break;
    case BarCommand::SpreadTopRight: app.spreadTopRight(); break;
    case BarCommand::SpreadAcross: app.spreadAcross(); break;
    case BarCommand::StackCentre: app.stackCentre(); break;
    case BarCommand::ShrinkStackTopRight: app.shrinkStackTopRight(); break;
    case BarCommand::SinkTopWindow: window.sinkTopImageWindow(); break;
    case BarCommand::ToggleTopWindowTransparency: window.toggleTopImageWindowTransparency(); break;
    case BarCommand::FullSizeAll: app.fullSizeAll(); break;
    case BarCommand::ReduceAll:
      // reduceAll reads the app's factor, so it is written first; it then stays as the factor for
      // later reduced views.
      app.reductionFactor = button.reductionFactor;
      app.reduceAll();
      break;
    case BarCommand::MinimiseBar: window.minimiseBar(); break;
  }
}
