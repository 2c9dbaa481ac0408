// libpng's error and warning handlers for the tests that read or write with
// it: an error jumps back to the caller's setjmp on `resume` with its
// message kept; warnings say nothing a test checks, so they are dropped.
// Native only, like libpng in the tests.
#pragma once

#include <png.h>

#include <csetjmp>
#include <string>

struct LibpngTrap {
  std::jmp_buf resume;
  std::string message;
};

// Both take the LibpngTrap as libpng's error pointer.
void trapLibpngError(png_structp png, png_const_charp message);
void ignoreLibpngWarning(png_structp png, png_const_charp message);
