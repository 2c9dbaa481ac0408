# Read by libjxl's configure (scripts/build-library puts this folder first on
# its module path) instead of its own, which asks for brotli's encoder too:
# libjxl's decoder, all that is built of it, needs brotli's decoder alone.
find_path(BROTLI_INCLUDE_DIR brotli/decode.h REQUIRED)
foreach(name brotlicommon brotlidec)
  find_library(${name}_LIBRARY ${name} REQUIRED)
  add_library(${name}-static INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name}-static INTERFACE ${BROTLI_INCLUDE_DIR})
  target_link_libraries(${name}-static INTERFACE ${${name}_LIBRARY})
endforeach()
set(Brotli_FOUND TRUE)
