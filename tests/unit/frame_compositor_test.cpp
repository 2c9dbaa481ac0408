// The canvas of an animation: each disposal, in the orders where it matters,
// frames partly off the canvas, and blending over by straight alpha beside
// the rule worked in floating point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "image/animation/frame_compositor.h"

namespace {

// Fields run blue, green, red, alpha, the order of the frames' BGRA bytes and of the canvas bytes
// pixelAt reads, so kRed is {0, 0, 255, 255}.
struct Pixel {
  int blue, green, red, alpha;
  bool operator==(const Pixel& o) const {
    return blue == o.blue && green == o.green && red == o.red && alpha == o.alpha;
  }
};
// Lets EXPECT_EQ print a mismatched pixel as its four channels in field order.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
  return out << "(" << p.blue << ", " << p.green << ", " << p.red << ", " << p.alpha << ")";
}

constexpr Pixel kClear{0, 0, 0, 0}, kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kBlue{255, 0, 0, 255};

// A frame of one colour, its pixels owned.
struct Frame {
  int32_t left, top, width, height;
  std::vector<uint8_t> bgra;
  // Repeats the same four bytes w * h times, so a 2 x 1 blue frame holds 8 bytes and a frame of
  // zero width or height holds none.
  Frame(int32_t l, int32_t t, int32_t w, int32_t h, Pixel p) : left(l), top(t), width(w), height(h) {
    for (int32_t k = 0; k < w * h; ++k)
      bgra.insert(bgra.end(), {uint8_t(p.blue), uint8_t(p.green), uint8_t(p.red), uint8_t(p.alpha)});
  }
  // The view has a stride of 4 * width with no row padding and points into bgra, so the Frame must
  // outlive the draw call that reads it.
  FramePixels pixels() const { return {left, top, width, height, bgra.data(), 4 * size_t(width)}; }
};

// The canvas keeps three colour bytes a pixel in rows[y]; alpha is a separate plane whose rows are
// rowStride(biWidth, 8) bytes apart, one byte a pixel.
Pixel pixelAt(const RasterImage& canvas, int32_t x, int32_t y) {
  const uint8_t* c = canvas.rows[y] + 3 * x;
  return {c[0], c[1], c[2], canvas.alpha[size_t(y) * size_t(rowStride(canvas.header.biWidth, 8)) + size_t(x)]};
}

// The canvas, row by row, as it should be: r, g, b or clear (any other letter).
void expectCanvas(const FrameCompositor& compositor, const std::vector<std::string>& rows) {
  // Any letter but r, g and b means clear, so the expected rows use '.' for clear.
  const auto pixelOf = [](char letter) {
    switch (letter) {
      case 'r': return kRed;
      case 'g': return kGreen;
      case 'b': return kBlue;
      default: return kClear;
    }
  };
  // Walks the whole canvas, so rows needs height strings of at least biWidth letters each.
  const RasterImage& canvas = *compositor.canvas();
  for (int32_t y = 0; y < canvas.height; ++y)
    for (int32_t x = 0; x < canvas.header.biWidth; ++x)
      EXPECT_EQ(pixelAt(canvas, x, y), pixelOf(rows[size_t(y)][size_t(x)])) << "at " << x << ", " << y;
}

struct Step {
  Frame frame;
  FrameDisposal disposal;
  FrameBlend blend;
};

// Each disposal after the one before it; a frame to be restored on the first
// frame; frames passing the canvas's edges on every side.
TEST(FrameCompositor, DisposalsInTheOrdersWhereTheyMatter) {
  // In "passing every edge", the red 3 x 2 frame at (-2, -1) keeps only (0, 0), the blue one at
  // (3, 2) only (3, 2), the green 30-wide row covers all of row 1, and the frame at (9, 9) misses
  // the canvas yet draw still succeeds.
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> canvas;  // 4 x 3 after the last step
  } cases[] = {
      {"kept", {{{0, 0, 4, 3, kRed}, FrameDisposal::Keep, FrameBlend::Over}, {{1, 1, 2, 1, kBlue}, FrameDisposal::Keep, FrameBlend::Over}},
       {"rrrr", "rbbr", "rrrr"}},
      {"cleared before the next",
       {{{0, 0, 4, 3, kRed}, FrameDisposal::Keep, FrameBlend::Over},
        {{1, 1, 2, 1, kBlue}, FrameDisposal::Clear, FrameBlend::Over},
        {{0, 0, 1, 1, kGreen}, FrameDisposal::Keep, FrameBlend::Over}},
       {"grrr", "r..r", "rrrr"}},
      {"restored after a clear",
       {{{0, 0, 4, 3, kRed}, FrameDisposal::Keep, FrameBlend::Over},
        {{0, 0, 2, 2, kGreen}, FrameDisposal::Clear, FrameBlend::Over},
        {{1, 1, 3, 2, kBlue}, FrameDisposal::Restore, FrameBlend::Over},
        {{3, 0, 1, 1, kGreen}, FrameDisposal::Keep, FrameBlend::Over}},
       {"..rg", "..rr", "rrrr"}},
      {"restored on the first frame",
       {{{0, 0, 4, 3, kRed}, FrameDisposal::Restore, FrameBlend::Over}, {{0, 0, 1, 1, kBlue}, FrameDisposal::Keep, FrameBlend::Over}},
       {"b...", "....", "...."}},
      {"passing every edge",
       {{{-2, -1, 3, 2, kRed}, FrameDisposal::Keep, FrameBlend::Over},
        {{3, 2, 5, 5, kBlue}, FrameDisposal::Keep, FrameBlend::Over},
        {{-9, 1, 30, 1, kGreen}, FrameDisposal::Keep, FrameBlend::Over},
        {{9, 9, 2, 2, kGreen}, FrameDisposal::Keep, FrameBlend::Over}},
       {"r...", "gggg", "...b"}},
      {"replaced by clear pixels",
       {{{0, 0, 4, 3, kRed}, FrameDisposal::Keep, FrameBlend::Over}, {{1, 0, 2, 3, kClear}, FrameDisposal::Keep, FrameBlend::Replace}},
       {"r..r", "r..r", "r..r"}},
      {"clear pixels drawn over",
       {{{0, 0, 4, 3, kRed}, FrameDisposal::Keep, FrameBlend::Over}, {{1, 0, 2, 3, kClear}, FrameDisposal::Keep, FrameBlend::Over}},
       {"rrrr", "rrrr", "rrrr"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh compositor per case, so no disposal or restore state carries between cases.
    FrameCompositor compositor;
    ASSERT_TRUE(compositor.start(4, 3));
    // A frame's disposal takes effect before the next frame is drawn: in "cleared before the next"
    // the blue bar is gone once green is drawn.
    for (const Step& step : c.steps) ASSERT_TRUE(compositor.draw(step.frame.pixels(), step.disposal, step.blend));
    expectCanvas(compositor, c.canvas);
  }
}

// Straight colours over straight colours, every pair of a few alphas: the
// result within one level of the rule in floating point.
TEST(FrameCompositor, OverBlendsByStraightAlpha) {
  // Includes both ends and their neighbours, where division and rounding most often go wrong.
  const int alphas[] = {0, 1, 64, 128, 200, 254, 255};
  for (const int under : alphas) {
    for (const int over : alphas) {
      FrameCompositor compositor;
      ASSERT_TRUE(compositor.start(1, 1));
      // Replace stores the under pixel as given, alpha included, so the canvas starts from exactly
      // (40, 120, 250, under).
      compositor.draw(Frame(0, 0, 1, 1, {40, 120, 250, under}).pixels(), FrameDisposal::Keep, FrameBlend::Replace);
      compositor.draw(Frame(0, 0, 1, 1, {200, 10, 90, over}).pixels(), FrameDisposal::Keep, FrameBlend::Over);
      const Pixel got = pixelAt(*compositor.canvas(), 0, 0);
      // The straight-alpha over rule: with over 128 and under 255, a is about 0.502 and d is 1, so
      // together is 1 and alpha 255.
      const double a = over / 255.0, d = under / 255.0, together = a + d * (1 - a);
      // A tolerance of half a level demands rounding, not truncation, of the alpha.
      EXPECT_NEAR(got.alpha, together * 255, 0.5 + 1e-9) << under << " under " << over;
      // together is 0 only when both alphas are 0; the colour is then undefined, so only alpha is
      // checked.
      if (together == 0) continue;
      // Weighted colours divided by the joint alpha; with over 0 and under 255, a is 0, so blue is
      // 40 and red 250, the under pixel unchanged.
      const double blue = (200 * a + 40 * d * (1 - a)) / together, red = (90 * a + 250 * d * (1 - a)) / together;
      EXPECT_NEAR(got.blue, blue, 1) << under << " under " << over;
      EXPECT_NEAR(got.red, red, 1) << under << " under " << over;
    }
  }
}

TEST(FrameCompositor, CanvasesPastTheDecodeBoundAreRefused) {
  FrameCompositor compositor;
  // Capture starts before start() so its message is caught; only that some text is written is
  // checked.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(compositor.start(40000, 40000));
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(compositor.canvas(), nullptr);
  // After a refused start, draw fails too rather than writing to a missing canvas.
  EXPECT_FALSE(compositor.draw(Frame(0, 0, 1, 1, kRed).pixels(), FrameDisposal::Keep, FrameBlend::Over));
}

}  // namespace
