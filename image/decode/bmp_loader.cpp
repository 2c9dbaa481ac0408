#include "image/decode/bmp_loader.h"

#include <cstdio>

#include "image/decode/dib_reader.h"
#include "image/decode/little_endian.h"

namespace {

constexpr size_t kFileHeaderBytes = 14;

}  // namespace

RasterImage* decodeBmp(const uint8_t* data, size_t size) {
  if (size < kFileHeaderBytes) {
    std::fprintf(stderr, "BMP: file header cut short\n");
    return nullptr;
  }
  DibLayout layout;
  if (!readDibLayout(data + kFileHeaderBytes, size - kFileHeaderBytes, "BMP", layout)) return nullptr;
  // The file header says where the pixels start.  Writers that left it zero
  // or pointed it at the end of the header meant them after the colour table.
  const uint32_t offset = readLittle32(data + 10);
  const size_t pixelsAt = offset >= kFileHeaderBytes + layout.tableAt ? offset : kFileHeaderBytes + layout.tableEnd;
  const size_t available = pixelsAt < size ? size - pixelsAt : 0;
  return decodeDibPixels(layout, data + (size - available), available, DibOutput::Native, "BMP");
}
