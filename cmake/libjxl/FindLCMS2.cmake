# Read by libjxl's configure (scripts/build-library puts this folder first on
# its module path).  Only libjxl's encoder uses a colour management library, and
# Debian's source bundles none: the decoder alone is built, without one.
add_library(lcms2 INTERFACE IMPORTED GLOBAL)
set(LCMS2_FOUND TRUE)
