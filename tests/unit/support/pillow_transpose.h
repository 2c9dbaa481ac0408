// Pillow's ImageOps.exif_transpose as the reference of the orientation tests:
// pictures handed to tests/unit/support/pillow_exif_transpose.py in files of
// "WIDTH HEIGHT\n" and red, green, blue, alpha rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/rgba_pictures.h"
#include "support/scratch_dir.h"

std::vector<uint8_t> rgbaFile(const RgbaPicture& picture);
// Empty when the file holds no such picture.
RgbaPicture pictureOfFile(const std::vector<uint8_t>& bytes);

// Each picture as Pillow stands it upright for every orientation: element
// [i][n - 1] is picture i with orientation n.  One run of the interpreter.
std::vector<std::vector<RgbaPicture>> pillowTransposed(const ScratchDir& dir, const std::vector<RgbaPicture>& pictures);

// Where two pictures part, or empty when they are the same.
std::string difference(const RgbaPicture& ours, const RgbaPicture& reference);
