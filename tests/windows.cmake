# windows.cmake — the portable part of the test suite in the Windows build (included by
# CMakeLists.txt), run under Wine: ctest starts kradulf6_tests.exe through the cross-compiling emulator
# (cmake/wine-run.sh) and discovers its tests the same way.  GoogleTest is compiled from Debian's source
# (the googletest package).  Left out, with the reason:
#   - what starts the program or another program (process.h, tmux, Xvfb, ffmpeg, the tools): POSIX
#     shells and processes; the Windows program itself is run end to end by windows_e2e.sh;
#   - what reads or writes PNG files, or holds the software x87 against MPFR: neither libpng nor MPFR is
#     built for Windows here (the soft functions are the same code in every build, checked on Linux);
#   - the terminal's tests and the layering test, which reads the terminal's folder: no terminal there;
#   - what needs POSIX calls of its own: environment seams set with setenv (the sound card's and the
#     audio device's tests), mkdtemp (the texture files'), Linux's CPU affinity calls (the worker
#     pool's size).
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
set(posix_only "_e2e_test|docs_pictures|packaging|recorder_png_writer|terminal_|platform_console_hooks|\
scenes_recorder|scenes_shade_test|engine3d_render|startup_titles|texgen_golden|build_layers|soft_oracle|fpu_soft_functions|\
fpu_soft_program|fpu_soft_random|fpu_soft_support|music_mix|music_audio|music_card|music_module|texgen_files|\
texgen_workers_affinity|tools_|test_processes_posix")
list(FILTER sources EXCLUDE REGEX "/[a-z0-9_]*(${posix_only})[a-z0-9_]*\\.cpp$")
add_executable(kradulf6_tests ${sources})
target_link_libraries(kradulf6_tests PRIVATE core gtest ZLIB::ZLIB)
target_compile_definitions(kradulf6_tests PRIVATE
  KRADULF6_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  KRADULF6_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
  KRADULF6_RANDOM_SHARE=10
  _USE_MATH_DEFINES)  # M_PI, which MinGW gives strict C++ only when asked
# One Wine server for the build's prefix while its tests come and go: a server that exits as the last test
# program ends can fail the next one to start, in a hundredth of a second and without a word.  It ends by
# itself a minute after the last.  Its output goes nowhere, or ctest would wait for the server to close
# the test's; status 2 says one runs already.
add_test(NAME WineServer.Started
         COMMAND sh -c "/usr/lib/wine/wineserver64 -p60 </dev/null >/dev/null 2>&1 || [ $? -eq 2 ]")
set_tests_properties(WineServer.Started PROPERTIES ENVIRONMENT WINEPREFIX=${PROJECT_BINARY_DIR}/wine
                     FIXTURES_SETUP wineserver LABELS wine)
gtest_discover_tests(kradulf6_tests DISCOVERY_TIMEOUT 120
                     PROPERTIES TIMEOUT 600 LABELS wine FIXTURES_REQUIRED wineserver)
# The Windows program itself, run under Wine as a user would (windows_e2e.sh).
add_test(NAME WindowsProgram.EndToEnd COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows_e2e.sh ${PROJECT_BINARY_DIR})
set_tests_properties(WindowsProgram.EndToEnd PROPERTIES LABELS "wine;e2e" TIMEOUT 300 FIXTURES_REQUIRED wineserver)
# Its live sound through Wine's PulseAudio driver against its own recording (windows_sound_test.sh): 40 s
# of the window in real time, with an X server and a sound server of its own.
add_test(NAME WindowsProgram.LiveSoundIsTheRecordings
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows_sound_test.sh ${PROJECT_BINARY_DIR})
set_tests_properties(WindowsProgram.LiveSoundIsTheRecordings PROPERTIES LABELS "wine;e2e;x11;sound" TIMEOUT 240
                     SKIP_RETURN_CODE 77 PROCESSORS 2 COST 50)
