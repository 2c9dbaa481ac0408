/*
 * Picks one of three ways to convert BGR pixels and then applies it. Two RGB matrix-shaper
 * profiles get this program's own tables. A grey source has the library's transform sampled once
 * into per-channel level tables, after which the transform is dropped. Anything else keeps the
 * library's transform. applyColourTransform dispatches on the kind that prepareColourTransform
 * set.
 */
#include "image/colour/colour_transform.h"

#include "image/colour/colour_profiles.h"

namespace {

bool bothMatrixShaperRgb(cmsHPROFILE source, cmsHPROFILE destination) {
  return cmsGetColorSpace(source) == cmsSigRgbData && cmsGetColorSpace(destination) == cmsSigRgbData &&
         convertsByMatrixShaper(source, ProfileUse::Input) && convertsByMatrixShaper(destination, ProfileUse::Output);
}

}  // namespace

bool prepareColourTransform(ColourTransform& transform, const LcmsSession& session, cmsHPROFILE source,
                            cmsHPROFILE destination) {
  // When the tables cannot be made, the library's transform is tried instead. A memory shortage
  // during preparation still fails the whole.
  if (bothMatrixShaperRgb(source, destination) && prepareMatrixShaperTables(transform.tables, source, destination)) {
    transform.kind = ColourTransform::Kind::MatrixShaper;
    return !session.memoryWasShort();
  }
  const bool grey = cmsGetColorSpace(source) == cmsSigGrayData;
  // A grey source is read one sample per pixel, while the output is always three.
  transform.library.reset(cmsCreateTransformTHR(session.context(), source, grey ? TYPE_GRAY_8 : TYPE_BGR_8, destination,
                                                TYPE_BGR_8, INTENT_PERCEPTUAL, 0));
  if (!transform.library || session.memoryWasShort()) return false;
  transform.kind = ColourTransform::Kind::Library;
  if (!grey) return true;

  // 256 levels are all a grey profile can be asked.
  uint8_t levels[256], colours[256 * 3];
  for (int v = 0; v < 256; ++v) levels[v] = uint8_t(v);
  // For example, level 128 lands in colours[384..386] as its blue, green and red.
  cmsDoTransform(transform.library.get(), levels, colours, 256);
  for (int v = 0; v < 256; ++v)
    for (int s = 0; s < 3; ++s) transform.levels[s][v] = colours[3 * v + s];
  // The level tables now answer everything a grey profile can.
  transform.library.reset();
  transform.kind = ColourTransform::Kind::Levels;
  return true;
}

void applyColourTransform(const ColourTransform& transform, uint8_t* bgr, int32_t count) {
  switch (transform.kind) {
    case ColourTransform::Kind::MatrixShaper: applyMatrixShaperTables(transform.tables, bgr, count); return;
    case ColourTransform::Kind::Levels:
      for (int32_t k = 0; k < count; ++k, bgr += 3)
        for (int s = 0; s < 3; ++s) bgr[s] = transform.levels[s][bgr[s]];
      return;
    case ColourTransform::Kind::Library:
      // The library reads a whole pixel before it writes it: in place is safe.
      cmsDoTransform(transform.library.get(), bgr, bgr, cmsUInt32Number(count));
      return;
  }
}
