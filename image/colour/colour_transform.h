// How runs of pixels change colour from one profile to another at the
// perceptual intent: prepared once, then applied to rows or colour tables.
#pragma once

#include <cstdint>

#include "image/colour/lcms_session.h"
#include "image/colour/matrix_shaper_tables.h"

struct ColourTransform {
  enum class Kind : uint8_t {
    MatrixShaper,  // two RGB matrix-shaper profiles: our tables
    Levels,        // a grey profile: each sample through its converted levels
    Library,       // anything else: the library's transform
  };
  Kind kind = Kind::Library;
  MatrixShaperTables tables;    // of MatrixShaper
  uint8_t levels[3][256] = {};  // of Levels, by sample (blue, green, red)
  TransformOwner library;       // of Library
};

// Prepares the conversion from source, an RGB or grey profile, to
// destination, an RGB one.  A grey profile converts a pixel sample by sample,
// which for grey pixels (all three alike) is exactly their level's colour.
// False when the library cannot convert between them (its complaint is the
// session's) or memory is short.
bool prepareColourTransform(ColourTransform& transform, const LcmsSession& session, cmsHPROFILE source,
                            cmsHPROFILE destination);

// Converts count pixels of blue, green, red in place.
void applyColourTransform(const ColourTransform& transform, uint8_t* bgr, int32_t count);
