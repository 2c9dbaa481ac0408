#include "image/metadata/exif_orientation.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint8_t kLittleEndianHeader[4] = {'I', 'I', 42, 0};
constexpr uint8_t kBigEndianHeader[4] = {'M', 'M', 0, 42};
constexpr size_t kTiffHeaderBytes = 8;
constexpr size_t kEntryBytes = 12;  // tag, type, count and a value or its offset
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;
constexpr uint16_t kLongType = 4;
constexpr uint32_t kLargestOrientation = 8;

// The TIFF structure's bytes in its own byte order; every read is checked by
// the caller to lie within them.
struct TiffBytes {
  const uint8_t* data;
  size_t size;
  bool bigEndian;

  uint32_t number(size_t at, int bytes) const {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      const uint32_t byte = data[at + (bigEndian ? i : bytes - 1 - i)];
      value = value << 8 | byte;
    }
    return value;
  }
  uint16_t read16(size_t at) const { return uint16_t(number(at, 2)); }
  uint32_t read32(size_t at) const { return number(at, 4); }
};

// The orientation an entry of the tag holds, or 1.  The standard stores it as
// one SHORT; some writers (cameras among them, and libraries that take an
// integer for every tag) store one LONG, which readers that take only SHORT
// see as 0 or missing.  One LONG with a value in range is honoured too.
int entryOrientation(const TiffBytes& tiff, size_t entry) {
  const uint16_t type = tiff.read16(entry + 2);
  if (tiff.read32(entry + 4) != 1) return 1;
  const uint32_t value = type == kShortType ? tiff.read16(entry + 8) : type == kLongType ? tiff.read32(entry + 8) : 0;
  return value >= 1 && value <= kLargestOrientation ? int(value) : 1;
}

}  // namespace

int exifOrientation(const uint8_t* data, size_t size) {
  if (!data) return 1;
  if (size >= sizeof kExifPrefix && std::memcmp(data, kExifPrefix, sizeof kExifPrefix) == 0) {
    data += sizeof kExifPrefix;
    size -= sizeof kExifPrefix;
  }
  if (size < kTiffHeaderBytes) return 1;
  TiffBytes tiff{data, size, false};
  if (std::memcmp(data, kBigEndianHeader, 4) == 0)
    tiff.bigEndian = true;
  else if (std::memcmp(data, kLittleEndianHeader, 4) != 0)
    return 1;

  // Offsets count from the TIFF header.  The first directory's entry count
  // may promise more than the block holds, as in a block cut short: the whole
  // entries before the end are read, as other EXIF readers do.
  const size_t directory = tiff.read32(4);
  if (directory > size || size - directory < 2) return 1;
  const size_t entriesThere = (size - directory - 2) / kEntryBytes;
  const size_t entries = std::min<size_t>(tiff.read16(directory), entriesThere);
  for (size_t i = 0; i < entries; ++i) {  // at most 65535 entries, each within the block
    const size_t entry = directory + 2 + i * kEntryBytes;
    if (tiff.read16(entry) == kOrientationTag) return entryOrientation(tiff, entry);
  }
  return 1;
}
