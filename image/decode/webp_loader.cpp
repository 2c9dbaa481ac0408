#include "image/decode/webp_loader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "image/allocation.h"
#include "image/decode/webp_metadata.h"

namespace {

struct DecoderDelete {
  void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};
struct DemuxDelete {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

// The library's status codes in the user's words.
const char* const kStatusText[] = {"ok",                  "out of memory",   "invalid parameter", "damaged data",
                                   "unsupported feature", "file ends early", "user abort",        "file ends early"};

void report(VP8StatusCode status) {
  const auto index = static_cast<size_t>(status);
  std::fprintf(stderr, "WebP: %s\n", index < sizeof kStatusText / sizeof *kStatusText ? kStatusText[index] : "error");
}

// What libwebp holds beside the caller's buffer while it decodes the picture:
// its copy of the data, and a lossless bitstream's whole picture in 32-bit
// pixels with 17 rows more (the main picture's, or for a lossy picture the
// alpha's, whose plane it keeps as well).
uint64_t libraryBytes(size_t size, const WebPBitstreamFeatures& features) {
  const auto width = uint64_t(features.width), height = uint64_t(features.height);
  const uint64_t losslessPixels = 4 * (width * height + 17 * width);
  const bool lossless = features.format == 2;
  return size + (lossless ? losslessPixels : 0) + (!lossless && features.has_alpha ? width * height + losslessPixels : 0);
}

// Decodes a still picture (no animation chunks) into a new image.
RasterImage* decodeStill(const uint8_t* data, size_t size, const WebPBitstreamFeatures& features) {
  // An opaque picture decodes straight into the image's rows; one with
  // transparency into a blue, green, red, alpha scratch that is then split.
  // A canvas is at most 2^24 pixels a side, so the sizes fit 64 bits; they
  // fit size_t once the limit holds.
  const bool alpha = features.has_alpha != 0;
  const int32_t stride = rowStride(features.width, 24);
  const int32_t outputStride = alpha ? features.width * 4 : stride;
  const uint64_t outputBytes = uint64_t(features.height) * uint64_t(outputStride);
  if (!decodeFitsLimit({features.width, features.height, 24, alpha,
                        (alpha ? outputBytes : 0) + libraryBytes(size, features)}))
    return nullptr;
  RasterImageOwner image(newPicture(features.width, features.height, 24, alpha));
  if (!image) return nullptr;
  std::unique_ptr<uint8_t, BlockRelease> scratch;
  if (alpha) {
    scratch.reset(static_cast<uint8_t*>(allocateBlock(size_t(outputBytes))));
    if (!scratch) return nullptr;
  }
  uint8_t* output = alpha ? scratch.get() : image->bits;
  std::unique_ptr<WebPIDecoder, DecoderDelete> decoder(
      WebPINewRGB(alpha ? MODE_BGRA : MODE_BGR, output, size_t(outputBytes), outputStride));
  if (!decoder) return nullptr;
  const VP8StatusCode status = WebPIUpdate(decoder.get(), data, size);
  int rowsDone = features.height;
  if (status != VP8_STATUS_OK) {
    report(status);
    // Whole rows delivered before the damage are kept, as for a cut JPEG; the
    // rest stay as the zeroed planes came.
    int width = 0, height = 0, rowStep = 0;
    if (!WebPIDecGetRGB(decoder.get(), &rowsDone, &width, &height, &rowStep) || rowsDone <= 0) return nullptr;
  }
  if (alpha) {
    for (int32_t y = 0; y < rowsDone; ++y) {
      const uint8_t* pixel = output + size_t(y) * size_t(outputStride);
      uint8_t* row = image->rows[y];
      uint8_t* alphaValues = alphaRow(image.get(), y);
      for (int32_t x = 0; x < features.width; ++x, pixel += 4) {
        row[3 * x] = pixel[0];
        row[3 * x + 1] = pixel[1];
        row[3 * x + 2] = pixel[2];
        alphaValues[x] = pixel[3];
      }
    }
  }
  return image.release();
}

// Demuxing starts with this much of an animation and doubles it until the
// first frame is whole: the demuxer indexes every frame of what it is given,
// and a file may hold millions after the one shown.
constexpr size_t kFirstDemuxBytes = size_t{64} << 10;

// The first frame of an animation: its bytes, complete or, in a cut file, as
// far as they go.  False when there is none.
bool findFirstFrame(const uint8_t* data, size_t size, WebPData& frameBytes) {
  // Every round but the last at least doubles the part demuxed.
  for (size_t part = std::min(size, kFirstDemuxBytes);; part = std::min(size, 2 * part)) {
    const WebPData bytes = {data, part};
    WebPDemuxState state = WEBP_DEMUX_PARSING_HEADER;
    std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemuxPartial(&bytes, &state));
    if (state == WEBP_DEMUX_PARSE_ERROR) return false;
    WebPIterator frame;
    if (demux && WebPDemuxGetFrame(demux.get(), 1, &frame)) {
      const bool found = frame.complete || part == size;
      frameBytes = frame.fragment;
      WebPDemuxReleaseIterator(&frame);
      if (found) return true;
    }
    if (part == size) return false;
  }
}

}  // namespace

RasterImage* decodeWebp(const uint8_t* data, size_t size, PictureMetadata* metadata) {
  WebPBitstreamFeatures features;
  if (const VP8StatusCode status = WebPGetFeatures(data, size, &features); status != VP8_STATUS_OK) {
    report(status);
    return nullptr;
  }
  if (metadata && !readWebpMetadata(data, size, *metadata)) return nullptr;
  if (!features.has_animation) return decodeStill(data, size, features);
  // An animation: its first frame, which is a still picture of its own, even
  // when the file is cut after it.
  WebPData first;
  if (!findFirstFrame(data, size, first)) {
    report(VP8_STATUS_BITSTREAM_ERROR);
    return nullptr;
  }
  if (const VP8StatusCode status = WebPGetFeatures(first.bytes, first.size, &features); status != VP8_STATUS_OK) {
    report(status);
    return nullptr;
  }
  return decodeStill(first.bytes, first.size, features);
}
