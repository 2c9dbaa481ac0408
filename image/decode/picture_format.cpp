#include "image/decode/picture_format.h"

#include <cstring>

namespace {

bool startsWith(const uint8_t* data, size_t size, const char* signature, size_t length) {
  return size >= length && std::memcmp(data, signature, length) == 0;
}

bool hasAt(const uint8_t* data, size_t size, size_t offset, const char* text, size_t length) {
  return size >= offset + length && std::memcmp(data + offset, text, length) == 0;
}

}  // namespace

PictureFormat pictureFormatOf(const uint8_t* data, size_t size) {
  if (startsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return PictureFormat::Png;
  if (startsWith(data, size, "RIFF", 4) && hasAt(data, size, 8, "WEBP", 4)) return PictureFormat::Webp;
  if (startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6)) return PictureFormat::Gif;
  // An ISO media file: libheif tells its brands (HEIC, AVIF and their kin)
  // from those of a video.
  if (hasAt(data, size, 4, "ftyp", 4)) return PictureFormat::Heif;
  // A bare JPEG XL codestream, or the container around one.
  if (startsWith(data, size, "\xff\x0a", 2) ||
      startsWith(data, size, "\0\0\0\x0cJXL \r\n\x87\n", 12))
    return PictureFormat::Jxl;
  // Classic TIFF and BigTIFF, in either byte order.
  if (startsWith(data, size, "II*\0", 4) || startsWith(data, size, "MM\0*", 4) ||
      startsWith(data, size, "II+\0", 4) || startsWith(data, size, "MM\0+", 4))
    return PictureFormat::Tiff;
  if (startsWith(data, size, "BM", 2)) return PictureFormat::Bmp;
  // An icon (type 1) or cursor (type 2) directory with at least one entry.
  if ((startsWith(data, size, "\0\0\1\0", 4) || startsWith(data, size, "\0\0\2\0", 4)) && size >= 6 &&
      (data[4] | data[5]) != 0)
    return PictureFormat::Ico;
  return PictureFormat::Other;
}
