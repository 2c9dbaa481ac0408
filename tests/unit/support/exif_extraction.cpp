/*
 * Gets the EXIF block from each container. exifBlockOf asks pictureFormatOf for the format and
 * hands the file to the matching walker; anything else is walked as JPEG only when it starts FF
 * D8. The JPEG, PNG and WebP walkers step over length-prefixed segments or chunks, return the
 * first one named for EXIF, and give up on a length that would run past the end. HEIF goes through
 * libheif's metadata calls, and TIFF is returned whole.
 */
#include "support/exif_extraction.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <string>

#include "image/decode/picture_format.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t bigEndian32(const uint8_t* at) { return uint32_t(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3]; }
uint32_t littleEndian32(const uint8_t* at) { return uint32_t(at[3]) << 24 | at[2] << 16 | at[1] << 8 | at[0]; }

Bytes jpegExif(const Bytes& file) {
  size_t at = 2;  // past the start-of-image marker
  // Each segment is FF, a marker byte and a big-endian length that counts itself but not the
  // marker.
  while (at + 4 <= file.size() && file[at] == 0xFF) {
    const uint8_t marker = file[at + 1];
    if (marker == 0xDA) break;  // the scan: no more headers
    const size_t length = size_t(file[at + 2]) << 8 | file[at + 3];
    // A length below 2 cannot cover its own field, and one past the end cannot be read; either
    // ends the walk with nothing.
    if (length < 2 || at + 2 + length > file.size()) break;
    const uint8_t* payload = file.data() + at + 4;
    if (marker == 0xE1 && length - 2 >= 6 && std::memcmp(payload, "Exif\0\0", 6) == 0)
      return Bytes(payload, payload + length - 2);
    at += 2 + length;
  }
  return {};
}

Bytes pngExif(const Bytes& file) {
  // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, its data and
  // a 4-byte CRC, hence 12 plus length.
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length = bigEndian32(&file[at]);
    // Subtracting on the right cannot wrap, because the loop condition keeps at + 12 within the
    // size.
    if (length > file.size() - at - 12) break;
    if (std::memcmp(&file[at + 4], "eXIf", 4) == 0) return Bytes(&file[at + 8], &file[at + 8] + length);
    at += 12 + length;
  }
  return {};
}

Bytes webpExif(const Bytes& file) {
  for (size_t at = 12; at + 8 <= file.size();) {
    const size_t length = littleEndian32(&file[at + 4]);
    if (length > file.size() - at - 8) break;
    if (std::memcmp(&file[at], "EXIF", 4) == 0) return Bytes(&file[at + 8], &file[at + 8] + length);
    // Chunks start after the 12-byte RIFF header, and odd lengths are padded to even: a 7-byte
    // chunk advances 8 + 7 + 1 = 16.
    at += 8 + length + length % 2;
  }
  return {};
}

Bytes heifExif(const Bytes& file) {
  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
  heif_image_handle* handle = nullptr;
  if (heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr).code !=
          heif_error_Ok ||
      heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok)
    return {};
  std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> owner(handle, heif_image_handle_release);
  heif_item_id id;
  // Takes the first Exif item only; a count other than 1 returns nothing.
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1) return {};
  Bytes item(heif_image_handle_get_metadata_size(handle, id));
  if (item.size() < 4 || heif_image_handle_get_metadata(handle, id, item.data()).code != heif_error_Ok) return {};
  // The item opens with a 4-byte big-endian count of bytes to skip before the TIFF data. The check
  // below keeps that skip inside the item.
  const size_t skipped = bigEndian32(item.data());
  if (skipped > item.size() - 4) return {};
  return Bytes(item.begin() + std::ptrdiff_t(4 + skipped), item.end());
}

}  // namespace

std::vector<uint8_t> exifBlockOf(const std::vector<uint8_t>& file) {
  switch (pictureFormatOf(file.data(), file.size())) {
    case PictureFormat::Png: return pngExif(file);
    case PictureFormat::Webp: return webpExif(file);
    case PictureFormat::Tiff: return file;
    case PictureFormat::Heif: return heifExif(file);
    // Only files starting FF D8 are walked as JPEG; any other format gives an empty block.
    default: return file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8 ? jpegExif(file) : Bytes{};
  }
}
