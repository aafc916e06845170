# x86_64-w64-mingw32.cmake — building the Windows program on Debian with MinGW-w64's posix thread model
# (g++-mingw-w64-x86-64-posix: the win32 model has no std::thread) and the libraries
# scripts/windows-libraries.sh builds from Debian's sources:
#   scripts/windows-libraries.sh build-windows-libraries
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
#         -DKRADULF6_WINDOWS_PREFIX=$PWD/build-windows-libraries/prefix
# The tests run the result under Wine (wine64), in a prefix inside the build folder: the user's own
# ~/.wine is never created or touched.
# The libraries' prefix: KRADULF6_WINDOWS_PREFIX, or build-windows-libraries/prefix in the source tree.
if(NOT KRADULF6_WINDOWS_PREFIX)
  set(KRADULF6_WINDOWS_PREFIX ${CMAKE_CURRENT_LIST_DIR}/../build-windows-libraries/prefix)
endif()
get_filename_component(KRADULF6_WINDOWS_PREFIX ${KRADULF6_WINDOWS_PREFIX} ABSOLUTE)
set(KRADULF6_WINDOWS_PREFIX ${KRADULF6_WINDOWS_PREFIX} CACHE PATH "Where scripts/windows-libraries.sh installed the libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KRADULF6_WINDOWS_PREFIX)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${KRADULF6_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config finds the cross libraries only, never the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} "${KRADULF6_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# The tools that make sources during the build, and the tests, run under Wine in the build folder's
# prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
# zlib from libz-mingw-w64-dev, linked in (libz.a, not the DLL's import library).
set(ZLIB_USE_STATIC_LIBS ON)
