# Shared by both MinGW-w64 toolchain files; VEMLO_MINGW_TRIPLE names the target.
# The posix thread model: GoogleTest needs std::mutex.
set(CMAKE_C_COMPILER ${VEMLO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEMLO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VEMLO_MINGW_TRIPLE}-windres)
# Libraries are found only under the MinGW-w64 folder and CMAKE_FIND_ROOT_PATH
# (scripts/build names the cached ones), never the host's.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${VEMLO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No MinGW runtime DLLs beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
