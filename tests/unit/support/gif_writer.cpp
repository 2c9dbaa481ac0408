/*
 * Writes GIF files for tests. GifWriter appends each block to out_ in call order after the
 * signature, checks nothing, and returns itself so calls chain. pixels turns values into a
 * literal-only LZW code stream, codes packs codes through packCodes, and data splits the bytes
 * into sub-blocks behind the minimum code size.
 */
#include "support/gif_writer.h"

#include <algorithm>

namespace giftest {

GifWriter::GifWriter(const std::string& signature) : out_(signature.begin(), signature.end()) {}

// GIF numbers are little-endian 16-bit words.
void GifWriter::word(uint16_t value) {
  out_.push_back(static_cast<uint8_t>(value & 0xFF));
  out_.push_back(static_cast<uint8_t>(value >> 8));
}

GifWriter& GifWriter::screen(uint16_t width, uint16_t height, uint8_t packed, uint8_t aspect) {
  word(width);
  word(height);
  // The zero is the background colour index.
  out_.insert(out_.end(), {packed, 0, aspect});
  return *this;
}

GifWriter& GifWriter::colours(const std::vector<Rgb>& table) {
  for (const Rgb& colour : table) out_.insert(out_.end(), {colour.red, colour.green, colour.blue});
  return *this;
}

GifWriter& GifWriter::extension(uint8_t label, const std::vector<std::vector<uint8_t>>& subBlocks) {
  out_.insert(out_.end(), {0x21, label});
  for (const auto& block : subBlocks) {
    // Each sub-block is its length byte and its bytes, and a zero-length block ends the list.
    out_.push_back(static_cast<uint8_t>(block.size()));
    out_.insert(out_.end(), block.begin(), block.end());
  }
  out_.push_back(0);
  return *this;
}

GifWriter& GifWriter::image(uint16_t width, uint16_t height, uint8_t packed) {
  return imageAt(0, 0, width, height, packed);
}

GifWriter& GifWriter::imageAt(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint8_t packed) {
  out_.push_back(0x2C);
  word(left);
  word(top);
  word(width);
  word(height);
  out_.push_back(packed);
  return *this;
}

GifWriter& GifWriter::data(uint8_t minimumCodeSize, const std::vector<uint8_t>& bytes) {
  out_.push_back(minimumCodeSize);
  // Splits the bytes into 255-byte sub-blocks: 600 bytes become 255, 255 and 90.
  for (size_t at = 0; at < bytes.size(); at += 255) {
    const size_t length = std::min<size_t>(255, bytes.size() - at);
    out_.push_back(static_cast<uint8_t>(length));
    out_.insert(out_.end(), bytes.begin() + long(at), bytes.begin() + long(at + length));
  }
  out_.push_back(0);
  return *this;
}

GifWriter& GifWriter::codes(uint8_t minimumCodeSize, const std::vector<Code>& codes) {
  return data(minimumCodeSize, packCodes(codes));
}

GifWriter& GifWriter::pixels(uint8_t minimumCodeSize, const std::vector<uint8_t>& values) {
  const int clearCode = 1 << minimumCodeSize;
  const int width = minimumCodeSize + 1;
  // After a clear code the first literal adds no table entry and each further
  // one adds one; the width grows once the next entry reaches 2^width.
  const int perClear = std::max(1, (1 << width) - (clearCode + 2));
  std::vector<Code> stream;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i % size_t(perClear) == 0) stream.push_back({clearCode, width});
    stream.push_back({values[i], width});
  }
  // clearCode + 1 is the end code.
  stream.push_back({clearCode + 1, width});
  return codes(minimumCodeSize, stream);
}

GifWriter& GifWriter::raw(const std::vector<uint8_t>& bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  return *this;
}

GifWriter& GifWriter::trailer() {
  out_.push_back(0x3B);
  return *this;
}

std::vector<Rgb> testColours(int count) {
  std::vector<Rgb> table;
  for (int i = 0; i < count; ++i)
    table.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
  return table;
}

std::vector<uint8_t> packCodes(const std::vector<Code>& codes) {
  std::vector<uint8_t> bytes;
  uint32_t buffer = 0;
  int bits = 0;
  for (const Code& code : codes) {
    // Each code goes above the bits already held, and whole bytes leave from the bottom. Codes 4
    // and 1 at 3 bits make 4 | 1 << 3 = 0x0C in 6 bits, so no byte is written yet.
    buffer |= uint32_t(code.value) << bits;
    bits += code.width;
    for (; bits >= 8; bits -= 8, buffer >>= 8) bytes.push_back(uint8_t(buffer & 0xFF));
  }
  // A final partial byte is written with its high bits zero.
  if (bits > 0) bytes.push_back(uint8_t(buffer & 0xFF));
  return bytes;
}

}  // namespace giftest
