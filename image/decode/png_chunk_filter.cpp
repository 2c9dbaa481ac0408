#include "image/decode/png_chunk_filter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kSignatureBytes = 8;

bool isDropped(const uint8_t* type, bool keepMetadata) {
  for (const char* dropped : {"tEXt", "zTXt", "iTXt", "sPLT"})
    if (std::memcmp(type, dropped, 4) == 0) return true;
  return !keepMetadata && (std::memcmp(type, "eXIf", 4) == 0 || std::memcmp(type, "iCCP", 4) == 0);
}

// At a chunk boundary: passes over whole dropped chunks and sets passLeft to
// the next chunk that stays, or to what is left of a cut one or of the file.
void findNextKeptChunk(PngChunkFilter& filter) {
  constexpr uint64_t kFraming = 12;  // length, type and checksum
  // Every round either passes a whole chunk or ends.
  while (filter.size - filter.at >= 8) {
    const uint8_t* chunk = filter.data + filter.at;
    const uint64_t left = filter.size - filter.at;
    const uint64_t whole =
        kFraming + (uint64_t{chunk[0]} << 24 | uint64_t{chunk[1]} << 16 | uint64_t{chunk[2]} << 8 | chunk[3]);
    if (!filter.firstChunkPassed || !isDropped(chunk + 4, filter.keepsMetadata) || whole > left) {
      filter.firstChunkPassed = true;
      filter.passLeft = size_t(std::min(whole, left));
      return;
    }
    filter.at += size_t(whole);
  }
  filter.passLeft = filter.size - filter.at;
}

int readFiltered(spng_ctx*, void* user, void* destination, size_t length) {
  auto& filter = *static_cast<PngChunkFilter*>(user);
  auto* out = static_cast<uint8_t*>(destination);
  // Every round passes at least one byte on, or ends.
  while (length > 0) {
    if (filter.passLeft == 0) findNextKeptChunk(filter);
    const size_t count = std::min({length, filter.passLeft, filter.size - filter.at});
    if (count == 0) return SPNG_IO_EOF;
    std::memcpy(out, filter.data + filter.at, count);
    out += count;
    filter.at += count;
    filter.passLeft -= count;
    length -= count;
  }
  return 0;
}

}  // namespace

void readThroughFilter(spng_ctx* png, PngChunkFilter& filter, const uint8_t* data, size_t size, bool keepMetadata) {
  filter = {data, size, 0, std::min(size, kSignatureBytes), false, keepMetadata};
  spng_set_png_stream(png, readFiltered, &filter);
}
