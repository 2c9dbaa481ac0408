/*
 * Assembles animated PNG bytes for tests out of the still files that pngFile writes. apngFile
 * keeps the canvas file's signature and every chunk but IDAT, adds acTL after IHDR and, just
 * before IEND, the default image and each frame's fcTL and image chunks. One sequence counter is
 * shared by fcTL and fdAT in file order. Every ChunkPlace is read as pointing at a chunk's length
 * field, with its type at +4, its data at +8 and its CRC after the data.
 */
#include "support/apng_files.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

void putBig(Bytes& out, uint32_t value, int bytes = 4) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// The whole chunk is 4 bytes of length, 4 of type, the data and 4 of CRC, hence 12 over the data
// length.
Bytes wholeChunk(const Bytes& png, const ChunkPlace& chunk) {
  return Bytes(png.begin() + std::ptrdiff_t(chunk.offset),
               png.begin() + std::ptrdiff_t(chunk.offset + 12 + chunk.length));
}

Bytes chunkData(const Bytes& png, const ChunkPlace& chunk) {
  return Bytes(png.begin() + std::ptrdiff_t(chunk.offset + 8),
               png.begin() + std::ptrdiff_t(chunk.offset + 8 + chunk.length));
}

// The 26 bytes of fcTL data, big-endian: five 4-byte fields, two 2-byte delays, then the dispose
// and blend bytes.
Bytes frameControl(uint32_t sequence, const ApngFramePlan& frame) {
  Bytes data;
  for (uint32_t field : {sequence, frame.width, frame.height, frame.x, frame.y}) putBig(data, field);
  putBig(data, frame.delayNumerator, 2);
  putBig(data, frame.delayDenominator, 2);
  data.push_back(frame.dispose);
  data.push_back(frame.blend);
  return pngChunk("fcTL", data);
}

// The frame's image data chunks, as IDAT or as numbered fdAT.
Bytes frameData(const Bytes& png, bool asImageData, uint32_t& sequence) {
  Bytes out;
  for (const ChunkPlace& chunk : chunksOf(png)) {
    if (chunk.type != "IDAT") continue;
    Bytes data;
    // An fdAT chunk starts with its own sequence number, the next one from the shared counter;
    // IDAT takes none.
    if (!asImageData) putBig(data, sequence++);
    const Bytes idat = chunkData(png, chunk);
    data.insert(data.end(), idat.begin(), idat.end());
    const Bytes whole = pngChunk(asImageData ? "IDAT" : "fdAT", data);
    out.insert(out.end(), whole.begin(), whole.end());
  }
  return out;
}

}  // namespace

Bytes apngFile(const ApngPlan& plan) {
  const Bytes still = pngFile(plan.canvas);
  Bytes out(still.begin(), still.begin() + 8);
  const auto append = [&out](const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
  uint32_t sequence = 0;
  // Example, with two frames and one IDAT per still file: if defaultIsFrame is false the order is
  // IDAT, fcTL 0, fdAT 1, fcTL 2, fdAT 3; if it is true it is fcTL 0, IDAT, fcTL 1, fdAT 2.
  for (const ChunkPlace& chunk : chunksOf(still)) {
    if (chunk.type == "IDAT") continue;
    if (chunk.type == "IEND") {
      if (!plan.defaultIsFrame) append(frameData(still, true, sequence));
      for (size_t index = 0; index < plan.frames.size(); ++index) {
        const ApngFramePlan& frame = plan.frames[index];
        PngLayout layout = plan.canvas;
        layout.width = int32_t(frame.width);
        layout.height = int32_t(frame.height);
        layout.seed = plan.canvas.seed + uint32_t(index) + 1;
        append(frameControl(sequence++, frame));
        append(frameData(pngFile(layout), index == 0 && plan.defaultIsFrame, sequence));
      }
    }
    // IEND reaches this line too, after the frames, so it stays last.
    append(wholeChunk(still, chunk));
    if (chunk.type == "IHDR") {
      Bytes control;
      putBig(control, uint32_t(plan.frames.size()));
      putBig(control, plan.plays);
      append(pngChunk("acTL", control));
    }
  }
  return out;
}

ChunkPlace nthChunk(const Bytes& png, const std::string& type, int count) {
  for (const ChunkPlace& chunk : chunksOf(png))
    if (chunk.type == type && count-- == 0) return chunk;
  ADD_FAILURE() << "no such chunk";
  return {};
}

void resealChunk(Bytes& png, const ChunkPlace& chunk, bool breakIt) {
  const size_t end = chunk.offset + 8 + chunk.length;
  // The CRC covers the type and the data but not the length field, and it is written big-endian
  // just after the data.
  uint32_t crc = uint32_t(crc32(0, png.data() + chunk.offset + 4, uInt(chunk.length + 4)));
  if (breakIt) crc ^= 1;
  for (int i = 0; i < 4; ++i) png[end + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
}
