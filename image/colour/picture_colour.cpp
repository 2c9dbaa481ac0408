/*
 * Copies an ICC profile's bytes into a block from the allocation door, so the profile outlives the
 * loader's buffer.
 */
#include "image/colour/picture_colour.h"

#include <cstring>

bool copyIccProfile(IccProfile& profile, const uint8_t* bytes, size_t size) {
  // Reset first, so empty input or a failed allocation leaves no bytes and size 0.
  profile = IccProfile{};
  if (size == 0) return true;
  profile.bytes.reset(static_cast<uint8_t*>(allocateBlock(size)));
  if (!profile.bytes) return false;
  std::memcpy(profile.bytes.get(), bytes, size);
  profile.size = size;
  return true;
}
