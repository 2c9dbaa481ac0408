/*
 * Writes a PAM header, then per pixel a red ramp across x, a green ramp down y, blue from an x ^ y
 * pattern plus noise from a linear congruential generator, and optionally alpha, with zeros inside
 * the border.
 */
#include "support/noise_pam.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "support/tool_runner.h"

void writeNoisePam(const std::string& path, int32_t width, int32_t height, bool alpha, uint32_t seed,
                   int32_t border) {
  std::ostringstream out;
  out << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH " << (alpha ? 4 : 3) << "\nMAXVAL 255\nTUPLTYPE "
      << (alpha ? "RGB_ALPHA" : "RGB") << "\nENDHDR\n";
  uint32_t noise = seed;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Advanced for every pixel, border ones too, so an inner pixel's noise does not depend on
      // border.
      noise = noise * 1664525u + 1013904223u;
      if (x < border || y < border || x >= width - border || y >= height - border) {
        out.write("\0\0\0\0", alpha ? 4 : 3);
        continue;
      }
      out.put(char(x * 255 / std::max(1, width - 1)));
      out.put(char(y * 255 / std::max(1, height - 1)));
      // The noise adds its top four bits, 0 to 15.
      out.put(char(((x ^ y) * 8 + (noise >> 28) + seed * 40) & 255));
      if (alpha) out.put(char(x % 7 == 0 ? 0 : x % 7 == 1 ? 255 : (x * 13 + y * 7) & 255));
    }
  }
  const std::string data = out.str();
  writeFile(path, std::vector<uint8_t>(data.begin(), data.end()));
}
