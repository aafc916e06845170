# FindSDL2.cmake — SDL2's headers through its pkg-config file, as a package like any other, so that
# -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON hides them.  The program loads the library itself (sdl/), so it
# takes only the headers and their flags: sets SDL2_FOUND, SDL2_INCLUDE_DIRS and SDL2_CFLAGS_OTHER, none
# of them cached, so that a configure that hides SDL2 after one that found it finds none.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(PC_SDL2 QUIET sdl2)
endif()
set(SDL2_INCLUDE_DIRS ${PC_SDL2_INCLUDE_DIRS})
set(SDL2_CFLAGS_OTHER ${PC_SDL2_CFLAGS_OTHER})
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(SDL2 REQUIRED_VARS SDL2_INCLUDE_DIRS VERSION_VAR PC_SDL2_VERSION)
