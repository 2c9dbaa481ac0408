// Which decoder reads a file, told from its first bytes alone: a file's name
// says nothing about what it holds.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PictureFormat { Png, Webp, Gif, Heif, Jxl, Tiff, Bmp, Ico, Other };

// How many leading bytes pictureFormatOf needs to tell every format apart.
constexpr size_t kFormatSignatureBytes = 16;

// The format whose signature starts data[0, size); Other for anything else
// (JPEG among them: its library is handed every file no signature claims).
PictureFormat pictureFormatOf(const uint8_t* data, size_t size);
