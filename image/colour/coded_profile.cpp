#include "image/colour/coded_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr Chromaticity kD65{0.3127, 0.3290};
constexpr Chromaticity kIlluminantC{0.310, 0.316};
constexpr Chromaticity kDciWhite{0.314, 0.351};
constexpr Chromaticities kSrgbPrimaries{{0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}, kD65};
constexpr Chromaticities kBt601Primaries{{0.630, 0.340}, {0.310, 0.595}, {0.155, 0.070}, kD65};
constexpr Chromaticity kP3Red{0.680, 0.320}, kP3Green{0.265, 0.690}, kP3Blue{0.150, 0.060};

struct CodedPrimaries {
  uint16_t code;
  Chromaticities chromaticities;
};

// H.273 colour_primaries with chromaticities a display can show (not 10,
// CIE XYZ itself).
constexpr CodedPrimaries kPrimaries[] = {
    {1, kSrgbPrimaries},                                                  // BT.709, sRGB
    {4, {{0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}, kIlluminantC}},        // BT.470 System M
    {5, {{0.64, 0.33}, {0.29, 0.60}, {0.15, 0.06}, kD65}},                // BT.601 625 lines
    {6, kBt601Primaries},                                                 // BT.601 525 lines
    {7, kBt601Primaries},                                                 // SMPTE 240M
    {8, {{0.681, 0.319}, {0.243, 0.692}, {0.145, 0.049}, kIlluminantC}},  // generic film
    {9, {{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, kD65}},          // BT.2020, BT.2100
    {11, {kP3Red, kP3Green, kP3Blue, kDciWhite}},                         // DCI-P3
    {12, {kP3Red, kP3Green, kP3Blue, kD65}},                              // Display P3
    {22, {{0.630, 0.340}, {0.295, 0.605}, {0.155, 0.077}, kD65}},         // EBU Tech 3213-E
};

// The library's parametric curve of type 4: linear = (a·v + b)^g from v = d
// up, c·v below.
struct Parametric {
  cmsFloat64Number g, a, b, c, d;
};

constexpr Parametric kSrgbCurve{2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
// The inverse of BT.709's camera curve, as ICC profiles of BT.709 have it.
constexpr Parametric kBt709Curve{1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
constexpr Parametric power(double gamma) { return {gamma, 1, 0, 0, 0}; }

enum class Shape : uint8_t { Parametric, Pq, Hlg };

struct CodedTransfer {
  uint16_t code;
  Shape shape;
  Parametric curve;  // of Parametric
};

// H.273 transfer_characteristics (not the logarithmic 9 and 10).  11 and 12
// extend BT.709's below 0 and above 1, where 8-bit samples never are.
const CodedTransfer kTransfers[] = {
    {1, Shape::Parametric, kBt709Curve},
    {4, Shape::Parametric, power(2.2)},
    {5, Shape::Parametric, power(2.8)},
    {6, Shape::Parametric, kBt709Curve},                                               // BT.601
    {7, Shape::Parametric, {1 / 0.45, 1 / 1.1115, 0.1115 / 1.1115, 1 / 4.0, 0.0913}},  // SMPTE 240M
    {8, Shape::Parametric, power(1)},
    {11, Shape::Parametric, kBt709Curve},
    {12, Shape::Parametric, kBt709Curve},
    {13, Shape::Parametric, kSrgbCurve},
    {14, Shape::Parametric, kBt709Curve},  // BT.2020, 10 bits
    {15, Shape::Parametric, kBt709Curve},  // BT.2020, 12 bits
    {16, Shape::Pq, {}},
    // SMPTE ST 428: 52.37 / 48 · v^2.6, clipped at 1 by the library.
    {17, Shape::Parametric, {2.6, std::pow(52.37 / 48, 1 / 2.6), 0, 0, 0}},
    {18, Shape::Hlg, {}},
};

// Light relative to the reference white, 1, into 0..1: as it is up to the
// knee, then compressed smoothly (the slope stays 1 at the knee) toward 1.
double rollOff(double light) {
  constexpr double kKnee = 0.75;
  if (light <= kKnee) return light;
  const double over = light - kKnee;
  return kKnee + (1 - kKnee) * over / (over + 1 - kKnee);
}

constexpr double kReferenceWhiteNits = 203;

// SMPTE ST 2084's EOTF, relative to the reference white.
double pqLight(double v) {
  constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
  constexpr double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
  const double p = std::pow(v, 1 / m2);
  return 10000 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1) / kReferenceWhiteNits;
}

// BT.2100 HLG's inverse OETF, scene light from 0 to 1.
double hlgSceneLight(double v) {
  constexpr double a = 0.17883277, b = 1 - 4 * a;
  const double c = 0.5 - a * std::log(4 * a);
  return v <= 0.5 ? v * v / 3 : (std::exp((v - c) / a) + b) / 12;
}

// HLG relative to its reference white, the 75 % signal.
double hlgLight(double v) {
  constexpr double kSystemGamma = 1.2;
  return std::pow(hlgSceneLight(v) / hlgSceneLight(0.75), kSystemGamma);
}

constexpr int kHdrCurvePoints = 4096;

ToneCurveOwner newHdrCurve(cmsContext context, double (*light)(double)) {
  cmsFloat32Number values[kHdrCurvePoints];
  for (int i = 0; i < kHdrCurvePoints; ++i)
    values[i] = static_cast<cmsFloat32Number>(rollOff(light(double(i) / (kHdrCurvePoints - 1))));
  return ToneCurveOwner(cmsBuildTabulatedToneCurveFloat(context, kHdrCurvePoints, values));
}

// A chromaticity a primary or white may have: numbers within the triangle
// x ≥ 0, y > 0 (the conversion to XYZ divides by y), x + y ≤ 1, or a hair
// beyond its long edge, on which Display P3's red lies, summed in extended
// precision.
bool plausible(Chromaticity c) { return c.x >= 0 && c.y > 0 && c.x + c.y <= 1 + 1e-9; }

bool plausible(const Chromaticities& c) {
  return plausible(c.red) && plausible(c.green) && plausible(c.blue) && plausible(c.white);
}

// The coded primaries, or nothing when unknown.
const Chromaticities* primariesOf(const CodedColour& coded) {
  if (coded.hasChromaticities) return plausible(coded.chromaticities) ? &coded.chromaticities : nullptr;
  if (coded.primaries == CodedColour::kUnspecified) return &kSrgbPrimaries;
  for (const CodedPrimaries& entry : kPrimaries)
    if (entry.code == coded.primaries) return &entry.chromaticities;
  return nullptr;
}

// The coded transfer, or nothing when unknown.
const CodedTransfer* transferOf(const CodedColour& coded) {
  const uint16_t code = coded.transfer == CodedColour::kUnspecified ? 13 : coded.transfer;
  for (const CodedTransfer& entry : kTransfers)
    if (entry.code == code) return &entry;
  return nullptr;
}

// Gammas beyond any encoding's, and anything not a number, are unknown.
bool plausibleGamma(double gamma) { return gamma > 0.1 && gamma < 10; }

ToneCurveOwner newTransferCurve(cmsContext context, const CodedColour& coded, const CodedTransfer& transfer) {
  if (coded.gamma > 0 && plausibleGamma(coded.gamma)) return ToneCurveOwner(cmsBuildGamma(context, coded.gamma));
  if (transfer.shape == Shape::Pq) return newHdrCurve(context, pqLight);
  if (transfer.shape == Shape::Hlg) return newHdrCurve(context, hlgLight);
  const Parametric& p = transfer.curve;
  const cmsFloat64Number parameters[5] = {p.g, p.a, p.b, p.c, p.d};
  return ToneCurveOwner(cmsBuildParametricToneCurve(context, 4, parameters));
}

}  // namespace

bool codedAsSrgb(const CodedColour& coded) {
  return !coded.hasChromaticities && !(coded.gamma > 0) &&
         (coded.primaries == 1 || coded.primaries == CodedColour::kUnspecified) &&
         (coded.transfer == 13 || coded.transfer == CodedColour::kUnspecified);
}

ProfileOwner newCodedProfile(const LcmsSession& session, const CodedColour& coded) {
  const Chromaticities* primaries = primariesOf(coded);
  const CodedTransfer* transfer = transferOf(coded);
  const bool gammaKnown = !(coded.gamma > 0) || plausibleGamma(coded.gamma);
  if (!primaries || !transfer || !gammaKnown)
    std::fprintf(stderr, "colour: unknown colour primaries (%u) or transfer (%u, gamma %g), taken as sRGB's\n",
                 unsigned{coded.primaries}, unsigned{coded.transfer}, coded.gamma);
  if (!primaries) primaries = &kSrgbPrimaries;
  if (!transfer || !gammaKnown) transfer = transferOf(CodedColour{});

  const ToneCurveOwner curve = newTransferCurve(session.context(), coded, *transfer);
  if (!curve) return nullptr;
  cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
  const Chromaticities& c = *primaries;
  const cmsCIExyY white{c.white.x, c.white.y, 1};
  const cmsCIExyYTRIPLE colorants{{c.red.x, c.red.y, 1}, {c.green.x, c.green.y, 1}, {c.blue.x, c.blue.y, 1}};
  return ProfileOwner(cmsCreateRGBProfileTHR(session.context(), &white, &colorants, curves));
}
