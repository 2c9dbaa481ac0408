/*
 * Holds the input rules that need no window system: a distance test for clicks, an arrow-key step
 * limited by margins, a hit test for the logo's hand, and two tables that map virtual-key codes
 * and characters to InputCommand values. The tables are kept apart since WM_KEYDOWN and WM_CHAR
 * deliver different code spaces. A lookup returns the first matching entry, and None when no entry
 * matches.
 */
#include "window/input_rules.h"

#include <algorithm>
#include <cstdlib>

// Example: down (10,10) and up (13,6) give differences 3 and 4, and 4 is not below 4, so this is
// not a click.
bool isClick(Point down, Point up) {
  return std::abs(up.x - down.x) < 4 && std::abs(up.y - down.y) < 4;
}

// Only the position before the move is checked, so a step may pass the margin: with a right edge
// of 30, Left moves it to 14, and the next Left is refused.
std::optional<Point> arrowMove(Arrow arrow, Rect window, Rect workArea) {
  constexpr int32_t kStep = 16, kMargin = 26;
  switch (arrow) {
    case Arrow::Left:
      if (window.right <= kMargin) return std::nullopt;
      return Point{window.left - kStep, window.top};
    case Arrow::Up:
      if (window.bottom <= kMargin) return std::nullopt;
      return Point{window.left, window.top - kStep};
    case Arrow::Right:
      if (window.left >= workArea.right - kMargin) return std::nullopt;
      return Point{window.left + kStep, window.top};
    case Arrow::Down:
      if (window.top >= workArea.bottom - kMargin) return std::nullopt;
      return Point{window.left, window.top + kStep};
  }
  // Reached only for a value outside the four enumerators.
  return std::nullopt;
}

// A point outside the client area gives a negative distance and so false; in a 100×100 client,
// (11,17) is true and (10,50) is false.
bool logoPointsAt(Point client, Size clientSize) {
  const int32_t fromSide = std::min(client.x, clientSize.width - client.x);
  const int32_t fromTopOrBottom = std::min(client.y, clientSize.height - client.y);
  return fromSide > 10 && fromTopOrBottom > 16;
}

namespace {

struct Binding {
  uint32_t code;
  InputCommand command;
};

// Each code appears once per table, and several codes share a command, such as Backspace and
// keypad − both giving Attract.
constexpr Binding kKeys[] = {
    {0x08, InputCommand::Attract},        // Backspace
    {0x20, InputCommand::Repel},          // space bar
    {0x21, InputCommand::SpreadTopRight}, // Page Up
    {0x22, InputCommand::SpreadAcross},   // Page Down
    {0x23, InputCommand::ShrinkStackTopRight},  // End
    {0x24, InputCommand::StackCentre},    // Home
    {0x25, InputCommand::MoveLeft},
    {0x26, InputCommand::MoveUp},
    {0x27, InputCommand::MoveRight},
    {0x28, InputCommand::MoveDown},
    {0x6B, InputCommand::Repel},          // keypad +
    {0x6D, InputCommand::Attract},        // keypad −
    {0x6E, InputCommand::Sink},           // keypad decimal point
    {0x70, InputCommand::ShowHelp},       // F1
};

constexpr Binding kCharacters[] = {
    {'\t', InputCommand::CycleFocus}, {'\r', InputCommand::CycleFocus},
    {27, InputCommand::Close},
    {'0', InputCommand::ToggleTransparency}, {'T', InputCommand::ToggleTransparency},
    {'t', InputCommand::ToggleTransparency},
    {'1', InputCommand::FullSizeAll},
    {'?', InputCommand::ShowHelp}, {'H', InputCommand::ShowHelp}, {'h', InputCommand::ShowHelp},
    {'D', InputCommand::SpreadAcross}, {'d', InputCommand::SpreadAcross},
    {'R', InputCommand::SpreadTopRight}, {'r', InputCommand::SpreadTopRight},
    {'S', InputCommand::Sink}, {'s', InputCommand::Sink},
    {'Z', InputCommand::Zoom}, {'z', InputCommand::Zoom},
    {'A', InputCommand::TurnLeft}, {'a', InputCommand::TurnLeft},
    {'C', InputCommand::TurnRight}, {'c', InputCommand::TurnRight},
    {'M', InputCommand::Mirror}, {'m', InputCommand::Mirror},
    {'P', InputCommand::PauseAnimation}, {'p', InputCommand::PauseAnimation},
    {'[', InputCommand::StepBack}, {']', InputCommand::StepForward},
};

// N is deduced from the array, so the same template scans either table in order.
template <size_t N>
InputCommand lookUp(const Binding (&table)[N], uint32_t code) {
  for (const Binding& binding : table)
    if (binding.code == code) return binding.command;
  return InputCommand::None;
}

}  // namespace

InputCommand commandForKey(uint32_t virtualKey) { return lookUp(kKeys, virtualKey); }

InputCommand commandForCharacter(uint32_t character) {
  // All eight digits give the same command, and the caller takes the factor from the character.
  // This test runs before the table, so '0' and '1' fall through to their own entries.
  if (character >= '2' && character <= '9') return InputCommand::ReduceAllAtFactor;
  return lookUp(kCharacters, character);
}
