// A whole file in memory, for the decoders that read from a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "image/allocation.h"

using FileBytes = std::unique_ptr<uint8_t, BlockRelease>;

// Every byte of an open stream from its start, and their number in size;
// nothing when it cannot be measured or read into memory.  The caller keeps
// and closes the stream.
FileBytes readStreamBytes(std::FILE* file, size_t& size);

// The same for the file at path; nothing also when it cannot be opened.
FileBytes readFileBytes(const char* path, size_t& size);
