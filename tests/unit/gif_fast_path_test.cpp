// The GIF decoder's fast path (strings copied in 8-byte chunks) against the
// exact walk, on generated narrow images whose LZW streams stop the decode in
// every way it can stop.  Both must give the same record, row padding
// included: a chunk copy writes past its string, and with rows narrower than
// a chunk those bytes reach the padding of later rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "image/decode/gif_decoder.h"
#include "image/decode/gif_decoder_state.h"
#include "support/gif_decode.h"
#include "support/gif_writer.h"

using giftest::Code;
using giftest::GifWriter;
using giftest::ImagePtr;

namespace {

constexpr int kLargestCodeWidth = 12;

// Writes codes at the widths the decoder reads them with, and follows the
// decoder's table (its quirks included) far enough to know how many pixels
// the stream gives and where the decoder stops.  That only sizes the images
// so each stream stops where intended; the pixels are compared path to path.
class LzwStream {
 public:
  LzwStream(int minimumCodeSize, int colourMask)
      : clearCode(1 << minimumCodeSize),
        endCode(clearCode + 1),
        tableStart(clearCode + 2),
        nextCode(tableStart),
        width(minimumCodeSize + 1),
        colourMask_(colourMask),
        startWidth_(width),
        prefix_(kGifTableSize, 0) {}

  // Appends code; false once the decoder has stopped, at this code or before.
  bool put(int code) {
    if (stopped_) return false;
    codes.push_back({code, width});
    if (afterClear_) {  // one pixel whatever the code, and no table entry
      afterClear_ = false;
      prevCode_ = code;
      ++pixels;
      return true;
    }
    if (code == clearCode) {
      width = startWidth_;
      nextCode = tableStart;
      afterClear_ = true;
      return true;
    }
    const int length = code == endCode || nextCode >= kGifTableSize ? -1 : stringLength(code);
    if (length < 0) {
      stopped_ = true;
      return false;
    }
    pixels += size_t(length);
    prefix_[size_t(nextCode)] = prevCode_;
    prevCode_ = code;
    if (++nextCode >= (1 << width) && width < kLargestCodeWidth) ++width;
    return true;
  }

  const int clearCode, endCode, tableStart;
  int nextCode, width;
  size_t pixels = 0;  // given so far
  std::vector<Code> codes;

 private:
  // The walk of the exact path: -1 when the string would pass the stack.
  int stringLength(int code) const {
    int current = code, depth = 0;
    if (current >= nextCode) {
      current = prevCode_;
      depth = 1;
    }
    // Bounded by the stack: stale entries may form a cycle.
    while (current > colourMask_ && depth < kGifStackSize) {
      ++depth;
      current = prefix_[size_t(current)];
    }
    return depth < kGifStackSize ? depth + 1 : -1;
  }

  const int colourMask_, startWidth_;
  int prevCode_ = 0;
  bool afterClear_ = false, stopped_ = false;
  std::vector<int> prefix_;  // stale entries stay, as in the decoder
};

// How a stream stops the decode.
enum class Ending {
  kEndCode,        // an end code mid-image, after each table code of the stream in turn
  kDataRunsOut,    // the codes end mid-image; zeros follow
  kFileCut,        // the file ends inside the code data
  kTableFull,      // 4096 entries and no clear code
  kStackOverflow,  // a string through a cycle of stale entries
  kImageFull,      // the image ends inside the codes, perhaps inside a string
};
struct EndingRun {
  Ending ending;
  const char* name;
  int streamsPerWidth;
};
// In the order of Ending.  End-code streams are short and cheap; many of them,
// since only few stop where a chunk copy's over-write can outlive the decode.
constexpr EndingRun kEndingRuns[] = {
    {Ending::kEndCode, "end code", 128},
    {Ending::kDataRunsOut, "data runs out", 12},
    {Ending::kFileCut, "file cut", 12},
    {Ending::kTableFull, "table full", 6},
    {Ending::kStackOverflow, "stack overflow", 12},
    {Ending::kImageFull, "image full", 12},
};

// How often each kind of code is drawn.  Codes of recent entries give the
// long copyable strings of well-formed files.  The first entries' strings lie
// at the image's start, so the bytes a chunk copy takes past them are real
// pixels, not the zeros past the data.  Codes beyond the next entry and clear
// codes leave stale chains, which the fast path must hand to the walk.
struct CodeMix {
  int literal, recentEntry, earlyEntry, anyEntry, nextEntry, beyondNext, clear;
};
constexpr CodeMix kTidyMix = {3, 3, 3, 1, 2, 0, 0};
constexpr CodeMix kMessyMix = {3, 2, 2, 1, 2, 2, 1};
constexpr CodeMix kMostlyLiterals = {8, 1, 0, 0, 1, 0, 0};  // short strings: the table fills before the image

class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}
  int below(int count) { return count > 0 ? int(random_() % uint32_t(count)) : 0; }

  int literal(const LzwStream& s, int colourMask) {
    const int value = below(std::min(colourMask, (1 << s.width) - 1) + 1);
    return value == s.clearCode || value == s.endCode ? 0 : value;
  }

  int code(const LzwStream& s, int colourMask, const CodeMix& mix) {
    const int entries = s.nextCode - s.tableStart, codeLimit = 1 << s.width;
    int pick = below(mix.literal + mix.recentEntry + mix.earlyEntry + mix.anyEntry + mix.nextEntry + mix.beyondNext +
                     mix.clear);
    if ((pick -= mix.literal) < 0 || entries == 0) return literal(s, colourMask);
    if ((pick -= mix.recentEntry) < 0) return s.nextCode - 1 - below(std::min(entries, 8));
    if ((pick -= mix.earlyEntry) < 0) return s.tableStart + below(std::min(entries, 8));
    if ((pick -= mix.anyEntry) < 0) return s.tableStart + below(entries);
    if ((pick -= mix.nextEntry) < 0) return s.nextCode;
    if ((pick -= mix.beyondNext) < 0)
      return s.nextCode + 1 < codeLimit ? s.nextCode + 1 + below(codeLimit - s.nextCode - 1) : s.nextCode;
    return s.clearCode;
  }

 private:
  std::mt19937 random_;  // fully specified: the same streams on every platform
};

// Makes entries b and b + 1 each other's prefix, then sends b + 1: its walk
// circles until the stack overflows.  Entry n's prefix is the code read
// before the one that made it, so: code b + 1 (beyond the table) makes entry
// b − 1; code b (the next entry) makes b with prefix b + 1; any code makes
// b + 1 with prefix b.  Both must lie above the literals.
void putStaleCycle(LzwStream& s, Generator& generator, int colourMask) {
  // At least one literal: a clear code's one-pixel code must not take b + 1.
  do {
    if (!s.put(generator.literal(s, colourMask))) return;
  } while (s.nextCode <= colourMask || s.nextCode + 3 > (1 << s.width));
  const int b = s.nextCode + 1;
  for (int code : {b + 1, b, 0, b + 1}) s.put(code);
}

struct StreamCase {
  Ending ending;
  int width;
  uint32_t seed;
  int colourBits, minimumCodeSize;
  bool interlaced;
};

std::string describe(const StreamCase& c, const LzwStream& s, int height) {
  std::ostringstream text;
  text << kEndingRuns[int(c.ending)].name << ", " << c.width << " x " << height << ", " << (1 << c.colourBits)
       << " colours, minimum code size " << c.minimumCodeSize << (c.interlaced ? ", interlaced" : "") << ", seed "
       << c.seed << ", " << s.codes.size() << " codes";
  return text.str();
}

// Draws the case's colour table, code size and interlacing, then its codes,
// and hands each finished stream to check.  An end code goes after every
// table code of the stream in turn: what a chunk copy writes past its string
// outlives the decode only when it stops right after that copy.
template <typename Check>
void generateStreams(StreamCase& c, Generator& generator, Check check) {
  c.colourBits = 1 + generator.below(8);
  const int colourMask = (1 << c.colourBits) - 1;
  // Mostly the usual code size for the table; sometimes any the decoder takes.
  c.minimumCodeSize = generator.below(3) ? std::max(2, c.colourBits) : 1 + generator.below(11);
  c.interlaced = generator.below(5) == 0;

  LzwStream s(c.minimumCodeSize, colourMask);
  if (c.ending == Ending::kTableFull) {
    // No clear and no end code: stops at the full table within 4096 codes.
    while (s.put(generator.code(s, colourMask, kMostlyLiterals))) {
    }
    check(s);
    return;
  }
  const CodeMix& mix = generator.below(2) ? kTidyMix : kMessyMix;
  // End-code streams and half the others short: only in images of a few rows
  // is the padding the written rows gather within a chunk's reach.
  const int count = 1 + generator.below(c.ending == Ending::kEndCode || generator.below(2) ? 16 : 120);
  for (int i = 0; i < count && s.put(generator.code(s, colourMask, mix)); ++i) {
    if (c.ending != Ending::kEndCode) continue;
    // A chunk copy writes fewer than 8 bytes past its string: with a byte of
    // padding or more per row, it reaches a row no code wrote only below at
    // most 7 written rows.  Taller images are the other endings' part.
    constexpr size_t kRowsInReach = 7;
    if (s.pixels > kRowsInReach * size_t(c.width)) break;
    if (s.codes.back().value < s.tableStart) continue;  // a literal writes its one byte only
    LzwStream ended = s;
    ended.put(s.endCode);
    check(ended);
  }
  if (c.ending == Ending::kStackOverflow) putStaleCycle(s, generator, colourMask);
  if (c.ending == Ending::kImageFull) s.put(s.endCode);
  if (c.ending != Ending::kEndCode) check(s);
}

// The heights to decode a stream at.  Most streams stop in the row before
// the image's last, where the bytes a chunk copy writes ahead reach the
// padding of a row never written; the image-full kind ends inside the pixels.
std::vector<int> heightsFor(const StreamCase& c, size_t given, Generator& generator) {
  const int rowsWritten = int(std::min<size_t>((given + size_t(c.width) - 1) / size_t(c.width), 65533));
  if (c.ending == Ending::kImageFull) return {std::max(1, rowsWritten - 1), 1 + generator.below(rowsWritten)};
  if (c.ending == Ending::kEndCode) return {rowsWritten + 1};  // a stream for each of its codes already
  return {rowsWritten + 1, rowsWritten + 2};
}

std::vector<uint8_t> gifOf(const StreamCase& c, const LzwStream& s, int height, Generator& generator) {
  GifWriter gif;
  gif.screen(uint16_t(c.width), uint16_t(height), uint8_t(0x80 | (c.colourBits - 1)))
      .colours(giftest::testColours(1 << c.colourBits))
      .image(uint16_t(c.width), uint16_t(height), c.interlaced ? 0x40 : 0);
  const size_t dataStart = gif.bytes().size() + 1;  // past the minimum code size
  gif.codes(uint8_t(c.minimumCodeSize), s.codes).trailer();
  std::vector<uint8_t> bytes = gif.bytes();
  if (c.ending == Ending::kFileCut) bytes.resize(dataStart + size_t(generator.below(int(bytes.size() - dataStart))));
  return bytes;
}

// "" when decodeGif and decodeGifExact give the same record: size, every
// byte of the pixel buffer with the row padding, the colour table.
std::string differenceBetweenPaths(const std::vector<uint8_t>& bytes) {
  const ImagePtr fast(decodeGif(bytes.data(), bytes.size()));
  const ImagePtr exact(decodeGifExact(bytes.data(), bytes.size()));
  if (!fast || !exact) return fast ? "only the fast path decodes" : exact ? "only the exact walk decodes" : "no image";
  if (fast->header.biWidth != exact->header.biWidth || fast->height != exact->height) return "sizes differ";
  if (std::memcmp(fast->colours, exact->colours, sizeof fast->colours) != 0) return "colour tables differ";
  const size_t stride = size_t(rowStride(fast->header.biWidth, 8));
  for (size_t at = 0; at < size_t(fast->height) * stride; ++at) {
    if (fast->bits[at] != exact->bits[at]) {
      std::ostringstream text;
      text << "row " << at / stride << " byte " << at % stride << ": fast " << int(fast->bits[at]) << ", exact "
           << int(exact->bits[at]);
      return text.str();
    }
  }
  return "";
}

TEST(GifFastPath, MatchesTheExactWalkOnGeneratedNarrowImages) {
  uint32_t seed = 0;
  for (const EndingRun& run : kEndingRuns) {
    for (int width = 1; width <= 9; ++width) {
      for (int k = 0; k < run.streamsPerWidth; ++k) {
        StreamCase c{run.ending, width, ++seed, 0, 0, false};
        Generator generator(c.seed);
        generateStreams(c, generator, [&](const LzwStream& stream) {
          for (int height : heightsFor(c, stream.pixels, generator))
            EXPECT_EQ(differenceBetweenPaths(gifOf(c, stream, height, generator)), "") << describe(c, stream, height);
        });
      }
    }
  }
}

}  // namespace
