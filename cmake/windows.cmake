# Windows build (MinGW-w64): the program and the Win32 tests run under Wine.
enable_language(RC)
list(FILTER vemlo_win32_sources EXCLUDE REGEX "/app/main_win32\\.cpp$")
target_sources(vemlo_core PRIVATE ${vemlo_win32_sources})
# windowscodecs and ole32: the system's own codecs, the last resort for a picture.
target_link_libraries(vemlo_core PUBLIC gdi32 user32 shell32 windowscodecs ole32)

file(GLOB resource_scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.rc)
add_executable(vemlo WIN32 ${PROJECT_SOURCE_DIR}/app/main_win32.cpp ${resource_scripts})
target_link_libraries(vemlo PRIVATE vemlo_core)
target_compile_options(vemlo PRIVATE ${vemlo_warnings})

# GoogleTest from Debian's sources, built for the target.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB win32_test_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/win32/*_test_win32.cpp)
file(GLOB win32_test_helpers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/win32/support/*.cpp)
# The test-side GIF and PNG pictures are portable; the Win32 tests make theirs with them too.
# counted_new makes every operator new of the tests refusable, as natively.
list(APPEND win32_test_helpers ${PROJECT_SOURCE_DIR}/tests/unit/support/gif_writer.cpp
     ${PROJECT_SOURCE_DIR}/tests/unit/support/box_gif.cpp
     ${PROJECT_SOURCE_DIR}/tests/unit/support/png_writer.cpp
     ${PROJECT_SOURCE_DIR}/tests/unit/support/rgba_pictures.cpp
     ${PROJECT_SOURCE_DIR}/tests/unit/support/counted_new.cpp)
add_executable(win32_tests ${win32_test_sources} ${win32_test_helpers} ${resource_scripts})
target_include_directories(win32_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/win32 ${PROJECT_SOURCE_DIR}/tests/unit)
target_link_libraries(win32_tests PRIVATE vemlo_core gtest_main)
target_compile_definitions(win32_tests PRIVATE VEMLO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# The end-to-end tests' view of the Win32 side: Z order, foreground and shapes.
add_executable(vemlo-probe ${PROJECT_SOURCE_DIR}/tests/e2e/probe/probe_win32.cpp)

# The launch benchmark's yardstick: the least a program does to show pixels.
add_executable(minimal-window WIN32 ${PROJECT_SOURCE_DIR}/tests/bench/minimal_window_win32.cpp)

# What Windows' own codecs cost as the last resort, at the first use and later.
add_executable(system-codecs-bench ${PROJECT_SOURCE_DIR}/tests/bench/system_codecs_bench_win32.cpp)
target_link_libraries(system-codecs-bench PRIVATE vemlo_core)
