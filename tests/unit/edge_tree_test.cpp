// The tree of nested outlines: its shape, the visited marks it leaves, the
// call limit, and the scan diagnostics.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shape/edge_tree.h"
#include "support/mask_fixtures.h"

namespace {

// Hands every node reachable from a test's root to freeEdgeTree when the TreePtr goes out of
// scope, so each test releases its tree in one place.
struct TreeDeleter {
  void operator()(EdgeTreeNode* node) const { freeEdgeTree(node); }
};
using TreePtr = std::unique_ptr<EdgeTreeNode, TreeDeleter>;

// calloc zeroes the root, so it starts with no contour, no parent, no children and no siblings.
TreePtr newRoot() { return TreePtr(static_cast<EdgeTreeNode*>(std::calloc(1, sizeof(EdgeTreeNode)))); }

// Resets scanCount before each build so the counts the tests read start from zero. An
// all-background mask leaves it at 1, which is the root's own call. The 1000-speck mask leaves it
// at 1001: one call for the root and one for each outline.
int32_t buildTree(RasterImage* mask, EdgeTreeNode* root) {
  mask->scanCount = 0;
  return buildChildEdgeTree(mask, root);
}

TEST(EdgeTree, AllBackgroundHasNoOutlines) {
  ImagePtr mask = blankImage8(9, 7, 0);
  TreePtr root = newRoot();
  EXPECT_EQ(buildTree(mask.get(), root.get()), kTreeBuilt);
  EXPECT_EQ(root->firstChild, nullptr);
  EXPECT_EQ(countEdgeTreeNodes(root.get()), 0);
  EXPECT_EQ(mask->scanCount, 1);
}

TEST(EdgeTree, RingWithHoleAndItsVisitedMarks) {
  ImagePtr mask = imageFromText({".......", ".####..", ".#..#..", ".####..", ".......", "......."});
  TreePtr root = newRoot();
  ASSERT_EQ(buildTree(mask.get(), root.get()), kTreeBuilt);
  const EdgeTreeNode* block = root->firstChild;
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->nextSibling, nullptr);
  EXPECT_EQ(block->fill, 1);
  EXPECT_EQ(block->parent, root.get());
  EXPECT_EQ(pointsOf(block->contour), (Points{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4},
                                              {5, 3}, {5, 2}, {5, 1}, {4, 1}, {3, 1}, {2, 1}}));
  const EdgeTreeNode* hole = block->firstChild;
  ASSERT_NE(hole, nullptr);
  EXPECT_EQ(hole->nextSibling, nullptr);
  EXPECT_EQ(hole->firstChild, nullptr);
  EXPECT_EQ(hole->fill, 0);
  EXPECT_EQ(hole->parent, block);
  EXPECT_EQ(pointsOf(hole->contour), (Points{{2, 2}, {2, 3}, {3, 3}, {4, 3}, {4, 2}, {3, 2}}));
  EXPECT_EQ(countEdgeTreeNodes(root.get()), 2);
  EXPECT_EQ(maskText(mask.get()),
            (std::vector<std::string>{"2222220", "2333320", "2322320", "2333320", "2222220", "0000000"}));
}

// Siblings come in row-major order of their first corner. The ring starts at (1,1) and the square
// at (8,1), both on row 1, so the ring comes first by x. The speck starts at (7,4), on a later
// row, so it comes last. The five nodes are the ring, its hole, the island in the hole, the square
// and the speck.
TEST(EdgeTree, NestedIslandsAndSiblingOrder) {
  ImagePtr mask = imageFromText({"...........",
                                 ".#####..##.",
                                 ".#...#..##.",
                                 ".#.#.#.....",
                                 ".#...#.#...",
                                 ".#####.....",
                                 "..........."});
  TreePtr root = newRoot();
  ASSERT_EQ(buildTree(mask.get(), root.get()), kTreeBuilt);
  const EdgeTreeNode* ring = root->firstChild;
  ASSERT_NE(ring, nullptr);
  const EdgeTreeNode* square = ring->nextSibling;
  ASSERT_NE(square, nullptr);
  const EdgeTreeNode* speck = square->nextSibling;
  ASSERT_NE(speck, nullptr);
  EXPECT_EQ(speck->nextSibling, nullptr);
  EXPECT_EQ(pointsOf(ring->contour).front(), (std::pair<int, int>{1, 1}));
  EXPECT_EQ(pointsOf(square->contour).front(), (std::pair<int, int>{8, 1}));
  EXPECT_EQ(pointsOf(speck->contour), (Points{{7, 4}, {8, 4}, {8, 5}, {7, 5}}));
  const EdgeTreeNode* hole = ring->firstChild;
  ASSERT_NE(hole, nullptr);
  ASSERT_NE(hole->firstChild, nullptr);
  EXPECT_EQ(hole->firstChild->fill, 1);
  EXPECT_EQ(pointsOf(hole->firstChild->contour), (Points{{3, 3}, {4, 3}, {4, 4}, {3, 4}}));
  EXPECT_EQ(countEdgeTreeNodes(root.get()), 5);
}

TEST(EdgeTree, EnclosedBackgroundPixelIsALoneHole) {
  ImagePtr mask = imageFromText({".....", ".###.", ".#.#.", ".###.", "....."});
  TreePtr root = newRoot();
  ASSERT_EQ(buildTree(mask.get(), root.get()), kTreeBuilt);
  ASSERT_NE(root->firstChild, nullptr);
  ASSERT_NE(root->firstChild->firstChild, nullptr);
  EXPECT_EQ(pointsOf(root->firstChild->firstChild->contour), (Points{{2, 2}, {3, 2}, {3, 3}, {2, 3}}));
}

// The region in column 4 touches the last column and the one in row 3 touches the last row, so
// neither is found.
TEST(EdgeTree, RegionsInTheLastRowOrColumnAreNotFound) {
  ImagePtr mask = imageFromText({"....#", "....#", ".....", "##..."});
  TreePtr root = newRoot();
  EXPECT_EQ(buildTree(mask.get(), root.get()), kTreeBuilt);
  EXPECT_EQ(countEdgeTreeNodes(root.get()), 0);
}

// Each pass gets its own ScratchDirectory, so a diagnostics file left by one shape cannot show up
// in the other's check.
TEST(EdgeTree, OneRowAndOneColumnMasksScanNothing) {
  for (const auto& rows : {std::vector<std::string>{"#.#.#"}, std::vector<std::string>{"#", ".", "#"}}) {
    ScratchDirectory scratch;
    ImagePtr mask = imageFromText(rows);
    TreePtr root = newRoot();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(buildTree(mask.get(), root.get()), kTreeBuilt);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(root->firstChild, nullptr);
    EXPECT_EQ(scratch.read("scandiagnostics.txt"), "");
  }
}

// n separate one-pixel regions on every other pixel of every other row.
ImagePtr specks(int n) {
  // Worked sizes: the mask is 81 pixels wide. For n = 999, 999 / 40 = 24, so the height is 2 * 25
  // + 1 = 51. Speck i sits at row 1 + 2 * (i / 40) and column 1 + 2 * (i % 40). That keeps
  // background between specks and leaves the last row and column empty.
  const int perRow = 40;
  ImagePtr mask = blankImage8(2 * perRow + 1, 2 * (n / perRow + 1) + 1, 0);
  for (int i = 0; i < n; ++i) mask->rows[1 + 2 * (i / perRow)][1 + 2 * (i % perRow)] = 1;
  return mask;
}

// With 999 outlines the build makes 1000 calls and succeeds. The thousand-and-first call is the
// one that reports the limit.
TEST(EdgeTree, CallLimitAllows999OutlinesNot1000) {
  ImagePtr fits = specks(999);
  TreePtr root = newRoot();
  EXPECT_EQ(buildTree(fits.get(), root.get()), kTreeBuilt);
  EXPECT_EQ(countEdgeTreeNodes(root.get()), 999);

  ImagePtr tooMany = specks(1000);
  TreePtr full = newRoot();
  EXPECT_EQ(buildTree(tooMany.get(), full.get()), kTreeScanLimit);
  // The outline that hit the limit stays in the tree, childless.
  EXPECT_EQ(countEdgeTreeNodes(full.get()), 1000);
  EXPECT_EQ(tooMany->scanCount, 1001);
}

TEST(EdgeTree, DeepNestingStopsAtTheLimit) {
  // Concentric square rings, alternating value, 1001 deep: the recursion is cut
  // by the call limit rather than by the stack.
  const int depth = 1001;
  // side = 2 * 1001 + 3 = 2005. Each pixel's ring is its distance to the nearest edge, for example
  // x = 1, y = 7 gives ring 1. Rings alternate 0 and 1, so each ring nests inside the one before
  // it. That gives far more than 1000 levels, and only 1000 nodes are built.
  const int side = 2 * depth + 3;
  ImagePtr mask = blankImage8(side, side, 0);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int ring = std::min(std::min(x, y), std::min(side - 1 - x, side - 1 - y));
      mask->rows[y][x] = static_cast<uint8_t>(ring % 2);
    }
  TreePtr root = newRoot();
  EXPECT_EQ(buildTree(mask.get(), root.get()), kTreeScanLimit);
  EXPECT_EQ(countEdgeTreeNodes(root.get()), 1000);
}

// Null mask or null node is rejected before any scan. The child node lives on the stack, so its
// contour is released with pn_freeList rather than through a TreeDeleter.
TEST(EdgeTree, AbsentArgumentsAndIllegalStart) {
  ImagePtr mask = blankImage8(4, 4, 0);
  TreePtr root = newRoot();
  EXPECT_EQ(buildChildEdgeTree(nullptr, root.get()), kTreeBadArgument);
  EXPECT_EQ(buildChildEdgeTree(mask.get(), nullptr), kTreeBadArgument);

  mask->rows[1][1] = 3;
  EdgeTreeNode child{listOf({{1, 1}, {2, 1}, {2, 2}, {1, 2}}), 1, root.get(), nullptr, nullptr};
  testing::internal::CaptureStderr();
  EXPECT_EQ(buildChildEdgeTree(mask.get(), &child), kTreeBadStart);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "** illegal background value: 3 **\n");
  pn_freeList(child.contour);
}

// Rows are compared first: b (4,5) sorts before c (0,6) even though its x is larger. Within a row,
// x decides. Comparing a corner with itself gives 1, so no two corners ever compare equal.
TEST(EdgeTree, CompareCornersIsRowMajorAndNeverEqual) {
  const ContourPoint a{3, 5, 1, kOwnNode, nullptr}, b{4, 5, 2, kOwnNode, nullptr}, c{0, 6, 1, kOwnNode, nullptr};
  EXPECT_EQ(compareCorners(&a, &b), -1);
  EXPECT_EQ(compareCorners(&b, &a), 1);
  EXPECT_EQ(compareCorners(&b, &c), -1);
  EXPECT_EQ(compareCorners(&c, &a), 1);
  EXPECT_EQ(compareCorners(&a, &a), 1);
}

// Corners x 1..4 and y 1..3. Each row prints '+' at each contour x, counted from the smallest x,
// then the row's y. The middle row has only its two side corners.
TEST(ScanDiagnostics, PlotOfTheThreeByTwoBlock) {
  ListPtr outline(listOf({{1, 1}, {1, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {4, 2}, {4, 1}, {3, 1}, {2, 1}}));
  ScratchDirectory scratch;
  FILE* file = std::fopen("plot.txt", "w");
  plotContour(outline.get(), file);
  std::fclose(file);
  EXPECT_EQ(scratch.read("plot.txt"), "\n++++      1\n+  +      2\n++++      3\n\n");
}

// An outline with a slanted edge: its lower corner (4, 3) has no edge in the
// scan list, which the scan reports.
const Points kSlanted = {{1, 1}, {3, 1}, {4, 3}, {1, 3}};

// The node is hung under root by hand, so root's deleter is the only release the test makes. The
// report lists the scan list holding (3,1), the corners in row-major order with top corners type 1
// and bottom corners type 2, the contour as given with type 0, and a plot in which row 2 is blank.
TEST(ScanDiagnostics, MissingCornerIsReportedOnceIntoTheFile) {
  ScratchDirectory scratch;
  ImagePtr mask = blankImage8(6, 5, 1);
  TreePtr root = newRoot();
  EdgeTreeNode* node = static_cast<EdgeTreeNode*>(std::calloc(1, sizeof(EdgeTreeNode)));
  node->contour = listOf(kSlanted);
  node->fill = 1;
  node->parent = root.get();
  root->firstChild = node;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(buildChildEdgeTree(mask.get(), node), kTreeBuilt);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out,
            "\n...EdgeTree(): could not remove corner 3 \n"
            "** diagnostics are being added to scandiagnostics.txt **\n");
  EXPECT_NE(err.find("** Scan parity violated **\n"), std::string::npos) << err;
  EXPECT_EQ(scratch.read("scandiagnostics.txt"),
            "\n**** scanPolygon diagnostics ****\n"
            "Looking for : (4, 3) type 2\n"
            "Looking in the current scan list\n"
            "   (   3,    1) Type 1\n"
            "Working through the current sorted corner list: \n"
            " (   1,    1) Type 1\n"
            " (   3,    1) Type 1\n"
            " (   1,    3) Type 2\n"
            " (   4,    3) Type 2\n"
            "All based on the following contour\n"
            "   (   1,    1) Type 0\n"
            "   (   3,    1) Type 0\n"
            "   (   4,    3) Type 0\n"
            "   (   1,    3) Type 0\n"
            "\n+ +       1\n          2\n+  +      3\n\n");
}

// A plot row starts with '+', so "\n+" marks that the picture was written. A contour spanning 149
// gets one, and one spanning 150 does not.
TEST(ScanDiagnostics, PictureOnlyBelowWidth150) {
  for (int width : {149, 150}) {
    ScratchDirectory scratch;
    ListPtr outline(listOf({{0, 0}, {width, 0}, {width, 1}, {0, 1}}));
    const ContourPoint corner{7, 7, 2, kOwnNode, nullptr};
    const ContourPoint* sorted[] = {&corner};
    testing::internal::CaptureStdout();
    writeScanDiagnostics(&corner, nullptr, sorted, 1, outline.get());
    testing::internal::GetCapturedStdout();
    const std::string report = scratch.read("scandiagnostics.txt");
    const bool pictured = report.find("\n+") != std::string::npos;
    EXPECT_EQ(pictured, width == 149) << report;
  }
}

// Two calls append two identical reports. A null scan list gives no lines under "Looking in", and
// a null contour ends the report after its heading, with no points or plot.
TEST(ScanDiagnostics, AppendsAndFallsBackToStandardError) {
  ScratchDirectory scratch;
  const ContourPoint corner{7, 7, 2, kOwnNode, nullptr};
  const ContourPoint* sorted[] = {&corner};
  testing::internal::CaptureStdout();
  writeScanDiagnostics(&corner, nullptr, sorted, 1, nullptr);
  writeScanDiagnostics(&corner, nullptr, sorted, 1, nullptr);
  testing::internal::GetCapturedStdout();
  const std::string once =
      "\n**** scanPolygon diagnostics ****\nLooking for : (7, 7) type 2\nLooking in the current scan list\n"
      "Working through the current sorted corner list: \n (   7,    7) Type 2\n"
      "All based on the following contour\n";
  EXPECT_EQ(scratch.read("scandiagnostics.txt"), once + once);

  // A directory in the file's place: the report goes to standard error.
  std::remove("scandiagnostics.txt");
  // A directory in the file's place makes opening the file fail. The whole report then goes to
  // standard error, and nothing is printed to standard output.
  ASSERT_EQ(mkdir("scandiagnostics.txt", 0700), 0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  writeScanDiagnostics(&corner, nullptr, sorted, 1, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), once);
}

}  // namespace
