// The LZW decoder with the quirks files rely on: literals are 0..colourMask
// (the logical screen's colour count, not the code size), the code after a
// clear code is one pixel whatever its value, a string longer than the
// 4097-value stack stops decoding, and codes never grow past 12 bits.
//
// Speed: in a well-formed stream a table entry's string is the previous
// code's string plus one value, and both already lie in the packed pixels.
// copyCodes copies such strings from there, with its state in locals, for
// entries whose chain is known to equal that stored copy for the rest of the
// current table (GifCopySource::copyable).  Every other code - clear codes,
// stale or self-made chains, strings cut by the image's end, interlaced
// images - takes the exact walk of decodeCodeExactly.
#include <algorithm>
#include <cstring>

#include "image/decode/gif_decoder_state.h"

namespace {

constexpr int32_t kLargestCodeWidth = 12;
constexpr size_t kCopyChunk = 8;

void growCodeWidth(int32_t nextCode, int32_t& codeWidth, int32_t& codeLimit, int32_t& codeMask) {
  if (nextCode >= codeLimit && codeWidth < kLargestCodeWidth) {
    ++codeWidth;
    codeLimit *= 2;
    codeMask = codeLimit - 1;
  }
}

void storeValue(GifDecoder& d, uint8_t value) {
  if (d.interlaced) {
    putInterlaced(d, value);
  } else {
    d.pixels[d.pixelsDone] = value;
  }
  ++d.pixelsDone;
}

// Decodes a code other than the clear code by walking its chain onto the
// stack, then stores the string (or its last values, where the image ends).
// Returns false when the string overflows the stack: decoding stops.
bool decodeCodeExactly(GifDecoder& d, int32_t code) {
  int32_t cur = code;
  d.depth = 0;
  if (cur >= d.nextCode) {  // not in the table yet, however far beyond
    cur = d.prevCode;
    d.stack[d.depth++] = static_cast<uint8_t>(d.firstChar);
  }
  // Bounded by the stack: stale entries may form a cycle.
  while (cur > d.colourMask) {
    if (d.depth == kGifStackSize) return false;
    d.stack[d.depth++] = d.lastChar[cur];
    cur = d.prefixCode[cur];
  }
  if (d.depth == kGifStackSize) return false;
  d.firstChar = cur & d.colourMask;
  d.stack[d.depth++] = static_cast<uint8_t>(d.firstChar);
  // The top of the stack is the string's first value; a string cut by the
  // image's end keeps its last values.
  const size_t count = std::min(size_t(d.depth), d.total - d.pixelsDone);
  for (size_t i = count; i-- > 0;) storeValue(d, d.stack[i]);
  return true;
}

// Copies length bytes from source, which ends at or before dst.  In whole
// chunks where the buffer has room: the bytes written past the string are
// overwritten by the next string or cleared at the end, and every byte read
// that belongs to the string lies before dst, so none is overwritten first.
inline void copyEarlier(uint8_t* dst, const uint8_t* source, size_t length, const uint8_t* bufferEnd) {
  if (size_t(bufferEnd - dst) < length + kCopyChunk) {
    std::memcpy(dst, source, length);
    return;
  }
  for (size_t done = 0; done < length; done += kCopyChunk) {
    uint8_t chunk[kCopyChunk];
    std::memcpy(chunk, source + done, kCopyChunk);
    std::memcpy(dst + done, chunk, kCopyChunk);
  }
}

// Decodes codes of a non-interlaced image, starting with code, for as long as
// each is a literal or a copyable string that fits; returns the first code
// it leaves to the exact loop (read, not decoded), or the code that ends the
// decode.  previous describes the string stored last.
int32_t copyCodes(GifDecoder& d, int32_t code, GifCopySource& previous) {
  const uint8_t* const codeData = d.codeData;
  const size_t codeDataSize = d.codeDataSize;
  uint8_t* const pixels = d.pixels;
  const uint8_t* const pixelsEnd = d.pixels + d.pixelBytes;
  const int32_t colourMask = d.colourMask, clearCode = d.clearCode, endCode = d.endCode;
  const size_t total = d.total;
  uint64_t bitPos = d.bitPos;
  int32_t codeWidth = d.codeWidth, codeLimit = d.codeLimit, codeMask = d.codeMask;
  int32_t nextCode = d.nextCode, prevCode = d.prevCode, firstChar = d.firstChar;
  size_t pixelsDone = d.pixelsDone;
  GifCopySource last = previous;
  // Copyable strings all come from the current table, one value longer per
  // entry: none reaches the 4097-value stack limit that stops the exact walk.
  // Bounded: every round stores at least one pixel, and stops at total.
  while (code != clearCode && nextCode < kGifTableSize) {
    GifCopySource current{uint32_t(pixelsDone), 1, true};
    uint8_t* const dst = pixels + pixelsDone;
    if (code < nextCode && code <= colourMask) {
      *dst = static_cast<uint8_t>(code);
      firstChar = code;
    } else if (code < nextCode && d.copySource[code].copyable) {
      const GifCopySource& source = d.copySource[code];
      if (source.length > total - pixelsDone) break;
      copyEarlier(dst, pixels + source.start, source.length, pixelsEnd);
      firstChar = pixels[source.start];
      current.length = source.length;
    } else if (code == nextCode && last.copyable) {  // the last string and its first value
      if (size_t(last.length) + 1 > total - pixelsDone) break;
      copyEarlier(dst, pixels + last.start, last.length, pixelsEnd);
      dst[last.length] = static_cast<uint8_t>(firstChar);
      current.length = uint16_t(last.length + 1);
      // A code within the literal range stands for its one value in every
      // later chain, not for the string stored here: nothing may copy it.
      current.copyable = code > colourMask;
    } else {
      break;
    }
    pixelsDone += current.length;
    // The new entry: the last string plus this one's first value, stored just
    // before this string, so copyable when the last string's chain was.
    d.prefixCode[nextCode] = prevCode;
    d.lastChar[nextCode] = static_cast<uint8_t>(firstChar);
    d.copySource[nextCode] = GifCopySource{last.start, uint16_t(last.length + 1), last.copyable};
    prevCode = code;
    ++nextCode;
    growCodeWidth(nextCode, codeWidth, codeLimit, codeMask);
    last = current;
    code = readCodeAt(codeData, codeDataSize, bitPos, codeWidth, codeMask);
    if (pixelsDone >= total || code == endCode) break;
  }
  d.bitPos = bitPos;
  d.codeWidth = codeWidth;
  d.codeLimit = codeLimit;
  d.codeMask = codeMask;
  d.nextCode = nextCode;
  d.prevCode = prevCode;
  d.firstChar = firstChar;
  d.pixelsDone = pixelsDone;
  previous = last;
  return code;
}

}  // namespace

void putInterlaced(GifDecoder& d, uint8_t value) {
  if (d.passRow != d.cachedRow && d.passRow < d.imageHeight) {
    d.writePos = d.pixels + size_t(d.passRow) * size_t(d.imageWidth);
    d.cachedRow = d.passRow;
  }
  if (d.passRow < d.imageHeight) {
    *d.writePos++ = value;
    d.lastRowWritten = std::max(d.lastRowWritten, d.passRow);
  }
  if (++d.passColumn < d.imageWidth) return;
  d.passColumn = 0;
  static constexpr int32_t kPassStep[4] = {8, 8, 4, 2};
  static constexpr int32_t kNextPassRow[3] = {4, 2, 1};
  d.passRow += kPassStep[d.pass];
  // A pass whose first row lies beyond the image has no rows: the next begins at once.
  while (d.passRow >= d.imageHeight && d.pass < 3) {
    d.passRow = kNextPassRow[d.pass];
    ++d.pass;
  }
}

void decodeGifCodes(GifDecoder& d) {
  const bool copyAllowed = !d.exactPathOnly && !d.interlaced;
  GifCopySource previous{0, 0, false};
  int32_t code = readCode(d);
  if (code == d.endCode) return;
  // Bounded: every round stores at least one pixel until total is reached,
  // or reads a clear code from the data (past the data every code is 0,
  // never a clear code, and the table fills within 4096 codes).
  for (;;) {
    if (copyAllowed) {
      code = copyCodes(d, code, previous);
      if (d.pixelsDone >= d.total || code == d.endCode) return;
    }
    const GifCopySource current{uint32_t(d.pixelsDone), uint16_t(1), false};
    if (code == d.clearCode) {
      d.codeWidth = d.startWidth;
      d.codeLimit = 1 << d.codeWidth;
      d.codeMask = d.codeLimit - 1;
      d.nextCode = d.tableStart;
      code = readCode(d);
      d.prevCode = code;
      d.firstChar = code & d.colourMask;  // one pixel, whatever the code
      previous = GifCopySource{current.start, 1, code <= d.colourMask};
      if (d.pixelsDone < d.total) storeValue(d, static_cast<uint8_t>(d.firstChar));
    } else {
      if (d.nextCode >= kGifTableSize) return;  // table full and no clear code
      if (!decodeCodeExactly(d, code)) return;
      const int32_t entry = d.nextCode;
      d.prefixCode[entry] = d.prevCode;
      d.lastChar[entry] = static_cast<uint8_t>(d.firstChar);
      d.copySource[entry] = GifCopySource{previous.start, uint16_t(previous.length + 1), previous.copyable};
      previous = GifCopySource{current.start, uint16_t(d.depth), false};
      d.prevCode = code;
      d.depth = 0;
      ++d.nextCode;
      growCodeWidth(d.nextCode, d.codeWidth, d.codeLimit, d.codeMask);
    }
    code = readCode(d);
    if (d.pixelsDone >= d.total || code == d.endCode) return;
  }
}
