# aarch64-linux-gnu.cmake — cross-building for 64-bit ARM with Debian's cross compiler and multiarch
# libraries (scripts/setup.sh --tests installs both):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# The result runs here under qemu-user (qemu-aarch64-static build-arm64/kradulf6), and CMake's test
# discovery and ctest run it the same way.  No -L /usr/aarch64-linux-gnu: that prefix gives the cross
# compiler's own C library loader, while the arm64 libraries the program links come from multiarch and
# bring multiarch's C library; the two glibc builds mixed in one process hang in pthread_create.  Without
# a prefix everything, the loader included, is multiarch's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Debian's multiarch layout: the arm64 libraries sit in /usr/lib/aarch64-linux-gnu beside the host's, so
# the search stays in /usr and only the library architecture tells the two apart.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static)
