// Pillow (Debian's /usr/bin/python3 with python3-pil) as the reference reader
// of the BMP and icon tests: many files are read in one run of the
// interpreter, each into red, green, blue, alpha rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/rgba_pictures.h"

struct PillowReading {
  RgbaPicture picture;  // empty when Pillow refused the file
  std::string error;    // its reason
};

enum class PillowCuts { Refused, RowsKept, Upright };

// Pillow's reading of each file, in order.  With RowsKept, a file cut short
// gives the rows Pillow decoded and the rest zero.  Upright: whole files
// stood upright by their EXIF orientation (ImageOps.exif_transpose).
std::vector<PillowReading> readWithPillow(const std::vector<std::string>& paths, PillowCuts cuts = PillowCuts::Refused);

// Pillow's reading of each file's bytes, written under the extension.
std::vector<PillowReading> readBytesWithPillow(const std::vector<std::vector<uint8_t>>& files,
                                               const std::string& extension);

// Each case checked by expect against Pillow's reading of its file, or of the
// reference Pillow reads in its place when it has one: one run for all.
template <typename Case, typename Expect>
void expectEachAgainstPillow(const std::vector<Case>& cases, const std::string& extension, Expect expect) {
  std::vector<std::vector<uint8_t>> files;
  for (const Case& c : cases) files.push_back(c.reference.empty() ? c.file : c.reference);
  const std::vector<PillowReading> readings = readBytesWithPillow(files, extension);
  for (size_t i = 0; i < cases.size(); ++i) expect(cases[i], readings[i]);
}
