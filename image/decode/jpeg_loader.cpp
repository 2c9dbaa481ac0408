#include "image/decode/jpeg_loader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// After jpeg_loader.h, which brings the FILE that jpeglib.h needs.
#include <jerror.h>
#include <jpeglib.h>

#include "image/allocation.h"
#include "image/colour/cmyk_conversion.h"
#include "image/colour/colour_conversion.h"
#include "image/decode/picture_metadata.h"
#include "image/metadata/exif_orientation.h"
#include "image/orientation.h"

// Colour rows come out of the library's colour converter in blue-green-red
// order (JCS_EXT_BGR): the very bytes that red-green-blue output followed by a
// red/blue swap would give, without a second pass over every row.
#ifndef JCS_EXTENSIONS
#error "the JPEG loader needs libjpeg-turbo's extended output colour spaces"
#endif

namespace {

// libjpeg-turbo's own tools refuse progressive files with more scans than
// this: every scan is a pass over the whole coefficient buffer, so a small
// file made of thousands of tiny scans would keep the viewer busy for minutes.
constexpr int kLargestScanCount = 500;

// What the library reaches through cinfo->err: the error manager first, so the
// pointer it holds reaches the rest, then the jump back into loadJpegStream,
// the scan counter and the memory methods the library came with.
struct JpegDecodeGuard {
  jpeg_error_mgr library;
  std::jmp_buf resume;
  jpeg_progress_mgr progress;
  jpeg_memory_mgr libraryMemory;
};

JpegDecodeGuard& guardOf(j_common_ptr decompressor) {
  return *reinterpret_cast<JpegDecodeGuard*>(decompressor->err);
}

void limitScans(j_common_ptr decompressor) {
  const int scan = reinterpret_cast<j_decompress_ptr>(decompressor)->input_scan_number;
  if (scan <= kLargestScanCount) return;
  std::fprintf(stderr, "JPEG file has more than %d scans\n", kLargestScanCount);
  std::longjmp(guardOf(decompressor).resume, 1);
}

// A memory method of the library behind the counter of allocation.h: the
// library's requests pass the same door as the decoders', so a test can
// refuse any of them, and a refusal takes the library's own out-of-memory exit.
template <auto method>
struct CountedMethod;
template <typename Result, typename... Args, Result (*jpeg_memory_mgr::*method)(j_common_ptr, Args...)>
struct CountedMethod<method> {
  static Result call(j_common_ptr decompressor, Args... args) {
    if (!allocationPermitted()) ERREXIT1(decompressor, JERR_OUT_OF_MEMORY, 0);
    return (guardOf(decompressor).libraryMemory.*method)(decompressor, args...);
  }
};

// Caps the library's working memory and counts its requests.  The cap stops
// the coefficient buffers of a progressive or multi-scan file at the bound a
// decode has (lowered by the picture's own share once its size is known): past
// it the library asks for a backing store, which this build has not, and fails cleanly.
void guardMemory(JpegDecodeGuard& guard, jpeg_memory_mgr& memory) {
  memory.max_memory_to_use = static_cast<long>(kLargestDecodeBytes);
  guard.libraryMemory = memory;
  memory.alloc_small = CountedMethod<&jpeg_memory_mgr::alloc_small>::call;
  memory.alloc_large = CountedMethod<&jpeg_memory_mgr::alloc_large>::call;
  memory.alloc_sarray = CountedMethod<&jpeg_memory_mgr::alloc_sarray>::call;
  memory.alloc_barray = CountedMethod<&jpeg_memory_mgr::alloc_barray>::call;
  memory.realize_virt_arrays = CountedMethod<&jpeg_memory_mgr::realize_virt_arrays>::call;
}

// Sets the image's size fields from the started decompressor and allocates its
// (uncleared) pixels and row table.  False when the size does not fit or memory is short.
void setGreyRamp(RasterImage* image) {
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<BYTE>(i);
    image->colours[i] = RGBQUAD{level, level, level, 0};
  }
}

}  // namespace

void jpegErrorExit(jpeg_common_struct* decompressor) {
  (*decompressor->err->output_message)(decompressor);
  std::longjmp(guardOf(decompressor).resume, 1);
}

namespace {

// Rows a turned or CMYK picture is decoded by, into a band buffer that stays
// in the cache while its rows are converted and placed: as many as the
// transposition's tiles are high, so that each band is read down its columns
// once.
constexpr int32_t kBandRows = 128;

struct CmykRelease {
  void operator()(CmykConversion* conversion) const { freeCmykConversion(conversion); }
};

// What a decode for the window holds beside the library's structs.  It lives
// in the caller of decodeJpeg, so that its destructors run whatever way the
// decode ends.
struct JpegView {
  const DisplayColour* display = nullptr;  // nothing: the picture as stored
  PictureMetadata metadata;
  ColourConversion colours;
  std::unique_ptr<CmykConversion, CmykRelease> cmyk;
  std::unique_ptr<uint8_t, BlockRelease> band, convertedBand;
};

bool startsWith(const jpeg_saved_marker_ptr marker, const char* prefix, size_t length) {
  return marker->data_length >= length && std::memcmp(marker->data, prefix, length) == 0;
}

// Reads the orientation and the colour profile from the saved markers and
// prepares the conversion.  The first Exif APP1 block counts (an XMP block
// shares the marker); the profile may span many APP2 markers, which the
// library puts together and checks.
void readViewMetadata(j_decompress_ptr decompressor, JpegView& view) {
  // Grey, colour and ink pictures are turned and converted; those of other
  // sample counts, which the library delivers as they are, show as stored.
  const int samples = decompressor->num_components;
  if (samples != 1 && samples != 3 && samples != 4) return;
  for (jpeg_saved_marker_ptr marker = decompressor->marker_list; marker; marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 1 && startsWith(marker, "Exif\0\0", 6)) {
      view.metadata.orientation = orientationOfNumber(exifOrientation(marker->data, marker->data_length));
      break;
    }
  }
  JOCTET* profile = nullptr;
  unsigned int profileSize = 0;
  if (jpeg_read_icc_profile(decompressor, &profile, &profileSize)) {
    if (copyIccProfile(view.metadata.colour.profile, profile, profileSize))
      view.metadata.colour.source = ColourSource::Profile;
    else
      std::fprintf(stderr, "colour: memory is short for the picture's profile\n");
    std::free(profile);
  }
  if (samples == 4) {
    // Adobe's writers store inks inverted and say so with their marker.
    view.cmyk.reset(newCmykConversion(view.metadata.colour, decompressor->saw_Adobe_marker, *view.display));
    if (!view.cmyk) ERREXIT1(decompressor, JERR_OUT_OF_MEMORY, 1);
  } else {
    view.colours.prepare(view.metadata.colour, *view.display);
  }
}

uint8_t* allocateBand(j_decompress_ptr decompressor, std::unique_ptr<uint8_t, BlockRelease>& band, size_t bytes) {
  band.reset(static_cast<uint8_t*>(allocateBlock(bytes)));
  if (!band) ERREXIT1(decompressor, JERR_OUT_OF_MEMORY, 2);
  return band.get();
}

// Decodes the rest of the picture into image, which has the stored size: row
// by row into its own rows, each converted while it is in the cache.
void decodeInPlace(j_decompress_ptr decompressor, RasterImage* image, const JpegView& view) {
  // The stdio source never suspends, so each call delivers one row and the
  // loop runs output_height times.
  const bool converts = view.colours.converts() && image->header.biBitCount == 24;
  while (decompressor->output_scanline < decompressor->output_height) {
    JSAMPROW row = image->rows[decompressor->output_scanline];
    jpeg_read_scanlines(decompressor, &row, 1);
    if (converts) view.colours.convertRun(row, image->header.biWidth);
  }
}

// Decodes the rest of the picture a band at a time: each band converted (its
// inks to colours for a CMYK picture) and placed in image, which the
// orientation has shaped.
void decodeInBands(j_decompress_ptr decompressor, RasterImage* image, JpegView& view) {
  const int32_t width = static_cast<int32_t>(decompressor->output_width);
  const size_t storedStride = size_t(width) * size_t(decompressor->output_components);
  const size_t shownStride = size_t(width) * (view.cmyk ? 3 : decompressor->output_components);
  uint8_t* band = allocateBand(decompressor, view.band, storedStride * kBandRows);
  uint8_t* shown = view.cmyk ? allocateBand(decompressor, view.convertedBand, shownStride * kBandRows) : band;
  JSAMPROW rows[kBandRows];
  for (int32_t k = 0; k < kBandRows; ++k) rows[k] = band + k * storedStride;
  // An ink picture's colours are prepared by its own conversion, never here.
  const bool converts = view.colours.converts() && image->header.biBitCount == 24;
  while (decompressor->output_scanline < decompressor->output_height) {
    const auto first = static_cast<int32_t>(decompressor->output_scanline);
    const int32_t count = std::min<int32_t>(kBandRows, static_cast<int32_t>(decompressor->output_height) - first);
    for (int32_t done = 0; done < count;)
      done += static_cast<int32_t>(jpeg_read_scanlines(decompressor, rows + done, JDIMENSION(count - done)));
    for (int32_t k = 0; k < count; ++k) {
      if (view.cmyk)
        convertCmykRun(*view.cmyk, rows[k], shown + k * shownStride, width);
      else if (converts)
        view.colours.convertRun(rows[k], width);
    }
    placeOrientedRows(image, view.metadata.orientation, {shown, shownStride, nullptr, 0, first, count});
  }
}

// jpegErrorExit and limitScans jump back into this frame past every library
// call, so no object with a destructor may live here: the frame holds only the
// C structs and a volatile image pointer, which must survive the jump.  What a
// view needs beside them is the caller's.
RasterImage* decodeJpeg(FILE* file, JpegView& view) {
  JpegDecodeGuard guard;
  jpeg_decompress_struct decompressor;
  RasterImage* volatile image = nullptr;

  decompressor.err = jpeg_std_error(&guard.library);
  guard.library.error_exit = jpegErrorExit;
  if (setjmp(guard.resume)) {
    freeRasterImage(image);
    jpeg_destroy_decompress(&decompressor);
    return nullptr;
  }
  jpeg_CreateDecompress(&decompressor, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  guardMemory(guard, *decompressor.mem);
  guard.progress = jpeg_progress_mgr{limitScans, 0, 0, 0, 0};
  decompressor.progress = &guard.progress;
  jpeg_stdio_src(&decompressor, file);
  if (view.display) {
    jpeg_save_markers(&decompressor, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&decompressor, JPEG_APP0 + 2, 0xFFFF);
  }
  jpeg_read_header(&decompressor, TRUE);
  // Only the colour order changes; every other parameter keeps the library's
  // default (full size, no quantisation, default DCT and upsampling).
  if (decompressor.out_color_space == JCS_RGB) decompressor.out_color_space = JCS_EXT_BGR;
  if (view.display) readViewMetadata(&decompressor, view);
  const bool inBands = view.cmyk || view.metadata.orientation != Orientation::AsStored;

  // The picture's size is known from the header alone: a bomb is refused
  // before the library or this loader allocates anything for it.
  jpeg_calc_output_dimensions(&decompressor);
  const auto width = static_cast<int32_t>(decompressor.output_width);
  const auto height = static_cast<int32_t>(decompressor.output_height);
  const int32_t bitCount = view.cmyk ? 24 : 8 * decompressor.output_components;
  const uint64_t bandBytes = inBands ? uint64_t(kBandRows) * uint64_t(width) * 7 : 0;
  const auto pictureBytes = decodeFitsLimit({width, height, bitCount, false, bandBytes});
  if (!pictureBytes) {
    jpeg_destroy_decompress(&decompressor);
    return nullptr;
  }
  // The library's working memory takes what the picture leaves of the bound
  // (at least a byte: 0 would mean no cap at all).
  decompressor.mem->max_memory_to_use = static_cast<long>(std::max<uint64_t>(1, kLargestDecodeBytes - *pictureBytes));
  jpeg_start_decompress(&decompressor);

  // The library caps both dimensions at 65500 and the components at 10, so
  // these fit; the byte count goes through the checked product in allocatePixels.
  const bool turned = swapsSides(view.metadata.orientation);
  image = newPicture(turned ? height : width, turned ? width : height, bitCount, false);
  if (!image) {
    jpeg_destroy_decompress(&decompressor);
    return nullptr;
  }
  if (inBands)
    decodeInBands(&decompressor, image, view);
  else
    decodeInPlace(&decompressor, image, view);
  jpeg_finish_decompress(&decompressor);
  jpeg_destroy_decompress(&decompressor);
  if (image->header.biBitCount == 8) {
    setGreyRamp(image);
    view.colours.convertPicture(image);
  }
  return image;
}

}  // namespace

RasterImage* loadJpegStream(FILE* file, const DisplayColour* display) {
  JpegView view;
  view.display = display;
  return decodeJpeg(file, view);
}

RasterImage* loadJpeg(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::fprintf(stderr, "can't open %s\n", path);
    return nullptr;
  }
  RasterImage* image = loadJpegStream(file);
  std::fclose(file);
  return image;
}
