// libFuzzer target for hostile ICC profiles: the bytes as a picture's profile
// (of a 24-bit picture or a grey one), as the display's (beside a picture
// tagged Display P3 by code, and as the window system hands it over), or as a
// CMYK picture's.  No crash, leak or undefined behaviour; a
// picture either converted, its record well formed, or exactly as stored;
// nothing left allocated through the door.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "image/allocation.h"
#include "image/colour/cmyk_conversion.h"
#include "image/colour/colour_conversion.h"
#include "record_check.h"

// Blocks a hostile profile claims above 64 MiB come back as nothing, as on a
// machine short of memory, rather than ending the run.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64"; }

namespace {

constexpr int32_t kWidth = 7, kHeight = 3;

RasterImageOwner colourPicture() {
  RasterImageOwner image(newPicture(kWidth, kHeight, 24, false));
  require(image != nullptr);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < 3 * kWidth; ++x) image->rows[y][x] = uint8_t(x * 37 + y * 91);
  return image;
}

RasterImageOwner greyPicture() {
  RasterImageOwner image(newPicture(kWidth, kHeight, 8, false));
  require(image != nullptr);
  for (int v = 0; v < 256; ++v) image->colours[v] = {uint8_t(v), uint8_t(v), uint8_t(v), 0};
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) image->rows[y][x] = uint8_t(x * 40 + y);
  return image;
}

std::vector<uint8_t> samplesOf(const RasterImage& image) {
  std::vector<uint8_t> samples(reinterpret_cast<const uint8_t*>(image.colours),
                               reinterpret_cast<const uint8_t*>(image.colours + 256));
  for (int32_t y = 0; y < image.height; ++y)
    samples.insert(samples.end(), image.rows[y],
                   image.rows[y] + rowStride(image.header.biWidth, image.header.biBitCount));
  return samples;
}

// Converts a fresh picture and checks what came of it.
void convert(RasterImageOwner (*make)(), const PictureColour& picture, const DisplayColour& display) {
  RasterImageOwner image = make();
  const std::vector<uint8_t> stored = samplesOf(*image);
  const int32_t bitCount = image->header.biBitCount;
  if (convertColours(image.get(), picture, display)) {
    requireWellFormed(*image, image->header.biBitCount);
    require(image->header.biBitCount == bitCount || (bitCount == 8 && image->header.biBitCount == 24));
  } else {
    require(image->header.biBitCount == bitCount && samplesOf(*image) == stored);
  }
}

// Adobe's inverted inks when the profile's size is an odd number of words.
void convertInks(const PictureColour& picture) {
  CmykConversion* conversion = newCmykConversion(picture, picture.profile.size / 4 % 2 == 1, {});
  if (!conversion) return;
  uint8_t inks[4 * kWidth], bgr[3 * kWidth];
  for (int i = 0; i < 4 * kWidth; ++i) inks[i] = uint8_t(i * 29);
  convertCmykRun(*conversion, inks, bgr, kWidth);
  freeCmykConversion(conversion);
}

}  // namespace

// The part the bytes play is the last byte of the profile's creator field
// (offset 83), which the library reads but never acts on: one part per input
// keeps the fuzzer fast, the library's transforms of tables taking long to make.
enum Part { kPictures, kGreyPicture, kDisplay, kInks };
constexpr size_t kPartByte = 83;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t blocks = liveBlockCount();
  {
    PictureColour picture;
    picture.source = ColourSource::Profile;
    require(copyIccProfile(picture.profile, data, size));
    switch (size > kPartByte ? data[kPartByte] % 4 : kPictures) {
      case kPictures: convert(colourPicture, picture, {}); break;
      case kGreyPicture: convert(greyPicture, picture, {}); break;
      case kDisplay: {
        DisplayColour display;
        require(copyIccProfile(display.profile, data, size));
        PictureColour displayP3;
        displayP3.source = ColourSource::Coded;
        displayP3.coded.primaries = 12;
        convert(colourPicture, displayP3, display);
        convert(greyPicture, {}, displayColourFrom(data, size));
        break;
      }
      case kInks: convertInks(picture); break;
    }
  }
  require(liveBlockCount() == blocks);
  return 0;
}
