#include "image/decode/heif_loader.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "image/allocation.h"
#include "image/metadata/exif_orientation.h"
#include "image/metadata/heif_transformations.h"

namespace {

struct ContextFree {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleRelease>;
using DecodedImage = std::unique_ptr<heif_image, ImageRelease>;

// libheif's own limit on an image's width and height, and the largest side a
// tile may have beyond the picture's.
constexpr uint32_t kDefaultSideLimit = 32768;
constexpr int kLargestTileSide = 512;

// Grid tiles decoded at once, each by a decoder of its own: libheif's default
// is 4; the machines the viewer runs on have two cores or more.
constexpr int kTileThreads = 2;

// True, after a line on stderr, when libheif failed.  The message lives in the
// context, so this is called before it is freed; some end in a line break.
bool failed(const heif_error& error) {
  if (error.code == heif_error_Ok) return false;
  const char* message = error.message ? error.message : "error";
  int length = int(std::strlen(message));
  while (length > 0 && message[length - 1] == '\n') --length;
  std::fprintf(stderr, "HEIF: %.*s\n", length, message);
  return true;
}

// Bytes of a libheif plane: its sides rounded up to even and to at least 64,
// each row aligned to 16 bytes, and 15 bytes to align the start.
uint64_t libheifPlaneBytes(uint64_t width, uint64_t height, uint64_t bytesPerSample) {
  const uint64_t rowBytes = (std::max<uint64_t>(64, width + 1) * bytesPerSample + 15) / 16 * 16;
  return rowBytes * std::max<uint64_t>(64, height + 1) + 15;
}

// What the decoders and libheif hold beside our planes, counted as if all of
// it were alive at once (it is not, which leaves room for what is not counted
// to the byte):
// - the decoder's frame, 4:4:4 at the worst (dav1d pads each side to 128), and
//   its own tables of a few bytes a pixel (motion, modes, filters);
// - libheif's copy of that frame and the red, green and blue planes it makes
//   of it, alpha beside them;
// - the compressed data, which libheif and then the decoder copy.
constexpr uint64_t kDecoderTableBytesPerPixel = 2;

uint64_t libraryBytes(uint64_t width, uint64_t height, bool alpha, bool deep, size_t size) {
  const uint64_t sample = deep ? 2 : 1, planes = alpha ? 4 : 3;
  const uint64_t frame = 3 * sample * (width + 128) * (height + 128) + kDecoderTableBytesPerPixel * width * height;
  return frame + 2 * planes * libheifPlaneBytes(width, height, sample) + 2 * uint64_t(size);
}

// The file read into a new context (its boxes only: the data stays in place),
// no image of which may be wider or taller than sideLimit; nothing after a
// line on stderr.
Context readFile(const uint8_t* data, size_t size, uint32_t sideLimit) {
  Context context(heif_context_alloc());
  if (!context) return nullptr;
  heif_context_set_maximum_image_size_limit(context.get(), int(sideLimit));
  heif_context_set_max_decoding_threads(context.get(), kTileThreads);
  if (failed(heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr))) return nullptr;
  return context;
}

Handle primaryImage(heif_context* context) {
  heif_image_handle* handle = nullptr;
  if (failed(heif_context_get_primary_image_handle(context, &handle))) return nullptr;
  return Handle(handle);
}

// One plane of libheif's decoded picture: its rows, and how far its samples
// shift right to come to 8 bits (16-bit words when deeper, else bytes).
struct Plane {
  const uint8_t* rows = nullptr;
  int stride = 0, shift = 0;
};

// The channel's plane when it is there at the picture's size with 8 to 16 bits
// a sample; false otherwise.
bool planeOf(const heif_image* image, heif_channel channel, int width, int height, Plane& plane) {
  const int depth = heif_image_get_bits_per_pixel_range(image, channel);
  plane.rows = heif_image_get_plane_readonly(image, channel, &plane.stride);
  plane.shift = depth - 8;
  return plane.rows && heif_image_get_width(image, channel) == width &&
         heif_image_get_height(image, channel) == height && depth >= 8 && depth <= 16;
}

// The plane from pixel (x, y) on: where a clean aperture starts.
Plane planeFrom(Plane plane, int32_t x, int32_t y) {
  plane.rows += size_t(y) * size_t(plane.stride) + size_t(x) * (plane.shift ? 2 : 1);
  return plane;
}

const uint8_t* rowOf(const Plane& plane, int32_t y) { return plane.rows + size_t(y) * size_t(plane.stride); }

// Sample x of row y.  Deeper samples lose their low bits, as libheif's own
// conversion to 8 bits drops them, without rounding.
uint8_t sampleAt(const Plane& plane, int32_t y, int32_t x) {
  const uint8_t* row = rowOf(plane, y);
  if (plane.shift == 0) return row[x];
  uint16_t sample;
  std::memcpy(&sample, row + 2 * size_t(x), sizeof sample);
  return uint8_t(sample >> plane.shift);
}

// A straight colour from a premultiplied one.
uint8_t unpremultiplied(uint8_t colour, uint8_t alpha) {
  if (alpha == 0) return 0;
  return uint8_t(std::min(255, (colour * 255 + alpha / 2) / alpha));
}

// Row y of the image from red, green, blue (and alpha) planes of 8-bit samples:
// the common case, kept to plain byte moves.
void convertByteRow(const Plane (&planes)[4], int32_t y, RasterImage* image) {
  const uint8_t *red = rowOf(planes[0], y), *green = rowOf(planes[1], y), *blue = rowOf(planes[2], y);
  uint8_t* row = image->rows[y];
  for (int32_t x = 0; x < image->header.biWidth; ++x, row += 3) {
    row[0] = blue[x];
    row[1] = green[x];
    row[2] = red[x];
  }
}

// Row y of the image from planes of any depth, alpha straightened when it was
// premultiplied.
void convertRow(const Plane (&planes)[4], bool alpha, bool premultiplied, int32_t y, RasterImage* image) {
  uint8_t* row = image->rows[y];
  uint8_t* alphaValues = alpha ? alphaRow(image, y) : nullptr;
  for (int32_t x = 0; x < image->header.biWidth; ++x, row += 3) {
    const uint8_t red = sampleAt(planes[0], y, x), green = sampleAt(planes[1], y, x), blue = sampleAt(planes[2], y, x);
    const uint8_t a = alpha ? sampleAt(planes[3], y, x) : 255;
    const bool straighten = premultiplied && a != 255;
    row[0] = straighten ? unpremultiplied(blue, a) : blue;
    row[1] = straighten ? unpremultiplied(green, a) : green;
    row[2] = straighten ? unpremultiplied(red, a) : red;
    if (alpha) alphaValues[x] = a;
  }
}

struct NclxFree {
  void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

// The primary image's first Exif block, or 0 when it has none.
heif_item_id exifBlockOf(const heif_image_handle* handle) {
  heif_item_id id = 0;
  return heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) == 1 ? id : 0;
}

// What reading the metadata holds at once: the ICC profile and the Exif block.
uint64_t metadataBytes(const heif_image_handle* handle) {
  const heif_item_id exif = exifBlockOf(handle);
  return uint64_t{heif_image_handle_get_raw_color_profile_size(handle)} +
         (exif ? heif_image_handle_get_metadata_size(handle, exif) : 0);
}

// The orientation the Exif block gives, 1 without one.  The block starts
// with the offset of its TIFF header from the end of that 4-byte field.
int exifOrientationOf(const heif_image_handle* handle) {
  const heif_item_id exif = exifBlockOf(handle);
  const size_t bytes = exif ? heif_image_handle_get_metadata_size(handle, exif) : 0;
  if (bytes < 4) return 1;
  std::unique_ptr<uint8_t, BlockRelease> block(static_cast<uint8_t*>(allocateBlock(bytes)));
  if (!block) {
    std::fprintf(stderr, "HEIF: out of memory for the Exif block, orientation ignored\n");
    return 1;
  }
  if (failed(heif_image_handle_get_metadata(handle, exif, block.get()))) return 1;
  const uint8_t* b = block.get();
  const uint32_t offset = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  if (offset > bytes - 4) return 1;
  return exifOrientation(b + 4 + offset, bytes - 4 - offset);
}

// The colours the primary image's colr box gives: an ICC profile, else code
// points.  Without a box the picture is sRGB: libheif 1.15 drops the coded
// stream's own colour description as it converts the picture to RGB.
// False when memory is short for the profile.
bool readColour(const heif_image_handle* handle, PictureColour& colour) {
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
  if (type == heif_color_profile_type_rICC || type == heif_color_profile_type_prof) {
    const size_t bytes = heif_image_handle_get_raw_color_profile_size(handle);
    colour.profile.bytes.reset(static_cast<uint8_t*>(allocateBlock(bytes)));
    if (!colour.profile.bytes) return false;
    if (failed(heif_image_handle_get_raw_color_profile(handle, colour.profile.bytes.get()))) {
      colour.profile.bytes.reset();
      return true;
    }
    colour.profile.size = bytes;
    colour.source = ColourSource::Profile;
    return true;
  }
  if (type != heif_color_profile_type_nclx) return true;
  // libheif hands over the record even when it refuses a code point.
  heif_color_profile_nclx* nclx = nullptr;
  const heif_error status = heif_image_handle_get_nclx_color_profile(handle, &nclx);
  const std::unique_ptr<heif_color_profile_nclx, NclxFree> owner(nclx);
  if (status.code != heif_error_Ok || !nclx) return true;
  colour.source = ColourSource::Coded;
  colour.coded.primaries = uint16_t(nclx->color_primaries);
  colour.coded.transfer = uint16_t(nclx->transfer_characteristics);
  return true;
}

// Orientation: irot and imir when there are any, else the Exif block's.
void readMetadata(const heif_image_handle* handle, const HeifTransformations& shown, PictureMetadata& metadata) {
  metadata.orientation = shown.oriented ? shown.orientation : orientationOfNumber(exifOrientationOf(handle));
  if (!readColour(handle, metadata.colour))
    std::fprintf(stderr, "HEIF: out of memory for the colour profile, colours taken as sRGB\n");
}

RasterImage* decodePrimary(const uint8_t* data, size_t size, PictureMetadata* metadata) {
  // A first read with libheif's default limits finds the picture's size; the
  // second reads the file again with no image of it allowed a side larger
  // than the picture's, so that the tiles of a grid (or its alpha) cannot
  // claim more than the picture they make up.  Tiles may pass the picture's
  // edge: grids are cut in tiles of up to 512 pixels a side, and libheif
  // writes a picture smaller than 64 pixels as one 64 x 64 tile.
  Context context = readFile(data, size, kDefaultSideLimit);
  Handle handle = context ? primaryImage(context.get()) : nullptr;
  if (!handle) return nullptr;
  // The coded size: the clean aperture and the orientation are applied later.
  const int width = heif_image_handle_get_ispe_width(handle.get());
  const int height = heif_image_handle_get_ispe_height(handle.get());
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "HEIF: the picture has no size\n");
    return nullptr;
  }
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;
  // A grid tells no depth (-1): its tiles may be deep.
  const int depth = heif_image_handle_get_luma_bits_per_pixel(handle.get());
  const bool deep = depth <= 0 || depth > 8;
  const uint64_t metadataHeld = metadata ? metadataBytes(handle.get()) : 0;
  if (!decodeFitsLimit({width, height, 24, alpha, libraryBytes(width, height, alpha, deep, size) + metadataHeld}))
    return nullptr;
  handle.reset();
  // The side limit is exclusive for a grid's own size.
  context = readFile(data, size, uint32_t(std::max({width, height, kLargestTileSide})) + 1);
  handle = context ? primaryImage(context.get()) : nullptr;
  if (!handle) return nullptr;

  // libheif would apply the clean aperture (clap), the turns (irot) and the
  // mirrors (imir) to copies of the whole picture: it is decoded as coded,
  // cropped here as its rows are copied, and turned by the caller, as every
  // format is.
  std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  if (!options) return nullptr;
  options->ignore_transformations = 1;
  // Red, green and blue planes at the samples' own depth: what libheif makes
  // of every image before it would interleave them, which is done here, once,
  // into the image's order.
  heif_image* decodedImage = nullptr;
  const heif_error status =
      heif_decode_image(handle.get(), &decodedImage, heif_colorspace_RGB, heif_chroma_444, options.get());
  const DecodedImage decoded(decodedImage);
  if (failed(status)) return nullptr;
  const int decodedWidth = heif_image_get_primary_width(decoded.get());
  const int decodedHeight = heif_image_get_primary_height(decoded.get());
  // A bitstream may code another size than its header claims; only the
  // header's was checked against the bound.
  if (decodedWidth <= 0 || decodedHeight <= 0 || decodedWidth > width || decodedHeight > height) {
    std::fprintf(stderr, "HEIF: decoded picture of %d x %d pixels, not the %d x %d its header claims\n", decodedWidth,
                 decodedHeight, width, height);
    return nullptr;
  }
  const HeifTransformations shown = heifTransformations(data, size, decodedWidth, decodedHeight);
  Plane planes[4];
  const heif_channel channels[4] = {heif_channel_R, heif_channel_G, heif_channel_B, heif_channel_Alpha};
  for (int c = 0; c < (alpha ? 4 : 3); ++c) {
    if (!planeOf(decoded.get(), channels[c], decodedWidth, decodedHeight, planes[c])) {
      std::fprintf(stderr, "HEIF: the decoded picture lacks a plane of its size\n");
      return nullptr;
    }
    planes[c] = planeFrom(planes[c], shown.left, shown.top);
  }

  RasterImageOwner image(newPicture(shown.width, shown.height, 24, alpha));
  if (!image) return nullptr;
  const bool bytes = !alpha && planes[0].shift == 0 && planes[1].shift == 0 && planes[2].shift == 0;
  for (int32_t y = 0; y < shown.height; ++y) {
    if (bytes) convertByteRow(planes, y, image.get());
    else convertRow(planes, alpha, premultiplied, y, image.get());
  }
  if (metadata) readMetadata(handle.get(), shown, *metadata);
  return image.release();
}

}  // namespace

RasterImage* decodeHeif(const uint8_t* data, size_t size, PictureMetadata* metadata) {
  // libheif and libde265 are C++ and take memory with new: a refusal arrives
  // as std::bad_alloc through the C interface.  Nothing may pass this edge.
  try {
    return decodePrimary(data, size, metadata);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "HEIF: out of memory\n");
  } catch (...) {
    std::fprintf(stderr, "HEIF: the decoder failed\n");
  }
  return nullptr;
}
