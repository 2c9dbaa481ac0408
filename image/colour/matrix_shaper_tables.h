// The fast way between two RGB matrix-shaper profiles for 8-bit samples,
// the profiles of almost every photograph and display.  The library's own
// 8-bit path takes about 7 ns a pixel here, a 24-megapixel photo longer than
// decoding it; these tables take 1.25, and come nearer its floating point.
//
// Each output sample's linear light is a sum of one share from each input
// sample: the input's curve times one weight of the combined matrix.  The
// three shares of an input value are packed into one 64-bit word, a field
// each, offset so that no sum goes below zero: a pixel is three lookups and
// two additions, then one lookup per output sample from its field to its
// encoded value.
#pragma once

#include <cstdint>
#include <memory>

#include "image/allocation.h"
#include "image/colour/lcms_session.h"

struct MatrixShaperTables {
  uint64_t shares[3][256];                           // by input sample (blue, green, red) and its value
  std::unique_ptr<uint8_t, BlockRelease> encodings;  // the three tables below, in one block
  const uint8_t* encode[3];                          // by output sample: its field's value → the sample
};

// Fills tables for source → destination, both RGB profiles the library
// converts by matrix and curves (convertsByMatrixShaper).  False when these
// tables cannot stand for the library's conversion (a black point above zero,
// which the library would compensate, or a matrix beyond any real pair of
// colour spaces') or memory is short: the library converts then.
bool prepareMatrixShaperTables(MatrixShaperTables& tables, cmsHPROFILE source, cmsHPROFILE destination);

// Converts count pixels of blue, green, red in place.
void applyMatrixShaperTables(const MatrixShaperTables& tables, uint8_t* bgr, int32_t count);
