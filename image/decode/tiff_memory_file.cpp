/*
 * Lets libtiff read a TIFF from a caller's buffer through client callbacks that all share one
 * TiffMemoryFile and its position: reads copy from the position onward, seeks move it, writes
 * always fail, and the whole buffer is offered as the file's mapping.
 */
#include "image/decode/tiff_memory_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

tmsize_t readFile(thandle_t handle, void* buffer, tmsize_t count) {
  auto* file = static_cast<TiffMemoryFile*>(handle);
  // A non-positive count, or a position at or past the end, reads nothing and returns 0.
  if (count <= 0 || file->position >= file->size) return 0;
  const uint64_t taken = std::min<uint64_t>(uint64_t(count), file->size - file->position);
  std::memcpy(buffer, file->data + file->position, size_t(taken));
  file->position += taken;
  return tmsize_t(taken);
}

tmsize_t refuseWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t seekFile(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<TiffMemoryFile*>(handle);
  const uint64_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0;
  uint64_t target = 0;
  // An unknown whence, a sum past 64 bits or a target above INT64_MAX returns -1 and leaves the
  // position unchanged.
  if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) ||
      __builtin_add_overflow(base, offset, &target) || target > uint64_t(INT64_MAX))
    return toff_t(-1);
  file->position = target;
  return target;
}

int closeFile(thandle_t) { return 0; }

toff_t fileSize(thandle_t handle) { return static_cast<TiffMemoryFile*>(handle)->size; }

int mapFile(thandle_t handle, void** base, toff_t* size) {
  auto* file = static_cast<TiffMemoryFile*>(handle);
  *base = const_cast<uint8_t*>(file->data);
  *size = file->size;
  return 1;
}

void unmapFile(thandle_t, void*, toff_t) {}

}  // namespace

// The callbacks keep file's address, so file must outlive the returned TIFF.
TIFF* openTiffInMemory(TiffMemoryFile& file, TIFFOpenOptions* options) {
  return TIFFClientOpenExt("TIFF", "r", &file, readFile, refuseWrite, seekFile, closeFile, fileSize, mapFile, unmapFile,
                           options);
}
