/*
 * Picks a decoder from a file's first bytes and returns the decoded image, or nothing after a line
 * on stderr. openPictureFile sniffs the signature and loadOpenedPicture then reads the whole file
 * into memory for every recognised format, while anything unrecognised is handed to libjpeg as a
 * stream. With a display, decodeAsShown gathers the picture's metadata and applies its orientation
 * and colours after decoding; without one, pixels stay as stored.
 */
#include "image/decode/picture_loader.h"

#include <cstdio>

#include "image/colour/colour_conversion.h"
#include "image/decode/bmp_loader.h"
#include "image/decode/file_bytes.h"
#include "image/decode/gif_decoder.h"
#include "image/decode/heif_loader.h"
#include "image/decode/ico_loader.h"
#include "image/decode/jpeg_loader.h"
#include "image/decode/jxl_loader.h"
#include "image/decode/png_loader.h"
#include "image/decode/tiff_loader.h"
#include "image/decode/webp_loader.h"

namespace {

// libjpeg reads the stream itself, so a JPEG is never copied whole; every
// other decoder takes the file's bytes.
RasterImage* loadJpegFromStart(std::FILE* file, const DisplayColour* display) {
  // openPictureFile has already read up to 16 bytes, so the stream is rewound before libjpeg reads
  // it; a failed seek gives nothing, with no message.
  return std::fseek(file, 0, SEEK_SET) == 0 ? loadJpegStream(file, display) : nullptr;
}

RasterImage* loadWholeFile(std::FILE* file, PictureFormat format, const char* path, const DisplayColour* display) {
  size_t size = 0;
  const FileBytes bytes = readStreamBytes(file, size);
  if (!bytes) {
    std::fprintf(stderr, "can't read %s\n", path);
    return nullptr;
  }
  return decodeAsShown(format, bytes.get(), size, display);
}

}  // namespace

RasterImage* decodePicture(PictureFormat format, const uint8_t* data, size_t size, PictureMetadata* metadata) {
  // GIF, BMP and ICO say nothing of either: they are upright and sRGB.
  switch (format) {
    case PictureFormat::Png: return decodePng(data, size, metadata);
    case PictureFormat::Webp: return decodeWebp(data, size, metadata);
    case PictureFormat::Gif: return decodeGif(data, size);
    case PictureFormat::Bmp: return decodeBmp(data, size);
    case PictureFormat::Ico: return decodeIco(data, size);
    case PictureFormat::Jxl: return decodeJxl(data, size, metadata);
    case PictureFormat::Tiff: return decodeTiff(data, size, metadata);
    case PictureFormat::Heif: return decodeHeif(data, size, metadata);
    // Other has no byte decoder here: JPEG is only ever decoded from the stream.
    default: return nullptr;
  }
}

RasterImage* decodeAsShown(PictureFormat format, const uint8_t* data, size_t size, const DisplayColour* display) {
  // With no display, no metadata is gathered at all.
  if (!display) return decodePicture(format, data, size);
  PictureMetadata metadata;
  RasterImage* image = decodePicture(format, data, size, &metadata);
  if (image) applyPictureMetadata(image, metadata, *display);
  return image;
}

void applyPictureMetadata(RasterImage* image, const PictureMetadata& metadata, const DisplayColour& display) {
  orientImage(image, metadata.orientation);
  convertColours(image, metadata.colour, display);
}

std::FILE* openPictureFile(const char* path, PictureFormat& format) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::fprintf(stderr, "can't open %s\n", path);
    return nullptr;
  }
  uint8_t start[kFormatSignatureBytes];
  // fread returns the count actually read, so a file shorter than the signature is matched only on
  // what it holds; an empty file comes out as Other.
  format = pictureFormatOf(start, std::fread(start, 1, sizeof start, file));
  return file;
}

RasterImage* loadOpenedPicture(std::FILE* file, PictureFormat format, const char* path, const DisplayColour* display) {
  switch (format) {
    case PictureFormat::Png:
    case PictureFormat::Webp:
    case PictureFormat::Gif:
    case PictureFormat::Bmp:
    case PictureFormat::Ico:
    case PictureFormat::Jxl:
    case PictureFormat::Tiff:
    case PictureFormat::Heif: return loadWholeFile(file, format, path, display);
    // Other covers JPEG and any unrecognised file alike; libjpeg then writes its own message when
    // the data is not JPEG.
    default: return loadJpegFromStart(file, display);
  }
}

RasterImage* loadPicture(const char* path, const DisplayColour* display) {
  PictureFormat format;
  std::FILE* file = openPictureFile(path, format);
  if (!file) return nullptr;
  RasterImage* image = loadOpenedPicture(file, format, path, display);
  // The stream is closed here on success and failure alike; the loaders never close it.
  std::fclose(file);
  return image;
}
