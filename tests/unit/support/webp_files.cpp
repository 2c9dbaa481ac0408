#include "support/webp_files.h"

#include <cstddef>

namespace {

// Bits least significant first, as the lossless bitstream reads them.
class BitWriter {
 public:
  void put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i, ++bits_) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() |= uint8_t((value >> i & 1) << (bits_ % 8));
    }
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bits_ = 0;
};

void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> 8 * i));
}

void putLittleEndian32(std::vector<uint8_t>& out, uint32_t value) { putLittleEndian(out, value, 4); }

// A chunk: its tag, its size, its data and a pad byte to an even length.
void putChunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& data) {
  out.insert(out.end(), tag, tag + 4);
  putLittleEndian32(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2) out.push_back(0);
}

}  // namespace

std::vector<uint8_t> craftedLosslessWebp(int32_t width, int32_t height, bool alpha, int32_t noisyRows) {
  BitWriter bits;
  bits.put(0x2F, 8);  // signature
  bits.put(uint32_t(width - 1), 14);
  bits.put(uint32_t(height - 1), 14);
  bits.put(alpha, 1);
  bits.put(0, 3);  // version
  bits.put(0, 1);  // no transform
  bits.put(0, 1);  // no colour cache
  bits.put(0, 1);  // no meta codes
  // Green: a simple code of one or two 8-bit symbols.
  bits.put(1, 1);
  bits.put(noisyRows > 0, 1);
  bits.put(1, 1);
  bits.put(kCraftedGreens[0], 8);
  if (noisyRows > 0) bits.put(kCraftedGreens[1], 8);
  // Red, blue, alpha and distance: one symbol each.
  for (uint32_t symbol : {0x80u, 0x40u, 0xFFu, 0u}) {
    bits.put(1, 1);
    bits.put(0, 1);
    bits.put(1, 1);
    bits.put(symbol, 8);
  }
  uint32_t noise = 12345;
  for (int64_t pixel = 0; pixel < int64_t{width} * noisyRows; ++pixel) {
    noise = noise * 1664525u + 1013904223u;
    bits.put(noise >> 31, 1);
  }
  std::vector<uint8_t> stream = bits.bytes();
  if (stream.size() % 2) stream.push_back(0);
  // A cut file says it holds more: the decoder then waits for a share of the
  // claimed size before it starts, which the data given passes.
  const auto claimed = uint32_t(noisyRows > 0 ? 2 * stream.size() : stream.size());
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
  putLittleEndian32(file, 12 + claimed);
  file.insert(file.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
  putLittleEndian32(file, claimed);
  file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

std::vector<uint8_t> manyFramedAnimation(int32_t frameCount) {
  const std::vector<uint8_t> still = craftedLosslessWebp(1, 1, false, 0);
  const std::vector<uint8_t> frameChunk(still.begin() + 12, still.end());  // its VP8L chunk
  std::vector<uint8_t> frame(12, 0);  // at (0, 0), 1 × 1 (sizes less one)
  putLittleEndian(frame, 100, 3);     // milliseconds
  frame.push_back(0);                 // blend and dispose
  frame.insert(frame.end(), frameChunk.begin(), frameChunk.end());
  std::vector<uint8_t> body = {'W', 'E', 'B', 'P'};
  putChunk(body, "VP8X", {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // animated, 1 × 1
  putChunk(body, "ANIM", {0, 0, 0, 0, 0, 0});
  for (int32_t i = 0; i < frameCount; ++i) putChunk(body, "ANMF", frame);
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
  putLittleEndian32(file, uint32_t(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}
