/*
 * Builds small GIFs out of rectangles for window and tool tests, and writes test files. Both
 * builders turn the boxes into index 1 over index 0 with boxIndices, then encode them through
 * giftest::GifWriter with a four-colour table. movingBoxGif adds a looping application extension,
 * then one graphic control extension and one full-screen image for each box.
 */
#include "support/box_gif.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/gif_writer.h"

namespace {

// The screen's indices: 1 inside the boxes, 0 elsewhere.
std::vector<uint8_t> boxIndices(int width, int height, const std::vector<Rect>& boxes) {
  // Boxes are half-open, with top and left inclusive, and they must lie inside the screen because
  // nothing clips them.
  std::vector<uint8_t> values(size_t(width) * size_t(height), 0);
  for (const Rect& box : boxes)
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) values[size_t(y) * size_t(width) + size_t(x)] = 1;
  return values;
}

}  // namespace

std::vector<uint8_t> boxesGif(int width, int height, const std::vector<Rect>& boxes) {
  const std::vector<uint8_t> values = boxIndices(width, height, boxes);
  return giftest::GifWriter()
      .screen(uint16_t(width), uint16_t(height), 0x81)
      .colours({{30, 160, 40}, {200, 50, 60}, {0, 0, 0}, {255, 255, 255}})
      .image(uint16_t(width), uint16_t(height), 0)
      .pixels(2, values)
      .trailer()
      .bytes();
}

std::vector<uint8_t> movingBoxGif(int width, int height, const std::vector<Rect>& boxes, int delay) {
  giftest::GifWriter gif;
  gif.screen(uint16_t(width), uint16_t(height), 0x81)
      .colours({{30, 160, 40}, {200, 50, 60}, {0, 0, 0}, {255, 255, 255}})
      .extension(0xFF, {{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}, {1, 0, 0}});
  // The graphic control packed field holds disposal method 2 (restore to background) in bits 2 to
  // 4 and the transparent-colour flag in bit 0; the extension's last byte makes index 0 the
  // transparent colour.
  const uint8_t clearAndTransparent = 2 << 2 | 1;
  for (const Rect& box : boxes) {
    // The delay goes low byte first, so 300 hundredths gives 44, then 1.
    gif.extension(0xF9, {{clearAndTransparent, uint8_t(delay), uint8_t(delay >> 8), 0}})
        .image(uint16_t(width), uint16_t(height), 0)
        .pixels(2, boxIndices(width, height, {box}));
  }
  return gif.trailer().bytes();
}

std::string writeTestFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  // Named after the running test too: ctest runs tests in parallel processes,
  // and two of them must never share a file.
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  // Outside a test only name is used; inside one the file under TempDir is "Suite.Case-" followed
  // by name.
  const std::string path = testing::TempDir() + (test ? std::string(test->test_suite_name()) + "." +
                                                          test->name() + "-" : "") + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

std::string writeBoxGif(const std::string& name, int width, int height, Rect box) {
  return writeTestFile(name, boxesGif(width, height, {box}));
}
