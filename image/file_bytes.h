// A whole file in memory, for the decoders that read from a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/allocation.h"

using FileBytes = std::unique_ptr<uint8_t, BlockRelease>;

// The bytes of the file at path, and their number in size; nothing when the
// file cannot be opened, measured or read into memory.
FileBytes readFileBytes(const char* path, size_t& size);
