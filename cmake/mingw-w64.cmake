# The Windows tree: the folders without Qt, cross-built with MinGW-w64 and tested under wine.
#
#   cmake -S . -B build-windows -G Ninja --toolchain cmake/mingw-w64.cmake
#   xvfb-run -a sh -c 'ctest --test-dir build-windows; WINEPREFIX=$PWD/build-windows/wine wineserver -k'
#
# The posix thread model gives std::thread and std::mutex. Everything links statically (the C and
# C++ runtimes, winpthreads), so a program runs from its build folder with no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# Windows 10 is the oldest system the program runs on.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE)
# Every test program runs under wine, in a prefix of the tree's own (scripts/wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
set(VEXO_WINDOWS_NATIVE_ONLY ON CACHE BOOL "Build only the folders without Qt (the Windows tree)" FORCE)
