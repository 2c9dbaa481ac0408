// The colours of the display a window is on, as Windows names its profile.
#pragma once

#include <windows.h>

#include "image/colour/picture_colour.h"

// The display's colours for the monitor the window is on: the ICC profile
// GetICMProfileW names for the window's device context, or sRGB (no profile)
// when it names none or the file cannot be read.  The profile is read and
// checked only when its path changes; the result stays valid until then.
const DisplayColour& displayColourOf(HWND window);
