#include "image/decode/jxl_loader.h"

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <utility>

#include "image/allocation.h"

// The picture comes as stored (JxlDecoderSetKeepOrientation) in the colours
// libjxl draws it in, both reported for a later layer that applies them to
// every format alike.  An XYB-coded (lossy) picture comes out in its original
// colour space when libjxl can name it (sRGB for almost all), otherwise, as
// for a picture that carried an ICC profile, in linear sRGB (libjxl 0.7 takes
// no other wish); any other comes out in its own space.  Its colours are
// reported as those of the samples drawn (JXL_COLOR_PROFILE_TARGET_DATA).

namespace {

// libjxl's runner threads live within one decode: made and joined by it.
constexpr size_t kWorkerThreads = 2;

void report(const char* reason) { std::fprintf(stderr, "JXL: %s\n", reason); }

// libjxl's own requests pass the counted door, refused past a budget: the
// bound less the picture's planes and scratch once its size is known.  0.7
// asks here only for its decoder and runner records, from the decoding thread;
// its image buffers come from malloc, so the footprint counts them by estimate.
struct LibraryBudget {
  uint64_t limit = kLargestDecodeBytes;
  uint64_t live = 0;
};

// Each block carries its size in front, so that its release gives it back.
constexpr size_t kSizePrefix = alignof(std::max_align_t);

void* allocateWithinBudget(void* opaque, size_t bytes) {
  auto& budget = *static_cast<LibraryBudget*>(opaque);
  if (bytes > budget.limit || budget.live + kSizePrefix + bytes > budget.limit) return nullptr;
  auto* block = static_cast<uint8_t*>(allocateBlock(kSizePrefix + bytes));
  if (!block) return nullptr;
  std::memcpy(block, &bytes, sizeof bytes);
  budget.live += kSizePrefix + bytes;
  return block + kSizePrefix;
}

void releaseWithinBudget(void* opaque, void* address) {
  if (!address) return;
  uint8_t* block = static_cast<uint8_t*>(address) - kSizePrefix;
  size_t bytes;
  std::memcpy(&bytes, block, sizeof bytes);
  static_cast<LibraryBudget*>(opaque)->live -= kSizePrefix + bytes;
  releaseBlock(block);
}

struct DecoderDestroy {
  void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};
struct RunnerDestroy {
  void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};

// One decode's state, released in reverse: the decoder before the runner it
// uses, both before the budget their records are counted in.
struct JxlDecode {
  LibraryBudget budget;
  JxlMemoryManager memory{&budget, allocateWithinBudget, releaseWithinBudget};
  std::unique_ptr<void, RunnerDestroy> runner;
  std::unique_ptr<JxlDecoder, DecoderDestroy> decoder;
  PictureMetadata* metadata = nullptr;  // nothing when not asked for
  uint64_t headroom = 0;                // what the bound leaves once the picture's decode is counted
  RasterImageOwner image;
  // A picture with alpha is drawn as red, green, blue, alpha rows here, then
  // split; an opaque one straight into the image's rows.
  std::unique_ptr<uint8_t, BlockRelease> interleaved;
};

// What libjxl 0.7 holds beside our planes, by estimate: up to 12 bytes a
// sample of its channels (colour counted as three, each extra channel as one),
// 16 when it unpremultiplies alpha (which takes a float copy of the frame),
// and a copy of the input.  The most measured, lossy with alpha, takes 37
// bytes a pixel, 57 unpremultiplied.  Past 64 bits, the most there is, which
// no bound admits.
uint64_t libraryBytes(const JxlBasicInfo& info, size_t size) {
  const uint64_t bytesPerSample = info.alpha_premultiplied ? 16 : 12;
  const uint64_t samplesPerPixel = 3 + uint64_t{info.num_extra_channels};
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(uint64_t{info.xsize} * info.ysize, samplesPerPixel * bytesPerSample, &bytes) ||
      __builtin_add_overflow(bytes, uint64_t{size}, &bytes))
    return UINT64_MAX;
  return bytes;
}

bool startDecoder(JxlDecode& decode, const uint8_t* data, size_t size) {
  decode.runner.reset(JxlThreadParallelRunnerCreate(&decode.memory, kWorkerThreads));
  decode.decoder.reset(JxlDecoderCreate(&decode.memory));
  if (!decode.runner || !decode.decoder) {
    report("out of memory");
    return false;
  }
  // Coalescing stays on, its default: the first full-image event is the
  // first frame shown, every frame blended into it already.
  JxlDecoder* decoder = decode.decoder.get();
  const bool started =
      JxlDecoderSetParallelRunner(decoder, JxlThreadParallelRunner, decode.runner.get()) == JXL_DEC_SUCCESS &&
      JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | (decode.metadata ? JXL_DEC_COLOR_ENCODING : 0) |
                                             JXL_DEC_FULL_IMAGE) == JXL_DEC_SUCCESS &&
      JxlDecoderSetKeepOrientation(decoder, JXL_TRUE) == JXL_DEC_SUCCESS &&
      JxlDecoderSetUnpremultiplyAlpha(decoder, JXL_TRUE) == JXL_DEC_SUCCESS &&
      JxlDecoderSetInput(decoder, data, size) == JXL_DEC_SUCCESS;
  if (!started) report("the decoder refused its settings");
  return started;
}

// From the basic info: the bound's verdict, the budget, then the image and its
// scratch, and the orientation (numbered as EXIF numbers it).
bool preparePicture(JxlDecode& decode, size_t size) {
  JxlBasicInfo info;
  if (JxlDecoderGetBasicInfo(decode.decoder.get(), &info) != JXL_DEC_SUCCESS) {
    report("damaged data");
    return false;
  }
  // A side is at most 2^30, twice that through an aspect ratio.
  if (info.xsize > INT32_MAX || info.ysize > INT32_MAX) {
    report("picture too large");
    return false;
  }
  const auto width = static_cast<int32_t>(info.xsize), height = static_cast<int32_t>(info.ysize);
  const bool alpha = info.alpha_bits > 0;
  const uint64_t interleavedBytes = alpha ? uint64_t{info.xsize} * info.ysize * 4 : 0;
  const uint64_t library = libraryBytes(info, size);
  uint64_t scratch = 0;
  if (__builtin_add_overflow(interleavedBytes, library, &scratch)) scratch = UINT64_MAX;
  const auto total = decodeFitsLimit({width, height, 24, alpha, scratch});
  if (!total) return false;
  decode.budget.limit = kLargestDecodeBytes - (*total - library);
  decode.headroom = kLargestDecodeBytes - *total;
  if (decode.metadata) decode.metadata->orientation = orientationOfNumber(int(info.orientation));

  decode.image.reset(newPicture(width, height, 24, alpha));
  if (!decode.image) return false;
  if (alpha) {
    // Within the bound just checked, so the size fits size_t.
    decode.interleaved.reset(static_cast<uint8_t*>(allocateZeroedBlock(size_t(interleavedBytes), 1)));
    if (!decode.interleaved) return false;
  }
  return true;
}

// JPEG XL's named primaries and white points.
constexpr Chromaticities kSrgbPrimaries = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {}};
constexpr Chromaticities kBt2100Primaries = {{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, {}};
constexpr Chromaticities kP3Primaries = {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {}};

Chromaticity whiteOf(const JxlColorEncoding& encoding) {
  switch (encoding.white_point) {
    case JXL_WHITE_POINT_D65: return {0.3127, 0.3290};
    case JXL_WHITE_POINT_E: return {1.0 / 3, 1.0 / 3};
    case JXL_WHITE_POINT_DCI: return {0.314, 0.351};
    default: return {encoding.white_point_xy[0], encoding.white_point_xy[1]};
  }
}

Chromaticities chromaticitiesOf(const JxlColorEncoding& encoding, JxlPrimaries primaries) {
  Chromaticities result = {{encoding.primaries_red_xy[0], encoding.primaries_red_xy[1]},
                           {encoding.primaries_green_xy[0], encoding.primaries_green_xy[1]},
                           {encoding.primaries_blue_xy[0], encoding.primaries_blue_xy[1]},
                           {}};
  if (primaries == JXL_PRIMARIES_SRGB) result = kSrgbPrimaries;
  if (primaries == JXL_PRIMARIES_2100) result = kBt2100Primaries;
  if (primaries == JXL_PRIMARIES_P3) result = kP3Primaries;
  result.white = whiteOf(encoding);
  return result;
}

// A colour encoding in H.273's code points, as picture_colour.h maps them.  A
// grey picture's primaries mean nothing: its white is what counts.
CodedColour codedColourOf(const JxlColorEncoding& encoding) {
  CodedColour coded;
  const JxlPrimaries primaries =
      encoding.color_space == JXL_COLOR_SPACE_GRAY ? JXL_PRIMARIES_SRGB : encoding.primaries;
  const bool d65 = encoding.white_point == JXL_WHITE_POINT_D65;
  if (d65 && (primaries == JXL_PRIMARIES_SRGB || primaries == JXL_PRIMARIES_2100)) {
    coded.primaries = uint16_t(primaries);
  } else if (primaries == JXL_PRIMARIES_P3 && (d65 || encoding.white_point == JXL_WHITE_POINT_DCI)) {
    coded.primaries = d65 ? 12 : 11;
  } else {
    coded.hasChromaticities = true;
    coded.chromaticities = chromaticitiesOf(encoding, primaries);
  }
  // JPEG XL's DCI transfer is a plain gamma of 2.6, without H.273's scaling
  // of 48 / 52.37 (libjxl's own ICC profile of it says so).
  if (encoding.transfer_function == JXL_TRANSFER_FUNCTION_DCI) coded.gamma = 2.6;
  else if (encoding.transfer_function != JXL_TRANSFER_FUNCTION_GAMMA) coded.transfer = uint16_t(encoding.transfer_function);
  else if (encoding.gamma > 0) coded.gamma = 1 / encoding.gamma;
  return coded;
}

// The colours of the samples libjxl draws: its colour encoding when it names
// one, otherwise the ICC profile it gives (the file's own).
void readColour(JxlDecode& decode) {
  JxlDecoder* decoder = decode.decoder.get();
  PictureColour& colour = decode.metadata->colour;
  JxlColorEncoding encoding;
  if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) ==
          JXL_DEC_SUCCESS &&
      (encoding.color_space == JXL_COLOR_SPACE_RGB || encoding.color_space == JXL_COLOR_SPACE_GRAY)) {
    colour.source = ColourSource::Coded;
    colour.coded = codedColourOf(encoding);
    return;
  }
  size_t bytes = 0;
  if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &bytes) != JXL_DEC_SUCCESS ||
      bytes == 0) {
    report("the colour space is unknown, taken as sRGB");
    return;
  }
  IccProfile& profile = colour.profile;
  if (bytes <= decode.headroom) profile.bytes.reset(static_cast<uint8_t*>(allocateBlock(bytes)));
  if (!profile.bytes) {
    report("no memory for the colour profile, colours taken as sRGB");
    return;
  }
  if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, profile.bytes.get(), bytes) !=
      JXL_DEC_SUCCESS) {
    profile.bytes.reset();
    report("the colour profile is unreadable, colours taken as sRGB");
    return;
  }
  profile.size = bytes;
  colour.source = ColourSource::Profile;
}

// The frame is drawn as 8-bit samples (libjxl rounds deeper ones) in rows
// aligned to 4 bytes: the image's own stride for red, green, blue, so that
// libjxl writes them in place; the buffer path is libjxl's fast one.
bool setOutput(JxlDecode& decode) {
  RasterImage* image = decode.image.get();
  const bool alpha = decode.interleaved != nullptr;
  const JxlPixelFormat format = {alpha ? 4u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 4};
  // Both within the bound checked at the basic info.
  const size_t stride = alpha ? 4 * size_t(image->header.biWidth) : size_t(rowStride(image->header.biWidth, 24));
  const size_t bytes = stride * size_t(image->height);
  uint8_t* buffer = alpha ? decode.interleaved.get() : image->bits;
  size_t needed = 0;
  if (JxlDecoderImageOutBufferSize(decode.decoder.get(), &format, &needed) != JXL_DEC_SUCCESS || needed > bytes ||
      JxlDecoderSetImageOutBuffer(decode.decoder.get(), &format, buffer, bytes) != JXL_DEC_SUCCESS) {
    report("the decoder refused the picture's buffer");
    return false;
  }
  return true;
}

// libjxl draws red first, the image keeps blue first: the rows are turned
// (an opaque picture's in place, a transparent one's split from the red,
// green, blue, alpha rows) in bands on the runner's threads, while the two
// decode threads are idle anyway.
struct Finishing {
  RasterImage* image;
  const uint8_t* interleaved;  // nothing for an opaque picture
};

constexpr int32_t kRowsPerBand = 64;

void swapRedAndBlue(uint8_t* row, int32_t width) {
  for (int32_t x = 0; x < width; ++x, row += 3) std::swap(row[0], row[2]);
}

void splitInterleaved(const uint8_t* pixel, uint8_t* row, uint8_t* alpha, int32_t width) {
  for (int32_t x = 0; x < width; ++x, pixel += 4) {
    row[3 * x] = pixel[2];
    row[3 * x + 1] = pixel[1];
    row[3 * x + 2] = pixel[0];
    alpha[x] = pixel[3];
  }
}

void finishBand(void* opaque, uint32_t band, size_t /*thread*/) {
  const Finishing& job = *static_cast<const Finishing*>(opaque);
  RasterImage& image = *job.image;
  const int32_t width = image.header.biWidth, first = int32_t(band) * kRowsPerBand;
  const int32_t end = first + std::min(kRowsPerBand, image.height - first);
  for (int32_t y = first; y < end; ++y) {
    if (!job.interleaved) swapRedAndBlue(image.rows[y], width);
    else splitInterleaved(job.interleaved + size_t(y) * size_t(width) * 4, image.rows[y], alphaRow(&image, y), width);
  }
}

JxlParallelRetCode noSetUp(void* /*opaque*/, size_t /*threads*/) { return 0; }

RasterImage* finishPicture(JxlDecode& decode) {
  Finishing job = {decode.image.get(), decode.interleaved.get()};
  const auto bands = uint32_t((job.image->height + kRowsPerBand - 1) / kRowsPerBand);
  if (JxlThreadParallelRunner(decode.runner.get(), &job, noSetUp, finishBand, 0, bands) != 0) {
    report("the thread runner failed");
    return nullptr;
  }
  return decode.image.release();
}

RasterImage* decodeFirstFrame(const uint8_t* data, size_t size, PictureMetadata* metadata) {
  JxlDecode decode;
  decode.metadata = metadata;
  if (!startDecoder(decode, data, size)) return nullptr;
  // Four events bring the picture: its basic info, its colour encoding (when
  // asked for), the call for its buffer and the frame drawn.  Any of them may
  // be the end of the file instead.
  for (int event = 0; event < 4; ++event) {
    switch (JxlDecoderProcessInput(decode.decoder.get())) {
      case JXL_DEC_BASIC_INFO:
        if (!preparePicture(decode, size)) return nullptr;
        break;
      case JXL_DEC_COLOR_ENCODING:
        readColour(decode);
        break;
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
        if (!decode.image || !setOutput(decode)) return nullptr;
        break;
      case JXL_DEC_FULL_IMAGE:
        return finishPicture(decode);
      case JXL_DEC_NEED_MORE_INPUT:
        // The whole file was given: it is cut.  Once the frame's coarsest pass
        // is whole, libjxl draws all of it, what is missing from that pass;
        // before, there is nothing to show.
        report("file ends early");
        return JxlDecoderFlushImage(decode.decoder.get()) == JXL_DEC_SUCCESS ? finishPicture(decode) : nullptr;
      case JXL_DEC_ERROR:
        report("damaged data");
        return nullptr;
      default:
        break;
    }
  }
  report("no picture");
  return nullptr;
}

}  // namespace

RasterImage* decodeJxl(const uint8_t* data, size_t size, PictureMetadata* metadata) {
  // libjxl is C++: whatever it throws (std::bad_alloc from its own new) ends
  // here, after the decode's owners have released what they held.
  try {
    return decodeFirstFrame(data, size, metadata);
  } catch (const std::bad_alloc&) {
    report("out of memory");
  } catch (const std::exception& error) {
    report(error.what());
  } catch (...) {
    report("internal error");
  }
  return nullptr;
}
