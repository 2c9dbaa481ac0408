// imgdump reduce IN N OUT.bmp: the reduced copy a reduced window shows.
#include <gtest/gtest.h>

#include <string>

#include "support/box_gif.h"
#include "support/tool_runner.h"

namespace {

class ImgdumpReduce : public testing::Test {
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

TEST_F(ImgdumpReduce, AveragesEveryBlockIntoA24BitPicture) {
  const std::string gif = dir_ + "reduce_box.gif", bmp = dir_ + "reduce_box.bmp";
  // 5 × 2 at n = 2: 3 × 1, the last column from the one source column it covers.
  writeFile(gif, boxesGif(5, 2, {{1, 0, 2, 2}, {4, 0, 5, 2}}));
  ASSERT_EQ(exitStatusOf(run("reduce " + gif + " 2 " + bmp)), 0);
  EXPECT_EQ(outputOf("identify -format '%w %h %z' " + bmp), "3 1 8");
  // Column 0 averages two background and two box pixels; column 2 is all box.
  EXPECT_EQ(outputOf("convert " + bmp + " -format '%[pixel:p{0,0}] %[pixel:p{2,0}]' info:"),
            "srgb(115,105,50) srgb(200,50,60)");
}

TEST_F(ImgdumpReduce, Failures) {
  const std::string gif = dir_ + "reduce_args.gif", bmp = dir_ + "reduce_args.bmp";
  writeFile(gif, boxesGif(8, 8, {}));
  EXPECT_EQ(exitStatusOf(run("reduce " + gif + " 0 " + bmp)), 1);
  EXPECT_EQ(exitStatusOf(run("reduce " + dir_ + "missing.gif 2 " + bmp)), 1);
  EXPECT_EQ(exitStatusOf(run("reduce " + gif + " two " + bmp)), 2);
  EXPECT_EQ(exitStatusOf(run("reduce 2 " + gif + " " + bmp)), 2);
  EXPECT_EQ(exitStatusOf(run("reduce " + gif + " 2")), 2);
}
