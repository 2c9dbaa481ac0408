/*
 * Runs a loader while standard error is captured and returns the image, owned by ImagePtr,
 * together with the text written during the call; capturing starts before the call so that the
 * loader's own messages are caught.
 */
#include "support/captured_decode.h"

#include <gtest/gtest.h>

#include <utility>

CapturedDecode decodeCapturing(BytesDecoder decode, const std::vector<uint8_t>& file) {
  testing::internal::CaptureStderr();
  ImagePtr image(decode(file.data(), file.size()));
  return {std::move(image), testing::internal::GetCapturedStderr()};
}

CapturedDecode decodeCapturing(MetadataDecoder decode, const std::vector<uint8_t>& file, PictureMetadata* metadata) {
  testing::internal::CaptureStderr();
  ImagePtr image(decode(file.data(), file.size(), metadata));
  return {std::move(image), testing::internal::GetCapturedStderr()};
}
