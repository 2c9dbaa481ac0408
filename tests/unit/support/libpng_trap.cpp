/*
 * An error stores its message in the LibpngTrap and longjmps to its resume.
 */
#include "support/libpng_trap.h"

void trapLibpngError(png_structp png, png_const_charp message) {
  auto* trap = static_cast<LibpngTrap*>(png_get_error_ptr(png));
  trap->message = message;
  std::longjmp(trap->resume, 1);
}

void ignoreLibpngWarning(png_structp, png_const_charp) {}
