// Profiles for colours given by code points (HEIF's and AVIF's nclx box,
// JPEG XL's colour encoding): the primaries and white point, and the transfer
// as a tone curve, made into an RGB matrix-shaper profile.
#pragma once

#include "image/colour/lcms_session.h"
#include "image/colour/picture_colour.h"

// True when the codes say sRGB, or say nothing: no profile is needed.
bool codedAsSrgb(const CodedColour& coded);

// A matrix-shaper profile of the coded colours.  Primaries or a transfer it
// does not know (and chromaticities or a gamma out of range) are taken as
// sRGB's, with one line on stderr.  Nothing when memory is short.
//
// HDR transfers are brought into the display's range simply, by their tone
// curve alone: PQ light is taken relative to HDR video's reference white
// (203 cd/m², BT.2408), HLG light relative to its 75 % level with the system
// gamma 1.2 on each channel.  Up to 0.75 of that white light stays as it is;
// above, one smooth curve compresses it toward 1 (the reference white lands
// at 0.875), so that highlights up to about 1000 cd/m² keep some detail
// instead of clipping.
ProfileOwner newCodedProfile(const LcmsSession& session, const CodedColour& coded);
