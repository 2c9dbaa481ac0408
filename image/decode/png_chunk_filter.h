// A PNG file as libspng is given it: without the chunks that serve only to be
// counted, text and suggested palettes, which the viewer never shows.  The
// library refuses a picture after a thousand of them, however small they are
// (and its count limit cannot be raised), keeps them all in memory, and
// refuses some it could pass over (an empty text chunk).  Unless asked for
// them, the orientation (eXIf) and the colour profile (iCCP, which the library
// inflates) are left out too.
#pragma once

#include <spng.h>

#include <cstddef>
#include <cstdint>

struct PngChunkFilter {
  const uint8_t* data;
  size_t size;
  size_t at;                // the next byte to pass on or over
  size_t passLeft;          // bytes of the signature or the current chunk still to pass on
  bool firstChunkPassed;    // the header's place: whatever stands there goes to the library
  bool keepsMetadata;       // eXIf and iCCP go to the library
};

// Makes png read data[0, size) through filter, which must outlive its reading.
// The first chunk always goes to the library, which refuses anything but the
// header there; a chunk cut by the end of the data goes as far as it lasts.
void readThroughFilter(spng_ctx* png, PngChunkFilter& filter, const uint8_t* data, size_t size, bool keepMetadata);
