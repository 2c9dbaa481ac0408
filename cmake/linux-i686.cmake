# Builds 32-bit x86 Linux programs with Debian's g++-multilib, so the core runs
# with a 32-bit size_t as in the i686 release build.  The kernel here cannot run
# them, so CTest and test discovery run them through qemu-i386.  Libraries are
# found only under CMAKE_FIND_ROOT_PATH (scripts/build names the cached ones),
# never the 64-bit ones of the host.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
# Debian's gcc links PIE programs: libjpeg-turbo's SIMD code must be built
# position independent too, or the link leaves text relocations.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
