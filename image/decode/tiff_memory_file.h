// libtiff over a file's bytes in memory.
#pragma once

#include <tiffio.h>

#include <cstdint>

// libtiff's view of the caller's buffer.  The buffer is also handed over as
// the file's mapping, so strips are decoded where they lie instead of being
// copied first; libtiff checks every strip against the mapped size and never
// writes into a mapping.
struct TiffMemoryFile {
  const uint8_t* data;
  uint64_t size;
  uint64_t position;  // may lie past the end, where reads find nothing
};

// TIFFClientOpenExt for reading over the file (options may be null).
TIFF* openTiffInMemory(TiffMemoryFile& file, TIFFOpenOptions* options);
