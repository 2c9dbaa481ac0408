// The animated-PNG frame reader: files from Pillow and apngasm read as Pillow
// reads them, every frame's data spans inflating to exactly its rows; files
// built here and damaged on purpose end at the last good frame; declared
// counts never drive allocation.
#include "image/animation/apng_frames.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/png_files.h"
#include "support/scratch_dir.h"
#include "support/tool_runner.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kPeer = "/usr/bin/python3 '" VEMLO_SOURCE_DIR "/tests/unit/support/pillow_apng.py' ";

// Appends the value in four bytes, most significant first, the byte order of PNG's fields:
// 0x01020304 becomes 01 02 03 04.
void putBig32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// Inflates a frame's spans; their sum must be one whole zlib stream.
Bytes inflateFrame(const Bytes& file, const ApngFrames& read, const ApngFrame& frame) {
  // Each span is an offset and a size into the file, so the frame's compressed data is joined back
  // from the original bytes before one uncompress call checks it.
  Bytes stream;
  for (size_t index = frame.firstSpan; index < frame.firstSpan + frame.spanCount; ++index)
    stream.insert(stream.end(), file.begin() + long(read.spans[index].offset),
                  file.begin() + long(read.spans[index].offset + read.spans[index].size));
  // One mebibyte of output caps the inflated size; a frame that inflates past it makes uncompress
  // fail instead of returning its length.
  Bytes rows(1 << 20);
  uLongf length = uLongf(rows.size());
  EXPECT_EQ(uncompress(rows.data(), &length, stream.data(), uLong(stream.size())), Z_OK);
  rows.resize(length);
  return rows;
}

// The filtered rows of a frame of a non-interlaced file with the header's depth and colour type.
size_t rowsBytes(const Bytes& file, const ApngFrame& frame) {
  // Byte 24 is IHDR's bit depth and byte 25 its colour type: 8 bytes of signature, 8 of chunk
  // length and type, 4 each of width and height.
  const uint8_t depth = file[24], colourType = file[25];
  // Channels per PNG colour type, indexed by the type; 1 and 5 are not PNG types and count 0.
  const int channels[] = {1, 0, 3, 1, 2, 0, 4};
  const size_t rowBits = size_t(frame.width) * depth * size_t(channels[colourType]);
  // Each row rounds up to whole bytes and adds one filter byte: a 4 × 3 frame at depth 8 and three
  // channels gives 12 + 1 bytes a row, 39 in all.
  return (rowBits + 7) / 8 * frame.height + frame.height;
}

// Every field of every frame against Pillow's reading, and every frame's
// data against its size.
void expectAsPillowReads(const std::string& path) {
  const Bytes file = readFile(path);
  ApngFrames read;
  ASSERT_TRUE(readApngFrames(file.data(), file.size(), read));
  ASSERT_TRUE(read.animated);
  EXPECT_FALSE(read.damaged);
  // The peer prints the play count and a flag that is 0 when the default image is the first frame,
  // then seven numbers per frame: width, height, x, y, delay in milliseconds, dispose and blend.
  std::istringstream peer(outputOf(kPeer + "frames '" + path + "'"));
  uint32_t plays = 0;
  int defaultOutside = 0;
  ASSERT_TRUE(peer >> plays >> defaultOutside);
  EXPECT_EQ(read.plays, plays);
  EXPECT_EQ(read.defaultImageIsFrame, defaultOutside == 0);
  size_t index = 0;
  // Reading stops at the end of the peer's output, so the loop runs once per frame Pillow saw.
  for (ApngFrame want{}; peer >> want.width >> want.height >> want.x >> want.y >> want.delayMilliseconds;) {
    int dispose = 0, blend = 0;
    ASSERT_TRUE(peer >> dispose >> blend);
    // Asserted before indexing, so that more frames from Pillow than the reader kept fail here
    // instead of reading past the frames array.
    ASSERT_LT(index, read.frameCount);
    const ApngFrame& frame = read.frames[index];
    EXPECT_EQ(frame.width, want.width) << index;
    EXPECT_EQ(frame.height, want.height) << index;
    EXPECT_EQ(frame.x, want.x) << index;
    EXPECT_EQ(frame.y, want.y) << index;
    EXPECT_EQ(frame.delayMilliseconds, want.delayMilliseconds) << index;
    EXPECT_EQ(int(frame.dispose), dispose) << index;
    EXPECT_EQ(int(frame.blend), blend) << index;
    EXPECT_EQ(inflateFrame(file, read, frame).size(), rowsBytes(file, frame)) << index;
    ++index;
  }
  EXPECT_EQ(index, read.frameCount);
  // These files declare exactly the frames they hold, so the declared count must match too.
  EXPECT_EQ(read.declaredFrames, read.frameCount);
}

TEST(ApngFrames, PillowFilesReadAsPillowReadsThem) {
  // "0" writes the default image as the first frame, "1" writes it outside the animation.
  for (const char* defaultOutside : {"0", "1"}) {
    SCOPED_TRACE(defaultOutside);
    ScratchDir dir;
    const std::string path = dir.file("pillow.png");
    run(kPeer + "write '" + path + "' " + defaultOutside);
    expectAsPillowReads(path);
    const Bytes file = readFile(path);
    ApngFrames read;
    ASSERT_TRUE(readApngFrames(file.data(), file.size(), read));
    EXPECT_EQ(read.plays, 7u);
    // The same file with its default image outside the animation yields one frame fewer.
    EXPECT_EQ(read.frameCount, *defaultOutside == '1' ? 4u : 5u);
  }
}

TEST(ApngFrames, ApngasmFilesReadAsWritten) {
  ScratchDir dir;
  // The strip subcommand writes the frame pictures and their delay files into the scratch
  // directory, named so that the glob below picks them up.
  run(kPeer + "strip '" + dir.file("") + "'");
  const std::string path = dir.file("apngasm.png");
  // -l2 asks for two plays, which the check on plays below expects.
  run("apngasm '" + path + "' '" + dir.file("frame") + "'*.png -l2 -z0");
  expectAsPillowReads(path);
  const Bytes file = readFile(path);
  ApngFrames read;
  ASSERT_TRUE(readApngFrames(file.data(), file.size(), read));
  ASSERT_EQ(read.frameCount, 6u);
  EXPECT_EQ(read.plays, 2u);
  EXPECT_TRUE(read.defaultImageIsFrame);
  // The delay files the strip wrote: (index + 1) / (25 × (index mod 3 + 1)) seconds.
  for (uint32_t index = 0; index < 6; ++index) {
    const ApngFrame& frame = read.frames[index];
    // Cross-multiplied in 64 bits, so the fraction matches in any reduced form without rounding or
    // overflow; for index 4 that is 5 / 50 seconds.
    EXPECT_EQ(uint64_t{frame.delayNumerator} * 25 * (index % 3 + 1), uint64_t{index + 1} * frame.delayDenominator);
    // Every expected delay divides exactly: index 0 gives 1000 / 25 = 40, index 3 gives 4000 / 25
    // = 160, index 4 gives 5000 / 50 = 100.
    EXPECT_EQ(frame.delayMilliseconds, 1000 * (index + 1) / (25 * (index % 3 + 1)));
  }
}

// Files built here: a 9 × 6 truecolour canvas and frames planned below.
struct FramePlan {
  // The frame's rectangle on the canvas, in pixels.
  uint32_t width, height, x, y;
  uint16_t delayNumerator, delayDenominator;
  // Raw bytes written into fcTL; the reader reports them unchanged as long as they are known
  // values.
  uint8_t dispose, blend;
  uint32_t delayMilliseconds;  // what the reader must make of the fraction
};

constexpr uint32_t kCanvasWidth = 9, kCanvasHeight = 6;

// The second frame ends exactly at the canvas's right and bottom edges (5 + 4 = 9, 3 + 3 = 6), and
// the third is the bottom-right pixel; 2 / 3 s is 666.67 ms, and 65535 / 1 s needs more than 16
// bits of milliseconds.
const std::vector<FramePlan> kPlans = {
    {9, 6, 0, 0, 0, 0, 2, 0, 0},      // Previous on the first frame, recorded as written
    {4, 3, 5, 3, 1, 0, 1, 1, 10},     // a 0 denominator stands for 100
    {1, 1, 8, 5, 2, 3, 0, 1, 667},    // rounded to the nearest millisecond
    {9, 6, 0, 0, 65535, 1, 2, 0, 65535000},
};

struct Chunk {
  std::string type;
  Bytes data;
  bool corrupt = false;  // its CRC is wrong
};

// Every byte, filter bytes included, is the shade, so inflating a frame must give a block of one
// repeated value; 3 bytes a pixel for 8-bit truecolour, so 4 × 3 gives 13 × 3 = 39 bytes.
Bytes compressedRows(const FramePlan& plan, uint8_t shade) {
  const Bytes rows(size_t(plan.width * 3 + 1) * plan.height, shade);
  // compressBound is zlib's worst case, so compress cannot run out of room.
  Bytes out(compressBound(uLong(rows.size())));
  uLongf length = uLongf(out.size());
  EXPECT_EQ(compress(out.data(), &length, rows.data(), uLong(rows.size())), Z_OK);
  out.resize(length);
  return out;
}

// The fcTL body is 26 bytes: sequence at 0, width 4, height 8, x 12, y 16, the delay's numerator
// 20 and denominator 22, dispose 24, blend 25; the damage cases patch these offsets.
Bytes frameControl(uint32_t sequence, const FramePlan& plan) {
  Bytes data;
  for (uint32_t field : {sequence, plan.width, plan.height, plan.x, plan.y}) putBig32(data, field);
  for (uint16_t field : {plan.delayNumerator, plan.delayDenominator}) {
    data.push_back(uint8_t(field >> 8));
    data.push_back(uint8_t(field));
  }
  data.push_back(plan.dispose);
  data.push_back(plan.blend);
  return data;
}

// Each frame's data in two chunks, so that a frame has more than one span.
std::vector<Chunk> animationChunks(const std::vector<FramePlan>& plans, bool defaultIsFrame, uint32_t declared) {
  std::vector<Chunk> chunks;
  Bytes header;
  putBig32(header, kCanvasWidth);
  putBig32(header, kCanvasHeight);
  // Depth 8, colour type 2 (truecolour), then compression, filter and interlace all 0.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunks.push_back({"IHDR", header});
  Bytes control;
  // acTL holds the declared frame count, then a play count of 3.
  putBig32(control, declared);
  putBig32(control, 3);
  chunks.push_back({"acTL", control});
  // A full-canvas default image of shade 77 written before any fcTL, so it is not a frame.
  if (!defaultIsFrame) chunks.push_back({"IDAT", compressedRows({9, 6, 0, 0, 0, 0, 0, 0, 0}, 77)});
  // fcTL and fdAT share one counter, each taking the next number; with the default image as a
  // frame, the four plans number fcTLs 0, 1, 4, 7 and fdATs 2, 3, 5, 6, 8, 9.
  uint32_t sequence = 0;
  for (size_t index = 0; index < plans.size(); ++index) {
    chunks.push_back({"fcTL", frameControl(sequence++, plans[index])});
    const Bytes rows = compressedRows(plans[index], uint8_t(index));
    const size_t half = rows.size() / 2;
    for (const Bytes& part : {Bytes(rows.begin(), rows.begin() + long(half)), Bytes(rows.begin() + long(half), rows.end())}) {
      // When the default image is the first frame, its two halves go into IDAT chunks, which carry
      // no sequence number.
      if (index == 0 && defaultIsFrame) {
        chunks.push_back({"IDAT", part});
      } else {
        Bytes data;
        putBig32(data, sequence++);
        data.insert(data.end(), part.begin(), part.end());
        chunks.push_back({"fdAT", data});
      }
    }
  }
  chunks.push_back({"IEND", {}});
  return chunks;
}

Bytes fileOf(const std::vector<Chunk>& chunks) {
  Bytes file = {137, 80, 78, 71, 13, 10, 26, 10};
  for (const Chunk& chunk : chunks) {
    Bytes whole = pngChunk(chunk.type.c_str(), chunk.data);
    // PNG puts the CRC last, so flipping the lowest bit of the last byte breaks only the CRC.
    if (chunk.corrupt) whole.back() ^= 1;
    file.insert(file.end(), whole.begin(), whole.end());
  }
  return file;
}

// The index of the count-th (from 0) chunk of a type.
size_t chunkIndex(const std::vector<Chunk>& chunks, const std::string& type, int count) {
  // count is decremented only on a chunk of the right type, so it counts matches, not chunks.
  for (size_t index = 0; index < chunks.size(); ++index)
    if (chunks[index].type == type && count-- == 0) return index;
  // On a miss the failure is recorded, and index 0 (IHDR) is returned so the test runs on.
  ADD_FAILURE() << "no such chunk";
  return 0;
}

// Overwrites four bytes big-endian at at; data must already hold at + 4 bytes.
void setBig32(Bytes& data, size_t at, uint32_t value) {
  Bytes field;
  putBig32(field, value);
  std::memcpy(data.data() + at, field.data(), 4);
}

struct DamageCase {
  const char* name;
  void (*damage)(std::vector<Chunk>&);
  size_t cutChunk;  // the file ends cutInto bytes into this chunk; 0: not cut
  size_t cutInto;
  // How many frames the reader must keep.
  size_t frames;
  // The damaged flag expected.
  bool damaged;
};

// For cases that only cut the file.
void intact(std::vector<Chunk>&) {}

// From animationChunks(kPlans, true, 4): chunk 0 is IHDR, 1 acTL, 2 the first fcTL, 3 and 4 IDAT,
// and IEND is 14; fcTL k is frame k, and fdATs 0–1 are the second frame's data, 2–3 the third's,
// 4–5 the fourth's.
const DamageCase kDamageCases[] = {
    {"intact", intact, 0, 0, 4, false},
    {"sequence gap in the third frame's data",
     [](std::vector<Chunk>& c) { setBig32(c[chunkIndex(c, "fdAT", 3)].data, 0, 99); }, 0, 0, 2, true},
    {"repeated frame control number",
     [](std::vector<Chunk>& c) { setBig32(c[chunkIndex(c, "fcTL", 2)].data, 0, 3); }, 0, 0, 2, true},
    {"third frame past the canvas's right edge",
     [](std::vector<Chunk>& c) { setBig32(c[chunkIndex(c, "fcTL", 2)].data, 12, kCanvasWidth); }, 0, 0, 2, true},
    {"offset so large that the sum wraps",
     [](std::vector<Chunk>& c) { setBig32(c[chunkIndex(c, "fcTL", 2)].data, 16, 0xfffffffe); }, 0, 0, 2, true},
    {"third frame of no width",
     [](std::vector<Chunk>& c) { setBig32(c[chunkIndex(c, "fcTL", 2)].data, 4, 0); }, 0, 0, 2, true},
    {"unknown disposal", [](std::vector<Chunk>& c) { c[chunkIndex(c, "fcTL", 2)].data[24] = 3; }, 0, 0, 2, true},
    {"unknown blend", [](std::vector<Chunk>& c) { c[chunkIndex(c, "fcTL", 3)].data[25] = 2; }, 0, 0, 3, true},
    {"third frame without data",
     [](std::vector<Chunk>& c) {
       // Resizing to 4 keeps only each chunk's sequence number.
       for (int part : {2, 3}) c[chunkIndex(c, "fdAT", part)].data.resize(4);
     },
     0, 0, 2, true},
    {"bad CRC in the third frame's data", [](std::vector<Chunk>& c) { c[chunkIndex(c, "fdAT", 2)].corrupt = true; }, 0,
     0, 2, true},
    {"bad CRC in a chunk after the frames", [](std::vector<Chunk>& c) { c[chunkIndex(c, "IEND", 0)].corrupt = true; },
     0, 0, 3, true},
    {"first frame not covering the canvas",
     [](std::vector<Chunk>& c) { setBig32(c[chunkIndex(c, "fcTL", 0)].data, 4, 8); }, 0, 0, 0, true},
    {"data before the image data", [](std::vector<Chunk>& c) { c.insert(c.begin() + 3, {"fdAT", {0, 0, 0, 1, 5}}); },
     0, 0, 0, true},
    {"cut in the last frame's data", intact, 12, 9, 3, true},
    {"cut before IEND", intact, 14, 0, 3, true},
    {"cut in the fourth frame's control, leaving the third unfinished", intact, 11, 3, 2, true},
    {"fewer frames declared", [](std::vector<Chunk>& c) { setBig32(c[1].data, 0, 2); }, 0, 0, 2, false},
    {"more frames declared", [](std::vector<Chunk>& c) { setBig32(c[1].data, 0, 9); }, 0, 0, 4, false},
};

TEST(ApngFrames, DamageEndsTheAnimationAtTheLastGoodFrame) {
  for (const DamageCase& test : kDamageCases) {
    SCOPED_TRACE(test.name);
    // Every case starts from the four planned frames, the default image as the first, four
    // declared.
    std::vector<Chunk> chunks = animationChunks(kPlans, true, 4);
    test.damage(chunks);
    Bytes file = fileOf(chunks);
    if (test.cutChunk != 0) {
      size_t at = 8;
      // Each chunk before the cut adds its data and 12 bytes of length, type and CRC, starting
      // past the 8-byte signature; cut chunk 12 at 9 bytes stops one byte into the sequence number
      // of the fourth frame's first fdAT.
      for (size_t index = 0; index < test.cutChunk; ++index) at += 12 + chunks[index].data.size();
      file.resize(at + test.cutInto);
    }
    ApngFrames read;
    ASSERT_TRUE(readApngFrames(file.data(), file.size(), read));
    EXPECT_TRUE(read.animated);
    EXPECT_TRUE(read.defaultImageIsFrame);
    EXPECT_EQ(read.damaged, test.damaged);
    ASSERT_EQ(read.frameCount, test.frames);
    // The kept frames must be the plans' first frames, field for field.
    for (size_t index = 0; index < read.frameCount; ++index) {
      const FramePlan& plan = kPlans[index];
      const ApngFrame& frame = read.frames[index];
      EXPECT_EQ(frame.width, plan.width);
      EXPECT_EQ(frame.height, plan.height);
      EXPECT_EQ(frame.x, plan.x);
      EXPECT_EQ(frame.y, plan.y);
      EXPECT_EQ(frame.delayNumerator, plan.delayNumerator);
      EXPECT_EQ(frame.delayDenominator, plan.delayDenominator);
      EXPECT_EQ(frame.delayMilliseconds, plan.delayMilliseconds);
      EXPECT_EQ(int(frame.dispose), plan.dispose);
      EXPECT_EQ(int(frame.blend), plan.blend);
      // Each kept frame has two spans, one per data chunk.
      EXPECT_EQ(frame.spanCount, 2u);
      // compressedRows shaded frame k with the value k, so each kept frame inflates to that one
      // repeated byte.
      EXPECT_EQ(inflateFrame(file, read, frame), Bytes(size_t(plan.width * 3 + 1) * plan.height, uint8_t(index)));
    }
    EXPECT_EQ(read.spanCount, 2 * read.frameCount);
  }
}

TEST(ApngFrames, DefaultImageOutsideTheAnimation) {
  // Frames from the second and third plans, so the first need not cover the canvas; they are
  // shaded 0 and 1 by their place in the list.
  const Bytes file = fileOf(animationChunks({kPlans[1], kPlans[2]}, false, 2));
  ApngFrames read;
  ASSERT_TRUE(readApngFrames(file.data(), file.size(), read));
  EXPECT_TRUE(read.animated);
  EXPECT_FALSE(read.defaultImageIsFrame);
  EXPECT_FALSE(read.damaged);
  ASSERT_EQ(read.frameCount, 2u);
  // The first frame is the first fcTL's, not the default IDAT.
  EXPECT_EQ(read.frames[0].x, kPlans[1].x);
  EXPECT_EQ(inflateFrame(file, read, read.frames[1]), Bytes(size_t(kPlans[2].width * 3 + 1) * kPlans[2].height, 1));
}

// readApngFrames still returns true for files that are not animations; only animated tells them
// apart.
TEST(ApngFrames, StillsAndForeignFilesAreNotAnimated) {
  std::vector<Chunk> lateControl = animationChunks({kPlans[1]}, false, 1);
  // animationChunks put acTL at 1 and, without the default image as a frame, IDAT at 2.
  std::swap(lateControl[1], lateControl[2]);  // acTL after IDAT
  std::vector<Chunk> noFrames = animationChunks({}, false, 0);
  std::vector<Chunk> withoutControl = animationChunks({kPlans[1]}, false, 1);
  // Removes acTL.
  withoutControl.erase(withoutControl.begin() + 1);
  const Bytes still = pngFile({5, 4, 2, 8, false, Transparency::None, 0, 0, 1});
  // The last file is the still cut one byte into its IHDR's CRC: 8 + 8 + 13 = 29 bytes come before
  // the CRC.
  for (const Bytes& file : {fileOf(lateControl), fileOf(noFrames), fileOf(withoutControl), still, Bytes{1, 2, 3},
                            Bytes(still.begin(), still.begin() + 30)}) {
    ApngFrames read;
    ASSERT_TRUE(readApngFrames(file.data(), file.size(), read));
    EXPECT_FALSE(read.animated);
    EXPECT_EQ(read.frameCount, 0u);
    EXPECT_FALSE(read.damaged);
  }
}

// Twenty frames, so that both arrays grow more than once.
Bytes manyFrames(uint32_t declared) {
  // Twenty frames, forty spans; the first plan covers the canvas, as a first frame that is the
  // default image must.
  std::vector<FramePlan> plans(20, kPlans[1]);
  plans[0] = kPlans[0];
  return fileOf(animationChunks(plans, true, declared));
}

TEST(ApngFrames, DeclaredCountsDoNotDriveAllocation) {
  // Declares 2^31 frames: storage sized from that count would exceed the allocation bound below.
  const Bytes file = manyFrames(0x80000000u);
  // 0 is passed wherever no request should fail; the refusal loop below passes the number of the
  // request to refuse.
  startAllocationCount(0);
  ApngFrames read;
  ASSERT_TRUE(readApngFrames(file.data(), file.size(), read));
  // Frames grow 8, 16, 32; spans 8 ... 64.
  EXPECT_LE(allocationCount(), 7u);
  EXPECT_EQ(read.frameCount, 20u);
  EXPECT_EQ(read.declaredFrames, 0x80000000u);
  // Resets counting so that it does not carry into later tests.
  startAllocationCount(0);
}

TEST(ApngFrames, RefusedMemoryLeavesNothing) {
  const Bytes file = manyFrames(20);
  startAllocationCount(0);
  {
    ApngFrames read;
    ASSERT_TRUE(readApngFrames(file.data(), file.size(), read));
  }
  // How many requests one successful read makes.
  const uint64_t requests = allocationCount();
  ASSERT_GT(requests, 2u);
  // Each request is refused in turn, from the first to the last.
  for (uint64_t refused = 1; refused <= requests; ++refused) {
    const int64_t live = liveBlockCount();
    {
      startAllocationCount(refused);
      ApngFrames read;
      // A refused request makes the call fail and leaves the result empty, with no frames array.
      EXPECT_FALSE(readApngFrames(file.data(), file.size(), read)) << refused;
      EXPECT_EQ(read.frameCount, 0u);
      EXPECT_FALSE(read.frames);
    }
    // With the reader destroyed, the live block count returns to its value before the call, so
    // nothing from the failed read remains.
    EXPECT_EQ(liveBlockCount(), live) << refused;
  }
  startAllocationCount(0);
}

}  // namespace
