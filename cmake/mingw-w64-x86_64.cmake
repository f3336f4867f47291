# Cross build for 64-bit Windows with the mingw-w64 compilers (the POSIX thread model, so that
# the C++ library's threads and mutexes exist). Programs are linked statically: they run under
# Wine without the compiler's DLLs on the path. CMake runs the built programs (test discovery,
# the data compilers) through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VNT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VNT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VNT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VNT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VNT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
