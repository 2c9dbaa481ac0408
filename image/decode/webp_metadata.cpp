#include "image/decode/webp_metadata.h"

#include <algorithm>
#include <cstring>

#include "image/decode/little_endian.h"
#include "image/metadata/exif_orientation.h"

namespace {

constexpr size_t kFileHeaderBytes = 12;   // "RIFF", the size of what follows, "WEBP"
constexpr size_t kChunkHeaderBytes = 8;   // the chunk's type and the size of its payload
constexpr uint8_t kProfileFlag = 0x20;    // of VP8X's first byte
constexpr uint8_t kExifFlag = 0x08;

bool isType(const uint8_t* chunk, const char* type) { return std::memcmp(chunk, type, 4) == 0; }

}  // namespace

bool readWebpMetadata(const uint8_t* data, size_t size, PictureMetadata& metadata) {
  if (size < kFileHeaderBytes + kChunkHeaderBytes + 1 || !isType(data, "RIFF") || !isType(data + 8, "WEBP") ||
      !isType(data + kFileHeaderBytes, "VP8X"))
    return true;
  // Past the file's own size come bytes that are not the file's.
  const uint64_t end = std::min<uint64_t>(size, uint64_t{readLittle32(data + 4)} + 8);
  const uint8_t flags = data[kFileHeaderBytes + kChunkHeaderBytes];
  bool profileSeen = !(flags & kProfileFlag), exifSeen = !(flags & kExifFlag);
  // Every round passes at least a chunk header.
  for (uint64_t at = kFileHeaderBytes; at + kChunkHeaderBytes <= end && !(profileSeen && exifSeen);) {
    const uint8_t* chunk = data + at;
    const uint64_t payloadBytes = readLittle32(chunk + 4);
    const uint64_t payload = at + kChunkHeaderBytes;
    if (payloadBytes > end - payload) return true;
    if (!profileSeen && isType(chunk, "ICCP")) {
      profileSeen = true;
      if (!copyIccProfile(metadata.colour.profile, data + payload, size_t(payloadBytes))) return false;
      metadata.colour.source = ColourSource::Profile;
    } else if (!exifSeen && isType(chunk, "EXIF")) {
      exifSeen = true;
      metadata.orientation = orientationOfNumber(exifOrientation(data + payload, size_t(payloadBytes)));
    }
    at = payload + payloadBytes + (payloadBytes & 1);  // payloads are padded to even sizes
  }
  return true;
}
