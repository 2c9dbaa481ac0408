/*
 * Makes ICC profiles and test pictures with Little CMS, and runs the reference converters (Pillow
 * through a Python script, and transicc), writing their inputs into a ScratchDir and reading back
 * red, green and blue bytes. Each profile builder makes a Little CMS profile and hands it to
 * savedProfile, which serialises and closes it. The picture and sample generators draw noise from
 * nextNoise with a fixed seed for each call, so every call yields the same bytes.
 * expectSamplesNear compares any of these outputs byte by byte.
 */
#include "support/colour_files.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "image/allocation.h"
#include "support/rgba_pictures.h"
#include "support/scratch_dir.h"
#include "support/tool_runner.h"

namespace {

Bytes savedProfile(cmsHPROFILE profile) {
  // The first call only measures the size and the second writes into the sized buffer; a null
  // profile or a failed measure leaves bytes empty, which the expectation reports.
  cmsUInt32Number size = 0;
  Bytes bytes;
  if (profile && cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.resize(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
  }
  cmsCloseProfile(profile);
  EXPECT_FALSE(bytes.empty()) << "Little CMS wrote no profile";
  return bytes;
}

cmsToneCurve* curveOfGamma(double gamma) {
  if (gamma > 0) return cmsBuildGamma(nullptr, gamma);
  // Parametric type 4 with sRGB's constants: (aX + b) to the power 2.4 from the 0.04045 threshold
  // up, and X / 12.92 below it.
  const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  return cmsBuildParametricToneCurve(nullptr, 4, srgb);
}

cmsHPROFILE newMatrixShaper(const Chromaticities& c, const double (&gammas)[3]) {
  cmsToneCurve* curves[3] = {curveOfGamma(gammas[0]), curveOfGamma(gammas[1]), curveOfGamma(gammas[2])};
  const cmsCIExyY white{c.white.x, c.white.y, 1};
  const cmsCIExyYTRIPLE primaries{{c.red.x, c.red.y, 1}, {c.green.x, c.green.y, 1}, {c.blue.x, c.blue.y, 1}};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  for (cmsToneCurve* curve : curves) cmsFreeToneCurve(curve);
  return profile;
}

int sampleThrough(const cmsUInt16Number in[], cmsUInt16Number out[], void* transform) {
  // Runs one grid node's 16-bit values through the transform; returning TRUE lets
  // cmsStageSampleCLut16bit go on to the next node.
  cmsDoTransform(static_cast<cmsHTRANSFORM>(transform), in, out, 1);
  return TRUE;
}

// A pipeline of a 17-point table sampled from the transform, between the
// identity curves a version 4 profile's tables need around them.
cmsPipeline* sampledPipeline(cmsHTRANSFORM transform) {
  cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
  // 17 points on each of 3 inputs make 4913 nodes, and each is filled by one sampleThrough call.
  cmsStage* table = cmsStageAllocCLut16bit(nullptr, 17, 3, 3, nullptr);
  cmsStageSampleCLut16bit(table, sampleThrough, transform, 0);
  cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsPipelineInsertStage(pipeline, cmsAT_END, table);
  cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  // The transform is deleted here once sampling is done, so each caller passes a fresh one and
  // must not use it afterwards.
  cmsDeleteTransform(transform);
  return pipeline;
}

uint32_t nextNoise(uint32_t& state) {
  // A linear congruential step on 32 bits that wraps by unsigned overflow; only the top byte (0 to
  // 255) is returned, because the low bits of such a step repeat with short periods.
  state = state * 1664525u + 1013904223u;
  return state >> 24;
}

}  // namespace

const Chromaticities kSrgbChromaticities{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}};
const Chromaticities kP3Chromaticities{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.3127, 0.3290}};

Bytes installedProfile(const std::string& name) {
  const Bytes bytes = readFile("/usr/share/color/icc/" + name);
  // An empty result from readFile is taken to mean the file is missing.
  EXPECT_FALSE(bytes.empty()) << name << " is missing: scripts/setup installs it";
  return bytes;
}

Bytes matrixShaperProfile(const Chromaticities& chromaticities, const double (&gammas)[3]) {
  return savedProfile(newMatrixShaper(chromaticities, gammas));
}

Bytes greyProfile(double gamma) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  const Bytes bytes = savedProfile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
  cmsFreeToneCurve(curve);
  return bytes;
}

Bytes tableProfile() {
  // sRGB's primaries, with sRGB's curve on red and green (gamma 0) and gamma 1.8 on blue.
  cmsHPROFILE colours = newMatrixShaper(kSrgbChromaticities, {0, 0, 1.8});
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsPipeline* toLab =
      sampledPipeline(cmsCreateTransform(colours, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0));
  cmsPipeline* fromLab =
      sampledPipeline(cmsCreateTransform(lab, TYPE_Lab_16, colours, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0));
  cmsCloseProfile(colours);
  cmsCloseProfile(lab);

  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 4.3);
  cmsSetDeviceClass(profile, cmsSigDisplayClass);
  cmsSetColorSpace(profile, cmsSigRgbData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsWriteTag(profile, cmsSigAToB0Tag, toLab);
  cmsWriteTag(profile, cmsSigBToA0Tag, fromLab);
  cmsPipelineFree(toLab);
  cmsPipelineFree(fromLab);
  return savedProfile(profile);
}

PictureColour pictureWithProfile(const Bytes& profile) {
  PictureColour picture;
  picture.source = ColourSource::Profile;
  // A failure of copyIccProfile is only recorded; the picture is still returned with source
  // Profile.
  EXPECT_TRUE(copyIccProfile(picture.profile, profile.data(), profile.size()));
  return picture;
}

DisplayColour displayWithProfile(const Bytes& profile) {
  DisplayColour display;
  EXPECT_TRUE(copyIccProfile(display.profile, profile.data(), profile.size()));
  return display;
}

ImagePtr colourGridPicture(bool alpha) {
  constexpr int32_t kWidth = 256, kGridRows = 128, kNoiseRows = 16;
  ImagePtr image(newPicture(kWidth, kGridRows + kNoiseRows, 24, alpha));
  uint32_t noise = 7;
  // Spreads 32 levels over 0 to 255, rounding to nearest: k 1 gives 8, k 16 gives 132 and k 31
  // gives 255.
  const auto level = [](int32_t k) { return uint8_t((k * 255 + 15) / 31); };
  for (int32_t y = 0; y < image->height; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      uint8_t* pixel = image->rows[y] + 3 * x;
      const int32_t i = y * kWidth + x;  // blue, green, red: the grid's last, middle and first coordinate
      // The three 5-bit fields of i give blue, green and red, and 128 rows of 256 pixels cover all
      // 32768 combinations once; for example, x 33 on row 0 is blue 8, green 8, red 0. Below the
      // grid every sample is noise.
      for (int s = 0; s < 3; ++s) pixel[s] = y < kGridRows ? level(i >> (5 * s) & 31) : uint8_t(nextNoise(noise));
      // The alpha noise covers the grid rows too, drawn from the same stream as the noise rows'
      // colour samples.
      if (alpha) alphaRow(image.get(), y)[x] = uint8_t(nextNoise(noise));
    }
  }
  return image;
}

ImagePtr greyRampPicture() {
  ImagePtr image(newPicture(256, 4, 8, false));
  // A grey palette whose entry v is (v, v, v); each pixel's index equals its column, so every
  // column shows one level.
  for (int v = 0; v < 256; ++v) image->colours[v] = {uint8_t(v), uint8_t(v), uint8_t(v), 0};
  for (int32_t y = 0; y < image->height; ++y)
    for (int32_t x = 0; x < 256; ++x) image->rows[y][x] = uint8_t(x);
  return image;
}

Bytes rgbSamples(const RasterImage& image) {
  const RgbaPicture rgba = rgbaOf(image);
  Bytes rgb;
  for (size_t i = 0; i < rgba.pixels.size(); i += 4)
    rgb.insert(rgb.end(), rgba.pixels.begin() + i, rgba.pixels.begin() + i + 3);
  return rgb;
}

Bytes cmykSamples() {
  Bytes samples;
  uint32_t noise = 11;
  for (int32_t i = 0; i < kCmykWidth * kCmykHeight; ++i)
    for (int s = 0; s < 4; ++s)
      samples.push_back(i < 8 * 8 * 8 * 8 ? uint8_t((i >> (3 * s) & 7) * 255 / 7) : uint8_t(nextNoise(noise)));
  return samples;
}

std::vector<Bytes> convertWithPillow(const std::vector<PillowColourJob>& jobs) {
  ScratchDir dir;
  std::string command = "/usr/bin/python3 '" VEMLO_SOURCE_DIR "/tests/unit/support/pillow_colour.py'";
  const auto profilePath = [&dir](const Bytes& profile, const std::string& name, const char* none) {
    // An empty profile passes the script a keyword instead of a path: "plain" for a CMYK source,
    // otherwise "sRGB".
    if (profile.empty()) return std::string(none);
    writeFile(dir.file(name), profile);
    return dir.file(name);
  };
  for (size_t i = 0; i < jobs.size(); ++i) {
    const PillowColourJob& job = jobs[i];
    const std::string samples = dir.file("job" + std::to_string(i));
    writeFile(samples, job.samples);
    // Each job adds six arguments (mode, width, height, samples path, source and destination),
    // with paths in single quotes; all jobs go into a single run.
    command += " " + job.mode + " " + std::to_string(job.width) + " " + std::to_string(job.height) + " '" + samples +
               "' '" +
               profilePath(job.source, "source" + std::to_string(i) + ".icc", job.mode == "CMYK" ? "plain" : "sRGB") +
               "' '" + profilePath(job.destination, "destination" + std::to_string(i) + ".icc", "sRGB") + "'";
  }
  run(command);
  std::vector<Bytes> converted;
  // The script's result for job i is read from its samples file's name with ".rgb" added.
  for (size_t i = 0; i < jobs.size(); ++i) converted.push_back(readFile(dir.file("job" + std::to_string(i)) + ".rgb"));
  return converted;
}

Bytes convertWithTransicc(const std::string& mode, const Bytes& samples, const Bytes& source,
                          const Bytes& destination) {
  ScratchDir dir;
  const auto profilePath = [&dir](const Bytes& profile, const std::string& name) {
    if (profile.empty()) return std::string("*sRGB");
    writeFile(dir.file(name), profile);
    return dir.file(name);
  };
  const size_t channels = mode == "CMYK" ? 4 : mode == "L" ? 1 : 3;
  // CMYK goes in percent of ink, the rest in 0..255.
  const double scale = channels == 4 ? 100.0 / 255 : 1;
  std::string input;
  for (size_t i = 0; i < samples.size(); ++i)
    input += std::to_string(samples[i] * scale) + ((i + 1) % channels ? " " : "\n");
  writeFile(dir.file("in"), Bytes(input.begin(), input.end()));
  run("transicc -t0 -n -s -i '" + profilePath(source, "source.icc") + "' -o '" +
      profilePath(destination, "destination.icc") + "' <'" + dir.file("in") + "' >'" + dir.file("out") + "'");
  // One line of three numbers per pixel (transicc repeats the last at the end).
  const Bytes output = readFile(dir.file("out"));
  std::istringstream lines(std::string(output.begin(), output.end()));
  Bytes rgb;
  double value = 0;
  // Reading stops at three values per input pixel, so transicc's repeated last line is dropped;
  // each value is clamped to 0 to 255 and then rounded, so 254.6 gives 255 and -2.1 gives 0.
  while (rgb.size() < samples.size() / channels * 3 && lines >> value)
    rgb.push_back(uint8_t(std::lround(std::clamp(value, 0.0, 255.0))));
  EXPECT_EQ(rgb.size(), samples.size() / channels * 3) << "transicc's output";
  return rgb;
}

void expectSamplesNear(const Bytes& ours, const Bytes& reference, int tolerance, const std::string& what) {
  // On a size mismatch ASSERT returns from this function before any sample is read.
  ASSERT_EQ(ours.size(), reference.size()) << what;
  int largest = 0;
  size_t first = ours.size();
  for (size_t i = 0; i < ours.size(); ++i) {
    // The bytes promote to int, so the difference is signed before abs.
    const int difference = std::abs(ours[i] - reference[i]);
    largest = std::max(largest, difference);
    if (difference > tolerance && first == ours.size()) first = i;
  }
  if (first == ours.size()) return;
  // Rounds down to the pixel's first sample: index 7 gives pixel 2, which starts at sample 6.
  const size_t pixel = first / 3 * 3;
  ADD_FAILURE() << what << ": pixel " << pixel / 3 << " is " << int(ours[pixel]) << "," << int(ours[pixel + 1]) << ","
                << int(ours[pixel + 2]) << ", the reference's " << int(reference[pixel]) << ","
                << int(reference[pixel + 1]) << "," << int(reference[pixel + 2]) << "; largest difference " << largest
                << ", tolerance " << tolerance;
}
