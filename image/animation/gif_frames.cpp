// The frame walker: the decoder's block reading and LZW decoding, carried on
// past the first image, with the Graphic Control and looping extensions read.
#include "image/animation/gif_frames.h"

#include <algorithm>
#include <cstring>

#include "image/allocation.h"
#include "image/decode/gif_decoder_state.h"

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kApplicationLabel = 0xFF;
constexpr uint8_t kApplicationIdBytes = 11;
constexpr uint8_t kGraphicControlBytes = 4;

// What a Graphic Control Extension says about the image that follows it.
struct GraphicControl {
  int32_t transparentIndex;
  int32_t disposal;
  int32_t delay;
};

constexpr GraphicControl kNoGraphicControl{-1, 0, 0};

}  // namespace

// Plain data, zeroed when made: the decoder's state and what the walk adds.
struct GifFrameWalker {
  GifDecoder decoder;
  RGBQUAD globalColours[256];
  int32_t screenColourMask;
  size_t firstBlock;  // just after the global table
  int32_t loopCount;
  GraphicControl control;  // for the next image
  int32_t framesRead;      // since the start or the last rewind
  bool ended;
  uint8_t* codeData;       // the decoder's scratch, gifCodeDataBytes long
  size_t codeDataBytes;
};

namespace {

void readGraphicControl(GifFrameWalker& w) {
  GifDecoder& d = w.decoder;
  const uint8_t blockSize = readGifByte(d);
  if (blockSize >= kGraphicControlBytes) {
    const uint8_t packed = readGifByte(d);
    const int32_t delay = readGifWord(d);
    const uint8_t transparent = readGifByte(d);
    const int32_t disposal = (packed >> 2) & 7;
    w.control.disposal = disposal <= 3 ? disposal : 0;
    w.control.delay = delay;
    w.control.transparentIndex = (packed & 1) ? transparent : -1;
    skipGifBytes(d, blockSize - kGraphicControlBytes);
  } else {
    skipGifBytes(d, blockSize);
  }
  skipGifSubBlocks(d);
}

// The looping extension: an 11-byte identifier, then a sub-block of 1 and
// the loop count.  Only the first one counts.
void readApplication(GifFrameWalker& w) {
  GifDecoder& d = w.decoder;
  const uint8_t blockSize = readGifByte(d);
  const size_t idStart = d.pos;
  skipGifBytes(d, blockSize);
  const bool looping = blockSize == kApplicationIdBytes && d.pos <= d.inputSize &&
                       (std::memcmp(d.input + idStart, "NETSCAPE2.0", kApplicationIdBytes) == 0 ||
                        std::memcmp(d.input + idStart, "ANIMEXTS1.0", kApplicationIdBytes) == 0);
  if (!looping) {
    skipGifSubBlocks(d);
    return;
  }
  const uint8_t length = readGifByte(d);
  if (length == 0) return;
  const size_t end = d.pos + length;
  if (length >= 3 && readGifByte(d) == 1) {
    const int32_t count = readGifWord(d);
    if (w.loopCount < 0 && end <= d.inputSize) w.loopCount = count;
  }
  d.pos = end;
  skipGifSubBlocks(d);
}

// Reads blocks up to the next image separator: Frame when pos is just after
// one, End at the trailer, the input's end or an unknown block.  Bounded:
// every round reads at least one byte.
GifFrameStep findImage(GifFrameWalker& w) {
  GifDecoder& d = w.decoder;
  while (d.pos < d.inputSize) {
    const size_t offset = d.pos;
    const uint8_t type = readGifByte(d);
    if (type == kImageSeparator) return GifFrameStep::Frame;
    if (type == kTrailer) return GifFrameStep::End;
    if (type != kExtensionIntroducer) {
      if (offset + 1 < d.inputSize) reportUnknownGifBlock(type, offset);
      return GifFrameStep::End;
    }
    const uint8_t label = readGifByte(d);
    if (label == kGraphicControlLabel) {
      readGraphicControl(w);
    } else if (label == kApplicationLabel) {
      readApplication(w);
    } else {
      skipGifExtension(d, label);
    }
  }
  return GifFrameStep::End;
}

// Finds the loop count wherever its extension lies, skipping the images.
// Bounded: every image skipped moves pos forward.
void scanLoopCount(GifFrameWalker& w) {
  while (w.loopCount < 0 && findImage(w) == GifFrameStep::Frame) skipGifImage(w.decoder);
  rewindGifFrames(w);
}

// The literal range of a frame after the first: below its clear code, as
// encoders that give later frames tables of their own write them.  The first
// frame keeps the first image's rule (the screen's colour count), so that it
// is exactly the picture decodeGif shows.  Indices are bytes: 255 at most.
int32_t codeSizeLiterals(int32_t minimumCodeSize) {
  return minimumCodeSize >= 8 ? 255 : (1 << minimumCodeSize) - 1;
}

// Whether a decode took pixels from the zeros that stand in for data the
// input lacks.  The last code read may lie beyond the data: it is the
// look-ahead after the last pixel.  A file cut after all of a frame's codes
// (its block terminator or trailer missing, say) keeps the frame whole.
bool readPastData(const GifDecoder& d) {
  return d.bitPos > 8 * uint64_t(d.codeBytesGathered) + uint64_t(d.codeWidth);
}

// Makes frame.indices hold at least bytes, zeroed; false when memory is short.
// Only what the last decode wrote is cleared: a huge frame with little data
// touches little of its block, as decodeGif's image does.
bool prepareIndices(GifFrame& frame, size_t bytes) {
  if (frame.indicesCapacity < bytes || !frame.indices) {
    releaseGifFrame(frame);
    frame.indices = static_cast<uint8_t*>(allocateZeroedBlock(bytes, 1));
    if (!frame.indices) return false;
    frame.indicesCapacity = bytes;
  }
  std::memset(frame.indices, 0, std::min(frame.indicesWritten, frame.indicesCapacity));
  frame.indicesWritten = 0;
  return true;
}

}  // namespace

GifFrameWalker* openGifFrames(const uint8_t* input, size_t size) {
  auto* walker = static_cast<GifFrameWalker*>(allocateZeroedBlock(1, sizeof(GifFrameWalker)));
  if (!walker) return nullptr;
  GifDecoder& d = walker->decoder;
  d.input = input;
  d.inputSize = size;
  const auto codeBytes = gifCodeDataBytes(d);
  if (readGifHeader(d, walker->globalColours) && codeBytes) {
    walker->codeData = static_cast<uint8_t*>(allocateBlock(*codeBytes));
    walker->codeDataBytes = *codeBytes;
  }
  if (!walker->codeData) {
    closeGifFrames(walker);
    return nullptr;
  }
  walker->screenColourMask = d.colourMask;
  walker->firstBlock = d.pos;
  walker->loopCount = -1;
  scanLoopCount(*walker);
  return walker;
}

void closeGifFrames(GifFrameWalker* walker) {
  if (!walker) return;
  releaseBlock(walker->codeData);
  releaseBlock(walker);
}

int32_t gifLoopCount(const GifFrameWalker& walker) { return walker.loopCount; }

bool gifHoldsSeveralImages(GifFrameWalker& walker) {
  rewindGifFrames(walker);
  int32_t images = 0;
  while (images < 2 && findImage(walker) == GifFrameStep::Frame) {
    skipGifImage(walker.decoder);
    ++images;
  }
  rewindGifFrames(walker);
  return images == 2;
}

void rewindGifFrames(GifFrameWalker& walker) {
  walker.decoder.pos = walker.firstBlock;
  walker.control = kNoGraphicControl;
  walker.framesRead = 0;
  walker.ended = false;
}

namespace {

GifFrameStep readFrame(GifFrameWalker& w, GifFrame& frame) {
  const GifFrameStep found = findImage(w);
  if (found != GifFrameStep::Frame) return found;
  GifDecoder& d = w.decoder;
  std::memcpy(frame.colours, w.globalColours, sizeof frame.colours);
  readGifImageDescriptor(d, frame.colours);
  const int32_t minimumCodeSize = readGifByte(d);
  if (d.pos > d.inputSize) return GifFrameStep::Damaged;
  if (!decodeFitsLimit({d.imageWidth, d.imageHeight, 8, false, w.codeDataBytes})) return GifFrameStep::Damaged;
  const size_t total = size_t(d.imageWidth) * size_t(d.imageHeight);  // below 2^32
  if (!prepareIndices(frame, total)) return GifFrameStep::Damaged;
  d.colourMask = w.framesRead == 0 ? w.screenColourMask : codeSizeLiterals(minimumCodeSize);
  decodeGifImageData(d, minimumCodeSize, w.codeData, frame.indices, total, d.imageWidth);
  frame.indicesWritten = gifWrittenEnd(d);
  if (d.pos > d.inputSize && readPastData(d)) return GifFrameStep::Damaged;

  frame.left = d.imageLeft;
  frame.top = d.imageTop;
  frame.width = d.imageWidth;
  frame.height = d.imageHeight;
  frame.screenWidth = d.screenWidth;
  frame.screenHeight = d.screenHeight;
  frame.transparentIndex = w.control.transparentIndex;
  frame.disposal = w.control.disposal;
  frame.delay = w.control.delay;
  w.control = kNoGraphicControl;  // it governs one image only
  ++w.framesRead;
  return GifFrameStep::Frame;
}

}  // namespace

GifFrameStep nextGifFrame(GifFrameWalker& w, GifFrame& frame) {
  if (w.ended) return GifFrameStep::End;  // nothing past the trailer or a damaged frame is read
  const GifFrameStep step = readFrame(w, frame);
  w.ended = step != GifFrameStep::Frame;
  return step;
}

GifFrame emptyGifFrame() {
  GifFrame frame{};
  frame.transparentIndex = -1;
  return frame;
}

void releaseGifFrame(GifFrame& frame) {
  releaseBlock(frame.indices);
  frame.indices = nullptr;
  frame.indicesCapacity = 0;
  frame.indicesWritten = 0;
}
