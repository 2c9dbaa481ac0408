#include "support/jxl_files.h"

#include <algorithm>
#include <sstream>

#include "support/tool_runner.h"

namespace {

// PNG colour types, as ImageMagick is told to write them.
int pngColourType(const JxlSource& source) {
  if (source.grey) return source.alpha ? 4 : 0;
  return source.alpha ? 6 : 2;
}

// Bits a little-endian stream at a time, as a codestream's header packs them.
class BitWriter {
 public:
  void put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i, ++bits_) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() = uint8_t(bytes_.back() | (value >> i & 1) << (bits_ % 8));
    }
  }
  std::vector<uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bits_ = 0;
};

}  // namespace

void writeSourcePng(const std::string& path, const JxlSource& source, uint32_t seed) {
  const int depth = (source.grey ? 1 : 3) + (source.alpha ? 1 : 0);
  const uint32_t top = source.bits == 16 ? 65535 : 255;
  std::ostringstream out;
  out << "P7\nWIDTH " << source.width << "\nHEIGHT " << source.height << "\nDEPTH " << depth << "\nMAXVAL " << top
      << "\nTUPLTYPE " << (source.grey ? "GRAYSCALE" : "RGB") << (source.alpha ? "_ALPHA" : "") << "\nENDHDR\n";
  const auto put = [&out, &source](uint32_t value) {
    if (source.bits == 16) out.put(char(value >> 8));
    out.put(char(value));
  };
  uint32_t noise = seed;
  for (int32_t y = 0; y < source.height; ++y) {
    for (int32_t x = 0; x < source.width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const uint32_t texture = noise >> (source.bits == 16 ? 22 : 29);
      put(std::min(top, x * top / uint32_t(std::max(1, source.width - 1)) / 2 + texture));
      if (!source.grey) {
        put(y * top / uint32_t(std::max(1, source.height - 1)));
        put(((x ^ y) * 8 * (top / 255) + texture + seed * 40) % (top + 1));
      }
      if (source.alpha) put(x % 7 == 0 ? 0 : x % 7 == 1 ? top : ((x * 13 + y * 7) * (top / 255) + texture) % (top + 1));
    }
  }
  const std::string pam = path + ".pam";
  const std::string data = out.str();
  writeFile(pam, std::vector<uint8_t>(data.begin(), data.end()));
  // No colour chunks: cjxl takes the picture as sRGB.
  run("convert '" + pam + "' -define png:color-type=" + std::to_string(pngColourType(source)) +
      " -define png:bit-depth=" + std::to_string(source.bits) + " -define png:exclude-chunks=all 'PNG:" + path + "'");
}

std::vector<uint8_t> cjxlFile(const ScratchDir& dir, const JxlSource& source, const std::string& options,
                              uint32_t seed) {
  const std::string png = dir.file("source.png"), jxl = dir.file("source.jxl");
  writeSourcePng(png, source, seed);
  run("cjxl '" + png + "' '" + jxl + "' " + options + " --quiet");
  return readFile(jxl);
}

std::vector<uint8_t> sizeClaimingCodestream(uint32_t width, uint32_t height, uint32_t ratio) {
  BitWriter header;
  header.put(0xFF, 8);
  header.put(0x0A, 8);
  // The size: not small, the height as its fourth U32 choice (30 bits, offset
  // 1), the ratio, then the width the same way unless a ratio gives it.
  header.put(0, 1);
  header.put(3, 2);
  header.put(height - 1, 30);
  header.put(ratio, 3);
  if (ratio == 0) {
    header.put(3, 2);
    header.put(width - 1, 30);
  }
  header.put(1, 1);  // the image metadata all default: 8-bit sRGB, no alpha
  return header.bytes();
}
