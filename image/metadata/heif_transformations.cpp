#include "image/metadata/heif_transformations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Bytes of the file; every read is checked against their size first.
struct Span {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

uint32_t read32(const uint8_t* at) { return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]; }
uint16_t read16(const uint8_t* at) { return uint16_t(at[0] << 8 | at[1]); }

bool isType(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

struct Box {
  const uint8_t* type;
  Span contents;
};

// Takes the first box off range: false at its end or at a box that passes it.
bool nextBox(Span& range, Box& box) {
  if (range.size < 8) return false;
  uint64_t size = read32(range.data);
  size_t header = 8;
  if (size == 1) {  // a 64-bit size follows the type
    if (range.size < 16) return false;
    size = uint64_t(read32(range.data + 8)) << 32 | read32(range.data + 12);
    header = 16;
  } else if (size == 0) {  // to the end
    size = range.size;
  }
  if (size < header || size > range.size) return false;
  box = {range.data + 4, {range.data + header, size_t(size) - header}};
  range.data += size;
  range.size -= size_t(size);
  return true;
}

// The contents of the first box of the type in range; empty when none.  Each
// round takes at least 8 bytes off the range.
Span childOf(Span range, const char* type) {
  for (Box box; nextBox(range, box);)
    if (isType(box.type, type)) return box.contents;
  return {};
}

// A full box's contents past its version and flags.
struct FullBox {
  uint8_t version;
  uint32_t flags;
  Span contents;
};

bool fullBoxOf(Span contents, FullBox& box) {
  if (contents.size < 4) return false;
  box = {contents.data[0], read32(contents.data) & 0xffffff, {contents.data + 4, contents.size - 4}};
  return true;
}

// The item the file shows, from pitm; 0 (no item's number) when unreadable.
uint32_t primaryItem(Span meta) {
  FullBox pitm;
  if (!fullBoxOf(childOf(meta, "pitm"), pitm)) return 0;
  if (pitm.version == 0) return pitm.contents.size >= 2 ? read16(pitm.contents.data) : 0;
  return pitm.contents.size >= 4 ? read32(pitm.contents.data) : 0;
}

// The item's property associations: where they start in their ipma box, how
// many there are and how wide each is (1 or 2 bytes).  libheif takes the
// item's first entry of all its ipma boxes, in order; so does this.
struct Associations {
  const uint8_t* at = nullptr;
  size_t count = 0, width = 1;
};

// Every round of both loops takes bytes off a box within the file.
Associations associationsOf(Span iprp, uint32_t item) {
  for (Box box; nextBox(iprp, box);) {
    FullBox ipma;
    if (!isType(box.type, "ipma") || !fullBoxOf(box.contents, ipma) || ipma.contents.size < 4) continue;
    const size_t idBytes = ipma.version < 1 ? 2 : 4, width = ipma.flags & 1 ? 2 : 1;
    Span entries = {ipma.contents.data + 4, ipma.contents.size - 4};
    for (uint32_t left = read32(ipma.contents.data); left > 0 && entries.size >= idBytes + 1; --left) {
      const uint32_t id = idBytes == 2 ? read16(entries.data) : read32(entries.data);
      const size_t count = entries.data[idBytes], bytes = idBytes + 1 + count * width;
      if (bytes > entries.size) break;
      if (id == item) return {entries.data + idBytes + 1, count, width};
      entries = {entries.data + bytes, entries.size - bytes};
    }
  }
  return {};
}

// The index-th property of ipco (1 is the first), or false.
bool propertyAt(Span ipco, size_t index, Box& property) {
  for (size_t i = 1; nextBox(ipco, property); ++i)
    if (i == index) return true;
  return false;
}

// irot turns the picture anticlockwise; imir's axis 0 exchanges its top and
// bottom, 1 its left and right (libheif 1.15 and libavif read it so, as the
// format's current edition says it).
Orientation turnOf(uint8_t angle) {
  constexpr Orientation kAnticlockwiseTurns[] = {Orientation::AsStored, Orientation::TurnAnticlockwise,
                                                 Orientation::Turn180, Orientation::TurnClockwise};
  return kAnticlockwiseTurns[angle & 3];
}

Orientation mirrorOf(uint8_t axis) { return axis & 1 ? Orientation::MirrorLeftRight : Orientation::MirrorTopBottom; }

struct Point {
  int32_t x, y;
};

// The point of a width x height stored picture that shows at shown once the
// orientation has turned it.
Point storedPoint(Orientation orientation, Point shown, int32_t width, int32_t height) {
  const int32_t right = width - 1, bottom = height - 1;
  switch (orientation) {
    case Orientation::MirrorLeftRight: return {right - shown.x, shown.y};
    case Orientation::Turn180: return {right - shown.x, bottom - shown.y};
    case Orientation::MirrorTopBottom: return {shown.x, bottom - shown.y};
    case Orientation::Transpose: return {shown.y, shown.x};
    case Orientation::TurnClockwise: return {shown.y, bottom - shown.x};
    case Orientation::Transverse: return {right - shown.y, bottom - shown.x};
    case Orientation::TurnAnticlockwise: return {right - shown.y, shown.x};
    default: return shown;
  }
}

// A fraction of clap: numerator (signed for the offsets) over denominator.
double fractionAt(const uint8_t* at, bool isSigned) {
  const uint32_t numerator = read32(at), denominator = read32(at + 4);
  return (isSigned ? double(int32_t(numerator)) : double(numerator)) / denominator;
}

// Crops result to the clean aperture clap (its 32 bytes) of the picture as
// the orientation so far shows it.  The edges are rounded as libheif rounds
// them: the left down, the others to the nearest.
void applyCleanAperture(const uint8_t* clap, HeifTransformations& result) {
  for (int i = 1; i < 8; i += 2)
    if (read32(clap + 4 * i) == 0) return;  // libheif refuses such a file
  const bool swaps = swapsSides(result.orientation);
  const double shownWidth = swaps ? result.height : result.width, shownHeight = swaps ? result.width : result.height;
  const double cropWidth = fractionAt(clap, false), cropHeight = fractionAt(clap + 8, false);
  const double left = std::trunc(fractionAt(clap + 16, true) + (shownWidth - 1) / 2 - (cropWidth - 1) / 2);
  const double top = std::floor(fractionAt(clap + 24, true) + (shownHeight - 1) / 2 - (cropHeight - 1) / 2 + 0.5);
  const double right = std::floor(cropWidth - 1 + left + 0.5), bottom = std::floor(cropHeight - 1 + top + 0.5);
  // Clamped in floating point: the fractions may lie far outside int32_t.
  const double first[2] = {std::max(left, 0.0), std::max(top, 0.0)};
  const double last[2] = {std::min(right, shownWidth - 1), std::min(bottom, shownHeight - 1)};
  if (!(first[0] <= last[0] && first[1] <= last[1])) {
    std::fprintf(stderr, "HEIF: the clean aperture lies outside the picture, ignored\n");
    return;
  }
  const Point a = storedPoint(result.orientation, {int32_t(first[0]), int32_t(first[1])}, result.width, result.height);
  const Point b = storedPoint(result.orientation, {int32_t(last[0]), int32_t(last[1])}, result.width, result.height);
  result.left += std::min(a.x, b.x);
  result.top += std::min(a.y, b.y);
  result.width = std::abs(a.x - b.x) + 1;
  result.height = std::abs(a.y - b.y) + 1;
}

}  // namespace

HeifTransformations heifTransformations(const uint8_t* data, size_t size, int32_t width, int32_t height) {
  HeifTransformations result = {0, 0, width, height};
  FullBox meta;
  if (!data || !fullBoxOf(childOf({data, size}, "meta"), meta)) return result;
  const uint32_t item = primaryItem(meta.contents);
  const Span iprp = childOf(meta.contents, "iprp"), ipco = childOf(iprp, "ipco");
  const Associations associations = associationsOf(iprp, item);
  // At most 255 associations, each finding its property within ipco.
  for (size_t i = 0; i < associations.count; ++i) {
    const uint8_t* at = associations.at + i * associations.width;
    const size_t index = associations.width == 2 ? read16(at) & 0x7fff : at[0] & 0x7f;
    Box property;
    if (index == 0 || !propertyAt(ipco, index, property)) continue;
    const Span contents = property.contents;
    if (isType(property.type, "irot") && contents.size >= 1) {
      result.orientation = composed(result.orientation, turnOf(contents.data[0]));
      result.oriented = true;
    } else if (isType(property.type, "imir") && contents.size >= 1) {
      result.orientation = composed(result.orientation, mirrorOf(contents.data[0]));
      result.oriented = true;
    } else if (isType(property.type, "clap") && contents.size >= 32) {
      applyCleanAperture(contents.data, result);
    }
  }
  return result;
}
