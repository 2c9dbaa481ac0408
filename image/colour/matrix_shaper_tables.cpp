#include "image/colour/matrix_shaper_tables.h"

#include <lcms2_plugin.h>

#include <algorithm>
#include <cmath>

#include "image/colour/colour_profiles.h"

namespace {

// Linear light 1 is 2^16 in the sums.  Near black a curve of a pure gamma
// (Adobe RGB's) is so steep that a coarser step moves an 8-bit sample by
// several: 2^-16 moves it by 2 at most there, and by less than half a step
// wherever a curve starts straight, as sRGB's does.  The tables stay within
// the second-level cache; a photograph's neighbouring pixels mostly meet in
// the first.
constexpr double kLinearOne = 1 << 16;
constexpr int kFieldBits = 21;
constexpr uint64_t kFieldMask = (uint64_t{1} << kFieldBits) - 1;
// The weights of a row of the combined matrix add up to about 3 between the
// widest colour spaces and sRGB; beyond 8 the pair is no real one and the
// library converts.  This keeps the fields and the tables small.
constexpr double kLargestRowWeight = 8;

// The profile's channel (red, green, blue) of sample s of a pixel (blue, green, red).
int channelOf(int sample) { return 2 - sample; }

// RGB to XYZ: the colorants as columns.
bool readMatrix(cmsHPROFILE profile, cmsMAT3& matrix) {
  for (int c = 0; c < 3; ++c) {
    const auto* colorant = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, kColorantTags[c]));
    if (!colorant) return false;
    matrix.v[0].n[c] = colorant->X;
    matrix.v[1].n[c] = colorant->Y;
    matrix.v[2].n[c] = colorant->Z;
  }
  return true;
}

// The curves by sample (blue, green, red), or false when one is unreadable or
// its black is above zero: the library compensates black points at the
// perceptual intent of version 4 profiles, which with zero black on both
// sides changes nothing, as these tables assume.
bool readCurves(cmsHPROFILE profile, const cmsToneCurve* (&curves)[3]) {
  for (int s = 0; s < 3; ++s) {
    curves[s] = static_cast<const cmsToneCurve*>(cmsReadTag(profile, kCurveTags[channelOf(s)]));
    if (!curves[s]) return false;
    const float black = cmsEvalToneCurveFloat(curves[s], 0);
    if (!(black >= 0 && black < 0.5f / 65535)) return false;
  }
  return true;
}

// The combined matrix from the source's linear RGB to the destination's,
// or false when the destination's cannot be inverted or a row weighs too much.
bool combinedMatrix(cmsHPROFILE source, cmsHPROFILE destination, cmsMAT3& combined) {
  cmsMAT3 fromSource, toDestination, fromDestination;
  if (!readMatrix(source, fromSource) || !readMatrix(destination, fromDestination) ||
      !_cmsMAT3inverse(&fromDestination, &toDestination))
    return false;
  _cmsMAT3per(&combined, &toDestination, &fromSource);
  for (const cmsVEC3& row : combined.v) {
    const double weight = std::fabs(row.n[0]) + std::fabs(row.n[1]) + std::fabs(row.n[2]);
    if (!(weight <= kLargestRowWeight)) return false;  // also when it is no number
  }
  return true;
}

// Fills the table of one output sample: its sum (offset by low) → the 8-bit
// value whose light is nearest, found from the curve itself rather than its
// inverse: value c from where the curve passes c − ½ up to where it passes
// c + ½.  False when the curve falls somewhere, so has no such inverse.
bool fillEncoding(uint8_t* table, int32_t size, int32_t low, const cmsToneCurve* curve) {
  int32_t start = 0;
  double previous = 0;
  for (int c = 0; c < 256; ++c) {
    int32_t end = size;
    if (c < 255) {
      const double light = cmsEvalToneCurveFloat(curve, float((c + 0.5) / 255));
      if (!(light >= previous)) return false;  // also when it is no number
      previous = light;
      end = int32_t(std::clamp(std::ceil(light * kLinearOne) - low, double(start), double(size)));
    }
    std::fill(table + start, table + end, uint8_t(c));
    start = end;
  }
  return true;
}

}  // namespace

bool prepareMatrixShaperTables(MatrixShaperTables& tables, cmsHPROFILE source, cmsHPROFILE destination) {
  cmsMAT3 combined;
  const cmsToneCurve* sourceCurves[3];
  const cmsToneCurve* destinationCurves[3];
  if (!combinedMatrix(source, destination, combined) || !readCurves(source, sourceCurves) ||
      !readCurves(destination, destinationCurves))
    return false;

  // share[o][i][v]: input sample i at value v, its part of output sample o.
  int32_t share[3][3][256];
  int32_t low[3] = {}, high[3] = {};
  for (int i = 0; i < 3; ++i) {
    for (int v = 0; v < 256; ++v) {
      const double linear = std::clamp(double(cmsEvalToneCurveFloat(sourceCurves[i], float(v / 255.0))), 0.0, 1.0);
      for (int o = 0; o < 3; ++o)
        share[o][i][v] = int32_t(std::lround(combined.v[channelOf(o)].n[channelOf(i)] * linear * kLinearOne));
    }
    for (int o = 0; o < 3; ++o) {
      low[o] += *std::min_element(share[o][i], share[o][i] + 256);
      high[o] += *std::max_element(share[o][i], share[o][i] + 256);
    }
  }
  // The offsets ride on the blue sample's shares.  The bound on row weights
  // keeps every field's sums below 2^20, so no field carries into the next.
  for (int v = 0; v < 256; ++v) {
    for (int i = 0; i < 3; ++i) {
      int64_t word = 0;
      for (int o = 0; o < 3; ++o)
        word += int64_t{share[o][i][v] - (i == 0 ? low[o] : 0)} * (int64_t{1} << (kFieldBits * o));
      tables.shares[i][v] = uint64_t(word);
    }
  }

  const int32_t sizes[3] = {high[0] - low[0] + 1, high[1] - low[1] + 1, high[2] - low[2] + 1};
  tables.encodings.reset(static_cast<uint8_t*>(allocateBlock(size_t(sizes[0]) + sizes[1] + sizes[2])));
  if (!tables.encodings) return false;
  uint8_t* table = tables.encodings.get();
  for (int o = 0; o < 3; ++o) {
    if (!fillEncoding(table, sizes[o], low[o], destinationCurves[o])) return false;
    tables.encode[o] = table;
    table += sizes[o];
  }
  return true;
}

void applyMatrixShaperTables(const MatrixShaperTables& tables, uint8_t* bgr, int32_t count) {
  const uint8_t* blue = tables.encode[0];
  const uint8_t* green = tables.encode[1];
  const uint8_t* red = tables.encode[2];
  for (int32_t k = 0; k < count; ++k, bgr += 3) {
    const uint64_t sum = tables.shares[0][bgr[0]] + tables.shares[1][bgr[1]] + tables.shares[2][bgr[2]];
    bgr[0] = blue[sum & kFieldMask];
    bgr[1] = green[sum >> kFieldBits & kFieldMask];
    bgr[2] = red[sum >> (2 * kFieldBits)];
  }
}
