# FindMPFR.cmake — MPFR through its pkg-config file, as a package like any other, so that
# -DCMAKE_DISABLE_FIND_PACKAGE_MPFR=ON hides it.  Sets MPFR_FOUND and the target PkgConfig::MPFR.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(MPFR QUIET IMPORTED_TARGET mpfr)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MPFR REQUIRED_VARS MPFR_LINK_LIBRARIES VERSION_VAR MPFR_VERSION)
