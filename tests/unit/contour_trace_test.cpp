// Outlines and corners of small masks, and the lineutil list helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image/allocation.h"
#include "shape/lineutil.h"
#include "support/mask_fixtures.h"

namespace {

// Each case gives a text mask, a start pixel and the value to trace. The expected outline holds
// pixel-corner coordinates: a lone pixel at (2, 2) gives (2, 2), (3, 2), (3, 3), (2, 3). The case
// also gives the expected corners and their types.
struct TraceCase {
  const char* name;
  std::vector<std::string> mask;
  int startX, startY, value;
  Points outline;
  Points corners;
  std::vector<int> cornerTypes;
};

const TraceCase kTraceCases[] = {
    {"lone pixel",
     {".....", ".....", "..#..", ".....", "....."},
     2, 2, 1,
     {{2, 2}, {3, 2}, {3, 3}, {2, 3}},
     {{3, 2}, {3, 3}, {2, 3}, {2, 2}},
     {1, 2, 2, 1}},
    {"3 x 2 block",
     {".....", ".###.", ".###.", "....."},
     1, 1, 1,
     {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {4, 2}, {4, 1}, {3, 1}, {2, 1}},
     {{1, 3}, {4, 3}, {4, 1}, {1, 1}},
     {2, 2, 1, 1}},
    {"diagonal pair from the upper pixel",
     {"....", ".#..", "..#.", "...."},
     1, 1, 1,
     {{1, 1}, {1, 2}, {2, 2}, {2, 3}, {3, 3}, {3, 2}, {2, 2}, {2, 1}},
     {{1, 2}, {2, 2}, {2, 3}, {3, 3}, {3, 2}, {2, 2}, {2, 1}, {1, 1}},
     {2, 1, 2, 2, 1, 2, 1, 1}},
    {"diagonal pair from the lower pixel goes around the upper one",
     {"....", ".#..", "..#.", "...."},
     2, 2, 1,
     {{2, 2}, {2, 1}, {1, 1}, {1, 2}},
     {{2, 1}, {1, 1}, {1, 2}, {2, 2}},
     {1, 1, 2, 2}},
    {"with a third pixel below, the lower two are traced instead",
     {"....", ".#..", "..#.", "..#.", "...."},
     2, 2, 1,
     {{2, 2}, {2, 3}, {2, 4}, {3, 4}, {3, 3}, {3, 2}},
     {{2, 4}, {3, 4}, {3, 2}, {2, 2}},
     {2, 2, 1, 1}},
    {"L shape",
     {".....", ".#...", ".###.", "....."},
     1, 1, 1,
     {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {4, 2}, {3, 2}, {2, 2}, {2, 1}},
     {{1, 3}, {4, 3}, {4, 2}, {2, 2}, {2, 1}, {1, 1}},
     {2, 2, 1, 2, 1, 1}},
    {"region on the right and bottom borders reaches width and height",
     {"...", ".##", ".##"},
     1, 1, 1,
     {{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {3, 2}, {3, 1}, {2, 1}},
     {{1, 3}, {3, 3}, {3, 1}, {1, 1}},
     {2, 2, 1, 1}},
    {"background hole inside a ring is traced with value 0",
     {"#####", "#...#", "#.#.#", "#...#", "#####"},
     1, 1, 0,
     {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {4, 3}, {4, 2}, {4, 1}, {3, 1}, {2, 1}},
     {{1, 4}, {4, 4}, {4, 1}, {1, 1}},
     {2, 2, 1, 1}},
    {"visited bytes match neither value",
     {".....", ".#3#.", "....."},
     1, 1, 1,
     {{1, 1}, {2, 1}, {2, 2}, {1, 2}},
     {{2, 1}, {2, 2}, {1, 2}, {1, 1}},
     {1, 2, 2, 1}},
};

// count starts at −1 so that a count never written would fail. The outline is compared again at
// the end to show extractCorners leaves it unchanged.
TEST(TraceContour, WorkedExamples) {
  for (const TraceCase& c : kTraceCases) {
    SCOPED_TRACE(c.name);
    ImagePtr mask = imageFromText(c.mask);
    ListPtr outline(traceContour(mask.get(), c.startX, c.startY, c.value));
    ASSERT_TRUE(outline);
    EXPECT_EQ(pointsOf(outline.get()), c.outline);
    int32_t count = -1;
    ListPtr corners(extractCorners(outline.get(), &count));
    EXPECT_EQ(pointsOf(corners.get()), c.corners);
    EXPECT_EQ(typesOf(corners.get()), c.cornerTypes);
    EXPECT_EQ(count, static_cast<int32_t>(c.corners.size()));
    EXPECT_EQ(pointsOf(outline.get()), c.outline) << "extractCorners changed the outline";
  }
}

// Starting one step outside the 2 × 2 mask on any side must give no outline.
TEST(TraceContour, StartOutsideTheMaskGivesNoOutline) {
  ImagePtr mask = imageFromText({"##", "##"});
  const int starts[][2] = {{-1, 0}, {2, 0}, {0, -1}, {0, 2}};
  for (const auto& start : starts)
    EXPECT_EQ(traceContour(mask.get(), start[0], start[1], 1), nullptr) << start[0] << "," << start[1];
}

// Every step, including the one from the last point back to the first, must change exactly one
// coordinate by 1. For example, (1, 1) to (1, 2) sums to 1.
TEST(TraceContour, OutlineStepsAreUnitAndClosed) {
  ImagePtr mask = imageFromText({"........", ".######.", ".#....#.", ".#.##.#.", ".#....##", ".######.", "........"});
  ListPtr outline(traceContour(mask.get(), 1, 1, 1));
  const Points points = pointsOf(outline.get());
  ASSERT_GE(points.size(), 4u);
  for (size_t i = 0; i < points.size(); ++i) {
    const auto& a = points[i];
    const auto& b = points[(i + 1) % points.size()];
    EXPECT_EQ(std::abs(a.first - b.first) + std::abs(a.second - b.second), 1) << "step " << i;
  }
}

// A 20 × 20 square has 4 × 20 = 80 unit steps. The outline must be one block and the corner list
// one more, and both blocks must be gone once the two lists are reset.
TEST(PointList, OutlinesAndCornerListsAreEachOneBlockFreedWhole) {
  // A 20 x 20 square: 80 outline points, more than a block holds at first.
  ImagePtr mask = imageFromText(std::vector<std::string>(20, std::string(20, '#')));
  const int64_t before = liveBlockCount();
  ListPtr outline(traceContour(mask.get(), 0, 0, 1));
  EXPECT_EQ(pointsOf(outline.get()).size(), 80u);
  EXPECT_EQ(liveBlockCount(), before + 1);
  int32_t count = 0;
  ListPtr corners(extractCorners(outline.get(), &count));
  EXPECT_EQ(pointsOf(corners.get()), (Points{{0, 20}, {20, 20}, {20, 0}, {0, 0}}));
  EXPECT_EQ(liveBlockCount(), before + 2);
  // An entry of a block leaves its list but goes only with the whole block.
  ContourPoint* list = corners.get();
  // Removes the second corner, (20, 20). It leaves the list, but the block count stays at before +
  // 2 until the whole list is freed.
  EXPECT_EQ(pn_remove(list->next, &list), 1);
  EXPECT_EQ(pointsOf(list), (Points{{0, 20}, {20, 0}, {0, 0}}));
  EXPECT_EQ(liveBlockCount(), before + 2);
  corners.reset();
  outline.reset();
  EXPECT_EQ(liveBlockCount(), before);
}

// pn_freeList frees every node whatever made it, and removing a block's first
// node takes its whole block: no mix of a corner list (one block) with nodes
// of their own leaves anything behind.  (The sanitizer build checks the same
// with LeakSanitizer.)
TEST(PointList, EveryMixOfBlockAndOwnNodesIsFreed) {
  struct Step {
    bool insert;  // else remove
    uint16_t x;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Points remaining;
  };
  // The corners of a 20 x 20 box at (5, 5), in walk order.
  const Points corners = {{5, 25}, {25, 25}, {25, 5}, {5, 5}};
  const Case cases[] = {
      {"own node after the block's", {{true, 30}}, {{5, 25}, {25, 25}, {25, 5}, {5, 5}, {30, 99}}},
      {"own node ahead of the block", {{true, 1}}, {{1, 99}, {5, 25}, {25, 25}, {25, 5}, {5, 5}}},
      {"own node among the block's", {{true, 10}}, {{5, 25}, {10, 99}, {25, 25}, {25, 5}, {5, 5}}},
      {"the block's first node removed", {{false, 5}}, {}},
      {"the first node removed among own nodes", {{true, 1}, {true, 30}, {false, 5}}, {{1, 99}, {30, 99}}},
      {"another node of the block removed", {{false, 25}}, {{5, 25}, {25, 5}, {5, 5}}},
      {"own node removed again", {{true, 12}, {false, 12}}, {{5, 25}, {25, 25}, {25, 5}, {5, 5}}},
  };
  std::vector<std::string> rows(30, std::string(30, '.'));
  for (int y = 5; y < 25; ++y) rows[size_t(y)].replace(5, 20, 20, '#');
  ImagePtr mask = imageFromText(rows);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t before = liveBlockCount();
    ListPtr outline(traceContour(mask.get(), 5, 5, 1));
    int32_t count = 0;
    ContourPoint* list = extractCorners(outline.get(), &count);
    ASSERT_EQ(pointsOf(list), corners);
    for (const Step& step : c.steps) {
      // Each step's node has y 99, so inserted nodes are easy to spot in remaining. Removal
      // matches by x only, so x = 5 takes the block's first node (5, 25), and with it the whole
      // block.
      const ContourPoint corner = {step.x, 99, kUpperCorner, kOwnNode, nullptr};
      if (step.insert) {
        pn_insert(&corner, &list);
      } else {
        EXPECT_EQ(pn_remove(&corner, &list), 1);
      }
    }
    EXPECT_EQ(pointsOf(list), c.remaining);
    // The list is freed before the outline is reset. The count must then be back to its value
    // before tracing, whatever mix of nodes the steps left.
    pn_freeList(list);
    outline.reset();
    EXPECT_EQ(liveBlockCount(), before);
  }
}

TEST(ExtractCorners, ReportsMalformedSteps) {
  struct Case {
    Points outline;
    std::string report;
  };
  // Expected messages, one per bad step. A repeated point is redundant, a jump of 2 is an x or y
  // split, and (2, 1) → (3, 3) and (3, 3) → (1, 2) are each diagonal and also a split.
  const Case cases[] = {
      {{{1, 1}, {1, 1}, {2, 1}, {2, 2}, {1, 2}}, "\n** Redundant points in lineutil:extractCorners **\n"},
      {{{1, 1}, {3, 1}, {3, 2}, {1, 2}},
       "\n** x split in lineutil:extractCorners **\n\n** x split in lineutil:extractCorners **\n"},
      {{{1, 1}, {2, 1}, {2, 4}, {1, 4}},
       "\n** y split in lineutil:extractCorners **\n\n** y split in lineutil:extractCorners **\n"},
      {{{1, 1}, {2, 1}, {3, 3}, {1, 2}},
       "\n** Diagonal points in lineutil:extractCorners **\n\n** y split in lineutil:extractCorners **\n"
       "\n** Diagonal points in lineutil:extractCorners **\n\n** x split in lineutil:extractCorners **\n"},
  };
  for (const Case& c : cases) {
    ListPtr outline(listOf(c.outline));
    testing::internal::CaptureStderr();
    int32_t count = 0;
    ListPtr corners(extractCorners(outline.get(), &count));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
  }
}

TEST(PointList, BoundsAndCount) {
  int32_t count = 7, minX = 7, minY = 7, maxX = 7, maxY = 7;
  // A null list sets all five outputs to 0, overwriting the 7s. For (5, 9), (2, 11), (8, 3) the
  // outputs are count 3, x from 2 to 8 and y from 3 to 11.
  pn_bounds(nullptr, &count, &minX, &minY, &maxX, &maxY);
  EXPECT_EQ((std::vector<int32_t>{count, minX, minY, maxX, maxY}), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  ListPtr list(listOf({{5, 9}, {2, 11}, {8, 3}}));
  pn_bounds(list.get(), &count, &minX, &minY, &maxX, &maxY);
  EXPECT_EQ((std::vector<int32_t>{count, minX, minY, maxX, maxY}), (std::vector<int32_t>{3, 2, 3, 8, 11}));
}

TEST(PointList, ToPointsKeepsListOrder) {
  int32_t count = 5;
  EXPECT_EQ(pn_toPoints(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);
  // 65535 checks that the largest 16-bit x reaches the array intact. The array is given back with
  // releaseBlock.
  ListPtr list(listOf({{5, 9}, {2, 11}, {65535, 3}}));
  RegionPoint* points = pn_toPoints(list.get(), &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(points[0].x, 5);
  EXPECT_EQ(points[1].y, 11);
  EXPECT_EQ(points[2].x, 65535);
  releaseBlock(points);
}

TEST(PointList, InsertKeepsXOrderAndPutsEqualXAfter) {
  ContourPoint* scan = nullptr;
  const ContourPoint entries[] = {{5, 0, 1, kOwnNode, nullptr}, {2, 0, 1, kOwnNode, nullptr}, {5, 7, 2, kOwnNode, nullptr},
                                  {9, 1, 1, kOwnNode, nullptr}, {0, 3, 1, kOwnNode, nullptr}};
  // Nodes are kept in ascending x, and a node with an x already present goes after it: (5, 7)
  // follows (5, 0).
  for (const ContourPoint& entry : entries) pn_insert(&entry, &scan);
  EXPECT_EQ(pointsOf(scan), (Points{{0, 3}, {2, 0}, {5, 0}, {5, 7}, {9, 1}}));
  EXPECT_EQ(typesOf(scan), (std::vector<int>{1, 1, 1, 2, 1}));

  const ContourPoint removeFive = {5, 99, 2, kOwnNode, nullptr};
  EXPECT_EQ(pn_remove(&removeFive, &scan), 1);
  EXPECT_EQ(pointsOf(scan), (Points{{0, 3}, {2, 0}, {5, 7}, {9, 1}})) << "removes the first x of 5, any y";
  const ContourPoint removeFour = {4, 0, 2, kOwnNode, nullptr};
  // An x not in the list, or an empty list, makes pn_remove return 0. pn_freeList also accepts a
  // null list.
  EXPECT_EQ(pn_remove(&removeFour, &scan), 0);
  pn_freeList(scan);
  ContourPoint* empty = nullptr;
  EXPECT_EQ(pn_remove(&removeFour, &empty), 0);
  pn_freeList(nullptr);
}

}  // namespace
