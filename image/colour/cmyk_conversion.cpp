/*
 * Turns runs of CMYK pixels into blue, green and red bytes. When the picture has a profile that
 * can be used, one Little CMS transform goes straight to the display's colours. Otherwise the inks
 * are multiplied out by a plain formula into sRGB, which is then carried on to the display's
 * profile if that profile is not sRGB. newCmykConversion chooses the route once, convertCmykRun
 * applies it to each run, and freeCmykConversion frees it.
 */
#include "image/colour/cmyk_conversion.h"

#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "image/colour/colour_profiles.h"
#include "image/colour/colour_transform.h"

struct CmykConversion {
  bool inverted = false;
  // Declared before the transforms, so it is destroyed after them.
  std::optional<LcmsSession> session;  // only when the library takes part
  TransformOwner throughProfile;       // the picture's inks to the display's colours
  bool toDisplay = false;              // the plain conversion's sRGB on to the display's colours
  ColourTransform display;
};

namespace {

// Prepares the library's part of the conversion; false when memory is short.
bool prepareLibrary(CmykConversion& conversion, const PictureColour& picture, const DisplayColour& display) {
  LcmsSession& session = conversion.session.emplace();
  if (!session.context()) return false;
  ProfileOwner destination = openDisplayProfile(session, display);
  // When memory is short the sRGB fallback is skipped, so the check below fails the whole
  // conversion.
  if (!session.memoryWasShort() && !(destination && servesDisplay(destination.get()))) {
    reportColourFailure(session, "the display's profile is unusable: sRGB is taken instead");
    destination.reset(cmsCreate_sRGBProfileTHR(session.context()));
  }
  if (!destination) return false;

  if (picture.source == ColourSource::Profile) {
    const ProfileOwner source = openPictureProfile(session, picture);
    if (source && servesPicture(source.get(), cmsSigCmykData))
      conversion.throughProfile.reset(cmsCreateTransformTHR(session.context(), source.get(),
                                                            conversion.inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8,
                                                            destination.get(), TYPE_BGR_8, INTENT_PERCEPTUAL, 0));
    // Only a shortage of memory is fatal here; an unsuitable profile falls back to the plain
    // formula.
    if (session.memoryWasShort()) return false;
    if (conversion.throughProfile) return true;
    reportColourFailure(session, "the picture's profile is no CMYK one that serves: its inks are converted plainly");
  }
  // If the display is already sRGB, the plain formula's output needs no further transform.
  if (describesSrgb(destination.get())) return !session.memoryWasShort();
  const ProfileOwner srgb(cmsCreate_sRGBProfileTHR(session.context()));
  conversion.toDisplay = srgb && prepareColourTransform(conversion.display, session, srgb.get(), destination.get());
  if (session.memoryWasShort()) return false;
  // The conversion still succeeds, leaving the plain sRGB output as it is.
  if (!conversion.toDisplay) reportColourFailure(session, "no conversion from sRGB to the display's profile");
  return true;
}

// round(a · b / 255), exactly: a · b / 255 is never halfway, 255 being odd.
uint8_t scaled(int a, int b) { return uint8_t((a * b + 127) / 255); }

}  // namespace

CmykConversion* newCmykConversion(const PictureColour& picture, bool inverted, const DisplayColour& display) {
  std::unique_ptr<CmykConversion> conversion(new (std::nothrow) CmykConversion);
  if (conversion) {
    conversion->inverted = inverted;
    // If neither side has a profile, the library is never opened and only the plain formula runs.
    const bool plainToSrgb = picture.source != ColourSource::Profile && display.profile.size == 0;
    if (plainToSrgb || prepareLibrary(*conversion, picture, display)) return conversion.release();
  }
  // Reached when either the allocation or prepareLibrary fails.
  std::fprintf(stderr, "colour: memory is short for the CMYK picture's colours\n");
  return nullptr;
}

void convertCmykRun(const CmykConversion& conversion, const uint8_t* cmyk, uint8_t* bgr, int32_t count) {
  if (conversion.throughProfile) {
    cmsDoTransform(conversion.throughProfile.get(), cmyk, bgr, cmsUInt32Number(count));
    return;
  }
  // The paper each ink leaves uncovered.
  const bool inverted = conversion.inverted;
  // Uninverted samples count ink, so 255 − sample is the paper left; inverted samples already
  // count paper.
  const auto paper = [inverted](uint8_t sample) { return inverted ? int{sample} : 255 - sample; };
  uint8_t* pixel = bgr;
  for (int32_t k = 0; k < count; ++k, cmyk += 4, pixel += 3) {
    const int white = paper(cmyk[3]);
    // Blue comes from the third ink's paper and red from the first's: C = 0, M = 0, Y = 255, K = 0
    // gives blue 0, green 255, red 255.
    pixel[0] = scaled(paper(cmyk[2]), white);
    pixel[1] = scaled(paper(cmyk[1]), white);
    pixel[2] = scaled(paper(cmyk[0]), white);
  }
  // Transforms the run's sRGB bytes to the display's colours in place.
  if (conversion.toDisplay) applyColourTransform(conversion.display, bgr, count);
}

void freeCmykConversion(CmykConversion* conversion) { delete conversion; }
