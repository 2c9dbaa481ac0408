# The decoders' libraries and Little CMS: natively Debian's, in a cross build
# the static ones scripts/build-library put under CMAKE_FIND_ROOT_PATH.  The
# INTERFACE target vemlo_decoder_libraries carries their include folders, the
# definitions their headers need in a static Windows build and the libraries
# in the order a static link needs, each before those it uses.
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
add_library(vemlo_decoder_libraries INTERFACE)

foreach(header spng.h webp/decode.h libheif/heif.h libde265/de265.h dav1d/dav1d.h jxl/decode.h tiffio.h lcms2.h)
  string(MAKE_C_IDENTIFIER ${header} name)
  find_path(VEMLO_${name}_DIR ${header} REQUIRED)
  target_include_directories(vemlo_decoder_libraries INTERFACE ${VEMLO_${name}_DIR})
endforeach()

# NAME/OTHER: found as NAME, else as OTHER.  libjxl's decoder is a library of
# its own only as scripts/build-library builds it; Debian's is within libjxl.
foreach(names heif de265 dav1d jxl_threads jxl_dec/jxl hwy brotlidec brotlicommon tiff spng webpdemux webp zstd lzma lcms2)
  string(REPLACE "/" ";" names ${names})
  list(GET names 0 name)
  find_library(VEMLO_${name}_LIBRARY NAMES ${names} REQUIRED)
  target_link_libraries(vemlo_decoder_libraries INTERFACE ${VEMLO_${name}_LIBRARY})
endforeach()
target_link_libraries(vemlo_decoder_libraries INTERFACE JPEG::JPEG ZLIB::ZLIB Threads::Threads)
# lcms2.h marks parameters register, which C++17 no longer has, unless told not to.
target_compile_definitions(vemlo_decoder_libraries INTERFACE CMS_NO_REGISTER_KEYWORD)

if(WIN32)
  # Without these the headers declare the static libraries' functions
  # dllimport (libheif's and libde265's only for MSVC).  lcms2.h needs none:
  # only CMS_DLL, left undefined, would make its functions imported.
  target_compile_definitions(vemlo_decoder_libraries INTERFACE
    SPNG_STATIC JXL_STATIC_DEFINE JXL_THREADS_STATIC_DEFINE LIBHEIF_STATIC_BUILD LIBDE265_STATIC_BUILD)
endif()
