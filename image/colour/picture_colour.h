// What a picture's file says of its colours, and what the display's profile
// says of the screen's: the records a loader and the window system fill and
// convertColours (colour_conversion.h) reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/allocation.h"

// The bytes of an ICC profile, held through the allocation door; size 0 when
// there is none.
struct IccProfile {
  std::unique_ptr<uint8_t, BlockRelease> bytes;
  size_t size = 0;
};

// Copies bytes[0, size) into profile.  False, with profile left empty, when
// memory is short.  A loader copies what its library found (and may free).
bool copyIccProfile(IccProfile& profile, const uint8_t* bytes, size_t size);

// A point of the CIE 1931 xy chromaticity diagram.
struct Chromaticity {
  double x, y;
};

struct Chromaticities {
  Chromaticity red, green, blue, white;
};

// ITU-T H.273 code points: those of HEIF's and AVIF's nclx colour box (the
// matrix and range it also gives are the library's, which makes RGB with
// them).  JPEG XL's colour encoding shares the numbers: its primaries 1
// (sRGB) and 9 (BT.2100) with the D65 white are codes 1 and 9, its P3 (11) is
// code 12 with D65 and 11 with the DCI white; any other white or its custom
// primaries go as chromaticities.  Its transfer functions are the codes
// themselves; its plain gamma g (encoded = linear ^ g) goes as gamma 1 / g.
struct CodedColour {
  static constexpr uint16_t kUnspecified = 2;  // taken as sRGB's
  uint16_t primaries = kUnspecified;           // colour_primaries
  uint16_t transfer = kUnspecified;            // transfer_characteristics
  bool hasChromaticities = false;              // in place of primaries
  Chromaticities chromaticities{};
  double gamma = 0;  // when above 0, in place of transfer: linear = encoded ^ gamma
};

enum class ColourSource : uint8_t {
  Untagged,  // the file says nothing: taken as sRGB
  Srgb,      // sRGB by name (PNG's sRGB chunk)
  Profile,   // an embedded ICC profile
  Coded,     // code points
};

struct PictureColour {
  ColourSource source = ColourSource::Untagged;
  IccProfile profile;  // of Profile
  CodedColour coded;   // of Coded
};

// The display's colours: its ICC profile, empty meaning sRGB.  Make it with
// displayColourFrom (colour_conversion.h), which leaves an sRGB profile out,
// so that pictures in sRGB cost nothing.
struct DisplayColour {
  IccProfile profile;
};
