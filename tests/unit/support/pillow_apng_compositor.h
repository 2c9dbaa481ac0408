// The APNG tests' reference animation: Pillow (pillow_apng_canvases.py).
#pragma once

#include <string>

#include "support/reference_animation.h"

enum class PillowComposition {
  Pillow,  // Pillow's own, exact only where no frame blends a partly transparent pixel over
  Rules,   // Pillow's decoding of each frame, composed by the script from the rules
};

// The animation of the APNG at path as Pillow reads it.
ReferenceAnimation composeWithPillow(const std::string& path, PillowComposition composition);
