// libFuzzer target for exifOrientation: no crash or undefined behaviour on any
// input, never an orientation outside 1 to 8, and the same answer with the
// "Exif\0\0" prefix put in front of a bare TIFF block.
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/metadata/exif_orientation.h"
#include "record_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int orientation = exifOrientation(data, size);
  require(orientation >= 1 && orientation <= 8);
  if (size < 6 || std::memcmp(data, "Exif\0\0", 6) != 0) {
    std::vector<uint8_t> prefixed = {'E', 'x', 'i', 'f', 0, 0};
    prefixed.insert(prefixed.end(), data, data + size);
    require(exifOrientation(prefixed.data(), prefixed.size()) == orientation);
  }
  return 0;
}
