// imgdump's reduce and shaping subcommands on small pictures whose results are known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/box_gif.h"
#include "support/tool_runner.h"

namespace {

class ImgdumpTool : public testing::Test {
 protected:
  void SetUp() override {
    tool_ = toolPath("imgdump");
    ASSERT_FALSE(tool_.empty()) << "VEMLO_TOOLS_DIR is not set (run through ctest)";
    dir_ = testing::TempDir();
  }
  std::string run(const std::string& arguments) { return tool_ + " " + arguments + " 2>/dev/null"; }
  std::string tool_, dir_;
};

}  // namespace

TEST_F(ImgdumpTool, RegionListsTheSpansOfEveryRowWithPixels) {
  const std::string gif = dir_ + "shape_ring.gif", text = dir_ + "shape_ring.txt";
  // A 20 × 20 box in a 40 × 30 picture.
  writeFile(gif, boxesGif(40, 30, {{5, 4, 25, 24}}));
  ASSERT_EQ(exitStatusOf(run("region " + gif + " " + text)), 0);
  std::string expected = "region 40 30\n";
  for (int y = 4; y < 24; ++y) expected += std::to_string(y) + ": 5-25\n";
  EXPECT_EQ(outputOf("cat " + text), expected);
}

TEST_F(ImgdumpTool, ReducedAndOutlineVariants) {
  const std::string gif = dir_ + "shape_two.gif", text = dir_ + "shape_two.txt";
  writeFile(gif, boxesGif(128, 96, {{8, 8, 104, 72}, {112, 8, 124, 20}}));
  // At factor 4 the boxes become 24 × 16 at (2, 2) and 3 × 3 at (28, 2) of a
  // 24-bit 32 × 24 picture, whose mask is thinned twice: the big box loses two
  // pixels on every side and the small one vanishes.
  ASSERT_EQ(exitStatusOf(run("region " + gif + " " + text + " --reduce 4")), 0);
  std::string expected = "region 32 24\n";
  for (int y = 4; y < 16; ++y) expected += std::to_string(y) + ": 4-24\n";
  EXPECT_EQ(outputOf("cat " + text), expected);
  // The outline path takes the first region's outline only.
  ASSERT_EQ(exitStatusOf(run("region " + gif + " " + text + " --outline")), 0);
  const std::string outline = outputOf("cat " + text);
  EXPECT_NE(outline.find("8: 8-104\n"), std::string::npos) << outline;
  EXPECT_EQ(outline.find("112-124"), std::string::npos) << outline;
}

TEST_F(ImgdumpTool, NoRegionAndTheDiagnosticPicture) {
  const std::string gif = dir_ + "shape_plain.gif", text = dir_ + "shape_plain.txt";
  const std::string bmp = dir_ + "shape_plain.bmp";
  writeFile(gif, boxesGif(30, 20, {}));
  ASSERT_EQ(exitStatusOf(run("region " + gif + " " + text)), 0);
  EXPECT_EQ(outputOf("cat " + text), "none\n");
  ASSERT_EQ(exitStatusOf(run("contours " + gif + " " + bmp)), 0);
  // Pink where the scan went, white in the last column it never visits.
  EXPECT_EQ(outputOf("convert " + bmp + " -format '%[pixel:p{3,3}] %[pixel:p{29,3}]' info:"),
            "srgb(255,180,180) srgb(255,255,255)");
  ASSERT_EQ(exitStatusOf(run("mask " + gif + " " + bmp)), 0);
  EXPECT_EQ(outputOf("identify -format '%w %h %z' " + bmp), "30 20 8");
}

TEST_F(ImgdumpTool, ShapeFailures) {
  const std::string gif = dir_ + "shape_args.gif";
  writeFile(gif, boxesGif(8, 8, {}));
  EXPECT_EQ(exitStatusOf(run("mask " + dir_ + "missing.gif " + dir_ + "x.bmp")), 1);
  EXPECT_EQ(exitStatusOf(run("region " + gif)), 2);
  EXPECT_EQ(exitStatusOf(run("region " + gif + " x.txt --reduce")), 2);
  EXPECT_EQ(exitStatusOf(run("mask " + gif + " x.bmp --outline")), 2);
  EXPECT_EQ(exitStatusOf(run("contours " + gif + " x.bmp --reduce 0")), 2);
}

TEST_F(ImgdumpTool, AveragesEveryBlockIntoA24BitPicture) {
  const std::string gif = dir_ + "reduce_box.gif", bmp = dir_ + "reduce_box.bmp";
  // 5 × 2 at n = 2: 3 × 1, the last column from the one source column it covers.
  writeFile(gif, boxesGif(5, 2, {{1, 0, 2, 2}, {4, 0, 5, 2}}));
  ASSERT_EQ(exitStatusOf(run("reduce " + gif + " 2 " + bmp)), 0);
  EXPECT_EQ(outputOf("identify -format '%w %h %z' " + bmp), "3 1 8");
  // Column 0 averages two background and two box pixels; column 2 is all box.
  EXPECT_EQ(outputOf("convert " + bmp + " -format '%[pixel:p{0,0}] %[pixel:p{2,0}]' info:"),
            "srgb(115,105,50) srgb(200,50,60)");
}

TEST_F(ImgdumpTool, ReduceFailures) {
  const std::string gif = dir_ + "reduce_args.gif", bmp = dir_ + "reduce_args.bmp";
  writeFile(gif, boxesGif(8, 8, {}));
  EXPECT_EQ(exitStatusOf(run("reduce " + gif + " 0 " + bmp)), 1);
  EXPECT_EQ(exitStatusOf(run("reduce " + dir_ + "missing.gif 2 " + bmp)), 1);
  EXPECT_EQ(exitStatusOf(run("reduce " + gif + " two " + bmp)), 2);
  EXPECT_EQ(exitStatusOf(run("reduce 2 " + gif + " " + bmp)), 2);
  EXPECT_EQ(exitStatusOf(run("reduce " + gif + " 2")), 2);
}
