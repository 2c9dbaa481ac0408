/*
 * Decodes WebP data into 24-bit RasterImages. decodeWebp reads the stream's features and passes a
 * still picture to decodeStill. For an animation it demuxes the file, which may be cut short, and
 * decodes only the first frame. decodeStill checks the size, allocates the image and decodes with
 * the incremental decoder. An opaque picture goes straight into the rows; one with transparency
 * goes into a scratch buffer that is then split into the colour and alpha planes. loadWebp reads a
 * file's bytes and hands them to decodeWebp.
 */
#include "image/webp_loader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "image/allocation.h"
#include "image/checked_size.h"
#include "image/file_bytes.h"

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

// A status past the table's last entry prints a plain "error".
void report(VP8StatusCode status) {
  const auto index = static_cast<size_t>(status);
  std::fprintf(stderr, "WebP: %s\n", index < sizeof kStatusText / sizeof *kStatusText ? kStatusText[index] : "error");
}

// Decodes a still picture (no animation chunks) into a new image.
RasterImage* decodeStill(const uint8_t* data, size_t size, const WebPBitstreamFeatures& features) {
  if (!pictureFitsLimit(features.width, features.height, 24)) return nullptr;
  RasterImageOwner image(newRasterImage());
  if (!image) return nullptr;
  image->header.biWidth = features.width;
  image->height = features.height;
  // A negative header height marks the rows as stored top row first, keeping the record's rule
  // that biHeight is −height.
  image->header.biHeight = -features.height;
  image->header.biBitCount = 24;
  const int32_t stride = rowStride(features.width, 24);
  if (!allocatePixels(image.get(), stride)) return nullptr;

  // An opaque picture decodes straight into the image's rows; one with
  // transparency into a blue, green, red, alpha scratch that is then split.
  const bool alpha = features.has_alpha != 0;
  // The scratch uses four packed bytes per pixel with no rounding. The image's own stride is
  // rounded up to 4 bytes, so width 5 gives 15 bytes rounded to 16.
  const int32_t outputStride = alpha ? features.width * 4 : stride;
  const auto outputBytes = checkedProduct(features.height, outputStride);
  std::unique_ptr<uint8_t, BlockRelease> scratch;
  if (alpha) {
    // The scratch is not zeroed, so the split below reads only rows the decoder delivered.
    scratch.reset(outputBytes ? static_cast<uint8_t*>(allocateBlock(*outputBytes)) : nullptr);
    // Returning here frees the half-made image through its owner.
    if (!scratch || !allocateAlpha(image.get())) return nullptr;
  }
  uint8_t* output = alpha ? scratch.get() : image->bits;
  std::unique_ptr<WebPIDecoder, DecoderDelete> decoder(
      WebPINewRGB(alpha ? MODE_BGRA : MODE_BGR, output, *outputBytes, outputStride));
  if (!decoder) return nullptr;
  const VP8StatusCode status = WebPIUpdate(decoder.get(), data, size);
  // A clean decode counts every row as delivered.
  int rowsDone = features.height;
  if (status != VP8_STATUS_OK) {
    report(status);
    // Whole rows delivered before the damage are kept, as for a cut JPEG.
    int width = 0, height = 0, rowStep = 0;
    // The decoder reports how many whole rows it finished. A picture with none is dropped.
    if (!WebPIDecGetRGB(decoder.get(), &rowsDone, &width, &height, &rowStep) || rowsDone <= 0) return nullptr;
    // Rows from rowsDone on may hold a partly written row; clearing them leaves only whole rows,
    // and the rest read zero.
    if (!alpha)
      for (int32_t y = rowsDone; y < features.height; ++y) std::memset(image->rows[y], 0, size_t(stride));
  }
  // Blue, green and red go to the row and the fourth byte to the alpha plane. Undelivered rows
  // become black and fully transparent.
  if (alpha) {
    for (int32_t y = 0; y < features.height; ++y) {
      const uint8_t* pixel = output + size_t(y) * size_t(outputStride);
      uint8_t* row = image->rows[y];
      uint8_t* alphaValues = alphaRow(image.get(), y);
      for (int32_t x = 0; x < features.width; ++x, pixel += 4) {
        const bool decoded = y < rowsDone;
        row[3 * x] = decoded ? pixel[0] : 0;
        row[3 * x + 1] = decoded ? pixel[1] : 0;
        row[3 * x + 2] = decoded ? pixel[2] : 0;
        alphaValues[x] = decoded ? pixel[3] : 0;
      }
    }
  }
  return image.release();
}

}  // namespace

bool isWebp(const uint8_t* data, size_t size) {
  // A RIFF container names its form in bytes 8 to 11; bytes 4 to 7, the chunk size, are not
  // checked.
  return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

RasterImage* decodeWebp(const uint8_t* data, size_t size) {
  WebPBitstreamFeatures features;
  if (const VP8StatusCode status = WebPGetFeatures(data, size, &features); status != VP8_STATUS_OK) {
    report(status);
    return nullptr;
  }
  if (!features.has_animation) return decodeStill(data, size, features);
  // An animation: its first frame, which is a still picture of its own, even
  // when the file is cut after it.
  const WebPData whole = {data, size};
  // The partial demuxer accepts a file that ends early, so a first frame that arrived whole still
  // decodes.
  std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemuxPartial(&whole, nullptr));
  WebPIterator frame;
  // Frame numbers start at 1.
  if (!demux || !WebPDemuxGetFrame(demux.get(), 1, &frame)) {
    report(VP8_STATUS_BITSTREAM_ERROR);
    return nullptr;
  }
  const WebPData first = frame.fragment;
  WebPDemuxReleaseIterator(&frame);
  // The frame's own features give its size and transparency, which may differ from those the whole
  // file reported.
  if (const VP8StatusCode status = WebPGetFeatures(first.bytes, first.size, &features); status != VP8_STATUS_OK) {
    report(status);
    return nullptr;
  }
  return decodeStill(first.bytes, first.size, features);
}

RasterImage* loadWebp(const char* path) {
  size_t size = 0;
  const FileBytes bytes = readFileBytes(path, size);
  return bytes ? decodeWebp(bytes.get(), size) : nullptr;
}
