// An RLE8 and RLE4 writer for the BMP tests that uses every code the coding
// has: runs of one value (at 4 bits also of two alternating ones), absolute
// runs of odd and even length with their padding, deltas over stretches of
// index 0 within a row and over whole rows of it, ends of line before a
// row's end and the end of bitmap.  What it writes decodes to the indices it
// was given, so a reader's decode can be checked against the same indices
// stored uncompressed.
#pragma once

#include <cstdint>
#include <vector>

// The coding of width × height indices (y counting from the top, each below
// 16 at 4 bits), bottom-up as the coding stores them.
std::vector<uint8_t> rleEncode(const std::vector<uint8_t>& indices, int32_t width, int32_t height, bool fourBits);
