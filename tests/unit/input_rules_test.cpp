/*
 * Table-driven checks of the window's input rules: what counts as a click, how far arrow keys may
 * move a window within the work area, where the logo counts as pointed at, and which command each
 * key or character gives. Each test loops over its cases and streams that case's input on failure,
 * so the failing row is named.
 */
#include "window/input_rules.h"

#include <gtest/gtest.h>

// From a press at (100, 100), a release up to 3 pixels away on each axis is a click. A move of 4
// on either axis is not, as with (104, 100) or (100, 96).
TEST(InputRules, ClickIsLessThan4PixelsInBothDirections) {
  struct Case {
    Point up;
    bool click;
  } cases[] = {{{100, 100}, true}, {{103, 97}, true}, {{104, 100}, false},
               {{100, 96}, false}, {{97, 103}, true}, {{96, 96}, false}};
  for (const Case& c : cases) EXPECT_EQ(isClick({100, 100}, c.up), c.click) << c.up.x << "," << c.up.y;
}

TEST(InputRules, ArrowKeysStopAt26PixelsFromTheEdges) {
  const Rect workArea = {0, 0, 1280, 1024};
  struct Case {
    Arrow arrow;
    Rect window;
    // The window's new top-left, or nullopt when the arrow does nothing.
    std::optional<Point> to;
  } cases[] = {
      {Arrow::Left, {-74, 200, 26, 300}, std::nullopt},
      {Arrow::Left, {-73, 200, 27, 300}, Point{-89, 200}},  // right edge to 11
      {Arrow::Up, {200, -74, 300, 26}, std::nullopt},
      {Arrow::Up, {200, -73, 300, 27}, Point{200, -89}},
      {Arrow::Right, {1254, 200, 1354, 300}, std::nullopt},
      {Arrow::Right, {1253, 200, 1353, 300}, Point{1269, 200}},
      {Arrow::Down, {200, 998, 300, 1098}, std::nullopt},
      {Arrow::Down, {200, 997, 300, 1097}, Point{200, 1013}},
  };
  for (const Case& c : cases) {
    const auto to = arrowMove(c.arrow, c.window, workArea);
    // ASSERT leaves the test on a mismatch, so the dereference below only runs when both sides
    // hold a value.
    ASSERT_EQ(to.has_value(), c.to.has_value()) << int(c.arrow) << " " << c.window.left;
    if (to) EXPECT_EQ(*to, *c.to);
  }
}

// Within 156 × 156, the logo points for x 11 to 145 and y 17 to 139 inclusive; the cases sit on
// each side of every bound.
TEST(InputRules, LogoPointsOnlyInsideItsMargins) {
  const Size logo = {156, 156};
  struct Case {
    Point client;
    bool points;
  } cases[] = {{{11, 17}, true},  {{10, 50}, false}, {{145, 50}, true}, {{146, 50}, false},
               {{50, 16}, false}, {{50, 139}, true}, {{50, 140}, false}, {{78, 78}, true}};
  for (const Case& c : cases)
    EXPECT_EQ(logoPointsAt(c.client, logo), c.points) << c.client.x << "," << c.client.y;
}

// isKey picks the table, so one code can map two ways: 'A' as a key gives None but as a character
// gives TurnLeft. Codes missing from a table give None.
TEST(InputRules, KeyAndCharacterTables) {
  struct Case {
    bool isKey;
    uint32_t code;
    InputCommand command;
  } cases[] = {
      {true, 0x08, InputCommand::Attract},   {true, 0x20, InputCommand::Repel},
      {true, 0x21, InputCommand::SpreadTopRight}, {true, 0x22, InputCommand::SpreadAcross},
      {true, 0x23, InputCommand::ShrinkStackTopRight}, {true, 0x24, InputCommand::StackCentre},
      {true, 0x25, InputCommand::MoveLeft},  {true, 0x28, InputCommand::MoveDown},
      {true, 0x6B, InputCommand::Repel},     {true, 0x6D, InputCommand::Attract},
      {true, 0x6E, InputCommand::Sink},      {true, 0x70, InputCommand::ShowHelp},
      {true, 'A', InputCommand::None},       {true, 0x1B, InputCommand::None},
      {false, '\t', InputCommand::CycleFocus}, {false, '\r', InputCommand::CycleFocus},
      {false, 27, InputCommand::Close},      {false, '0', InputCommand::ToggleTransparency},
      {false, 't', InputCommand::ToggleTransparency}, {false, '1', InputCommand::FullSizeAll},
      {false, '2', InputCommand::ReduceAllAtFactor}, {false, '9', InputCommand::ReduceAllAtFactor},
      {false, '?', InputCommand::ShowHelp},  {false, 'h', InputCommand::ShowHelp},
      {false, 'D', InputCommand::SpreadAcross}, {false, 'r', InputCommand::SpreadTopRight},
      {false, 's', InputCommand::Sink},      {false, 'Z', InputCommand::Zoom},
      {false, 'A', InputCommand::TurnLeft},  {false, 'a', InputCommand::TurnLeft},
      {false, 'C', InputCommand::TurnRight}, {false, 'c', InputCommand::TurnRight},
      {false, 'M', InputCommand::Mirror},    {false, 'm', InputCommand::Mirror},
      {false, 'P', InputCommand::PauseAnimation}, {false, 'p', InputCommand::PauseAnimation},
      {false, '[', InputCommand::StepBack},  {false, ']', InputCommand::StepForward},
      {false, '.', InputCommand::None},      {false, ',', InputCommand::None},
      {false, 'x', InputCommand::None},      {false, ' ', InputCommand::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.isKey ? commandForKey(c.code) : commandForCharacter(c.code), c.command)
        << (c.isKey ? "key " : "character ") << c.code;
  }
}
