# Native (Linux) build: unit tests, tools, benchmarks and fuzz targets.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

if(VEMLO_FUZZ)
  # Every tests/fuzz/NAME_fuzz.cpp is one libFuzzer target.
  file(GLOB fuzz_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
  foreach(source ${fuzz_sources})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE vemlo_core -fsanitize=fuzzer)
  endforeach()
  return()
endif()

# Every tests/unit/NAME_test.cpp is one test program; each test case is a CTest test.
file(GLOB unit_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/unit/*_test.cpp)
file(GLOB unit_helpers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/unit/support/*.cpp)
add_executable(unit_tests ${unit_sources} ${unit_helpers})
target_include_directories(unit_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/unit)
target_link_libraries(unit_tests PRIVATE vemlo_core GTest::gtest_main)
# giflib: the reference decoder of the GIF tests and benchmark, never linked into the product.
find_package(GIF REQUIRED)
target_link_libraries(unit_tests PRIVATE GIF::GIF)
# libpng: the reference reader and the writer of the PNG tests, never linked into the product.
find_package(PNG REQUIRED)
target_link_libraries(unit_tests PRIVATE PNG::PNG)
target_compile_definitions(unit_tests PRIVATE VEMLO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# Tests start the tools as VEMLO_TOOLS_EMULATOR VEMLO_TOOLS_DIR/NAME: a
# cross-built tool runs through the same emulator as the tests.  The second
# variable goes through ENVIRONMENT_MODIFICATION because gtest_discover_tests
# splits a list-valued ENVIRONMENT into separate properties.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " tools_emulator)
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60 PROPERTIES
  ENVIRONMENT "VEMLO_TOOLS_DIR=${PROJECT_BINARY_DIR}/tools"
  ENVIRONMENT_MODIFICATION "VEMLO_TOOLS_EMULATOR=set:${tools_emulator}")

# Every tools/NAME/ folder with a CMakeLists.txt is one tool, built into build/native/tools/.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
file(GLOB tool_lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/*/CMakeLists.txt)
foreach(list_file ${tool_lists})
  get_filename_component(tool_dir ${list_file} DIRECTORY)
  get_filename_component(tool_name ${tool_dir} NAME)
  add_subdirectory(${tool_dir} ${PROJECT_BINARY_DIR}/tools/${tool_name}-build)
endforeach()
unset(CMAKE_RUNTIME_OUTPUT_DIRECTORY)

if(NOT VEMLO_SANITIZE)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    file(GLOB bench_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/bench/*_bench.cpp)
    foreach(source ${bench_sources})
      get_filename_component(name ${source} NAME_WE)
      add_executable(${name} EXCLUDE_FROM_ALL ${source})
      target_link_libraries(${name} PRIVATE vemlo_core benchmark::benchmark)
    endforeach()
    if(TARGET gif_bench)
      target_link_libraries(gif_bench PRIVATE GIF::GIF)
    endif()
    # libpng: decodePng's peer in the image benchmark, never linked into the product.
    if(TARGET png_webp_bench)
      target_link_libraries(png_webp_bench PRIVATE PNG::PNG)
    endif()
    # OpenCV's findContours, the shape benchmark's peer; only scripts/bench-shapes installs it.
    find_package(OpenCV QUIET COMPONENTS core imgproc)
    if(OpenCV_FOUND AND TARGET shape_bench)
      target_link_libraries(shape_bench PRIVATE ${OpenCV_LIBS})
      target_compile_definitions(shape_bench PRIVATE VEMLO_WITH_OPENCV)
    endif()
  endif()
endif()
