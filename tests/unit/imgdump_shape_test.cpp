// imgdump's shaping subcommands on small pictures whose shapes are known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/box_gif.h"
#include "support/tool_runner.h"

namespace {

class ImgdumpShape : public testing::Test {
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

TEST_F(ImgdumpShape, RegionListsTheSpansOfEveryRowWithPixels) {
  const std::string gif = dir_ + "shape_ring.gif", text = dir_ + "shape_ring.txt";
  // A 20 × 20 box in a 40 × 30 picture.
  writeFile(gif, boxesGif(40, 30, {{5, 4, 25, 24}}));
  ASSERT_EQ(exitStatusOf(run("region " + gif + " " + text)), 0);
  std::string expected = "region 40 30\n";
  for (int y = 4; y < 24; ++y) expected += std::to_string(y) + ": 5-25\n";
  EXPECT_EQ(outputOf("cat " + text), expected);
}

TEST_F(ImgdumpShape, ReducedAndOutlineVariants) {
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

TEST_F(ImgdumpShape, NoRegionAndTheDiagnosticPicture) {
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

TEST_F(ImgdumpShape, Failures) {
  const std::string gif = dir_ + "shape_args.gif";
  writeFile(gif, boxesGif(8, 8, {}));
  EXPECT_EQ(exitStatusOf(run("mask " + dir_ + "missing.gif " + dir_ + "x.bmp")), 1);
  EXPECT_EQ(exitStatusOf(run("region " + gif)), 2);
  EXPECT_EQ(exitStatusOf(run("region " + gif + " x.txt --reduce")), 2);
  EXPECT_EQ(exitStatusOf(run("mask " + gif + " x.bmp --outline")), 2);
  EXPECT_EQ(exitStatusOf(run("contours " + gif + " x.bmp --reduce 0")), 2);
}
