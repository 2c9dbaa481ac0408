// The two ends of a conversion, opened in a session, and what they are.
#pragma once

#include "image/colour/lcms_session.h"
#include "image/colour/picture_colour.h"

// The tags of an RGB matrix-shaper's colorants and curves, red, green, blue.
constexpr cmsTagSignature kColorantTags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
constexpr cmsTagSignature kCurveTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};

// The picture's profile: its ICC bytes as the library reads them, its code
// points made into one, or sRGB.  Nothing when the bytes are no profile or
// memory is short (the session says which).
ProfileOwner openPictureProfile(const LcmsSession& session, const PictureColour& picture);

// The display's profile: its ICC bytes, or sRGB when it has none.
ProfileOwner openDisplayProfile(const LcmsSession& session, const DisplayColour& display);

// True when the profile can stand for a picture's samples in the colour
// space: a device's or a colour space's profile of it (not a device link, an
// abstract or a named colour profile) that the library converts from.
bool servesPicture(cmsHPROFILE profile, cmsColorSpaceSignature space);

// True when the profile can stand for a display's colours: an RGB device's or
// colour space's profile that the library converts to.
bool servesDisplay(cmsHPROFILE profile);

enum class ProfileUse : uint8_t { Input, Output };

// True when the library converts from (Input) or to (Output) the profile by
// its matrix and curves at the perceptual intent: an RGB or grey profile with
// no table for that intent and direction.
bool convertsByMatrixShaper(cmsHPROFILE profile, ProfileUse use);

// True when the profile is sRGB as far as 8-bit samples can tell: an RGB
// matrix-shaper (both ways) whose colorants are sRGB's within 0.001 and whose
// curves give every 8-bit level sRGB's within a quarter step.
bool describesSrgb(cmsHPROFILE profile);
