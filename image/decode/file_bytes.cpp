#include "image/decode/file_bytes.h"

FileBytes readStreamBytes(std::FILE* file, size_t& size) {
  size = 0;
  FileBytes bytes;
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  // ftell gives -1 for a size it cannot state (over 2 GiB with a 32-bit long).
  if (length >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
    bytes.reset(static_cast<uint8_t*>(allocateBlock(static_cast<size_t>(length))));
    if (bytes) size = std::fread(bytes.get(), 1, static_cast<size_t>(length), file);
  }
  return bytes;
}

FileBytes readFileBytes(const char* path, size_t& size) {
  size = 0;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return nullptr;
  FileBytes bytes = readStreamBytes(file, size);
  std::fclose(file);
  return bytes;
}
