// Pillow (Debian's /usr/bin/python3 with python3-pil) as the reference reader
// of the BMP and icon tests: many files are read in one run of the
// interpreter, each into red, green, blue, alpha rows.
#pragma once

#include <string>
#include <vector>

#include "support/rgba_pictures.h"

struct PillowReading {
  RgbaPicture picture;  // empty when Pillow refused the file
  std::string error;    // its reason
};

enum class PillowCuts { Refused, RowsKept };

// Pillow's reading of each file, in order.  With RowsKept, a file cut short
// gives the rows Pillow decoded and the rest zero.
std::vector<PillowReading> readWithPillow(const std::vector<std::string>& paths, PillowCuts cuts = PillowCuts::Refused);
