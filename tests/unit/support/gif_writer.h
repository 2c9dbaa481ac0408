// A tiny GIF writer for tests: it writes exactly the blocks it is told to,
// malformed ones included, so a test shows the bytes its case is about.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace giftest {

struct Rgb {
  uint8_t red, green, blue;
};

// One LZW code and the number of bits it is written with.
struct Code {
  int value;
  int width;
};

class GifWriter {
 public:
  // Starts the file with a signature ("GIF87a", "GIF89a" or anything a test needs).
  explicit GifWriter(const std::string& signature = "GIF89a");

  // Logical screen descriptor: width, height, packed byte (flag, size field), aspect byte.
  GifWriter& screen(uint16_t width, uint16_t height, uint8_t packed, uint8_t aspect = 0);
  // A colour table, global or local: the caller's packed byte says how many entries follow.
  GifWriter& colours(const std::vector<Rgb>& table);
  // 0x21, the label, the sub-blocks, the terminating 0.
  GifWriter& extension(uint8_t label, const std::vector<std::vector<uint8_t>>& subBlocks);
  // 0x2C and the image descriptor at position (0, 0).
  GifWriter& image(uint16_t width, uint16_t height, uint8_t packed);
  // 0x2C and the image descriptor at position (left, top).
  GifWriter& imageAt(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint8_t packed);
  // Minimum code size, then the codes packed least significant bit first into
  // sub-blocks of up to 255 bytes, then the terminating 0.
  GifWriter& codes(uint8_t minimumCodeSize, const std::vector<Code>& codes);
  // Minimum code size and a stream of literal codes only (a clear code before
  // the width would grow, an end code last): valid for any GIF decoder.
  GifWriter& pixels(uint8_t minimumCodeSize, const std::vector<uint8_t>& values);
  // Minimum code size, then data bytes split into sub-blocks, then 0.
  GifWriter& data(uint8_t minimumCodeSize, const std::vector<uint8_t>& bytes);
  GifWriter& raw(const std::vector<uint8_t>& bytes);
  GifWriter& trailer();

  const std::vector<uint8_t>& bytes() const { return out_; }

 private:
  void word(uint16_t value);
  std::vector<uint8_t> out_;
};

// A table of count colours, entry i = (i, 255 - i, i * 7 mod 256).
std::vector<Rgb> testColours(int count);

// Packs codes least significant bit first, as GIF does.
std::vector<uint8_t> packCodes(const std::vector<Code>& codes);

}  // namespace giftest
