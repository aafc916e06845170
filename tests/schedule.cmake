# schedule.cmake — read by ctest after the discovered tests: what the end-to-end tests need, so that
# `ctest -j N` on two cores or on many neither starves them nor overloads the machine, and so that
# the longest start first on a clean clone, which has no timings of earlier runs yet (a COST is the
# rough number of seconds of the sanitizer build on an idle machine).
#   PROCESSORS  what a test keeps busy besides itself: an X server, a terminal drawing with Mesa's
#               software renderer, ffmpeg, the program's own start-up workers.
#   LABELS      e2e (runs the real binary), x11 (an Xvfb of its own), tmux, ffmpeg; `ctest -L x11`
#               runs those.
# Nothing is shared between the tests (each has its own display, tmux socket and directory), so none
# needs a RESOURCE_LOCK.
function(kradulf6_schedule pattern)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROCESSORS;COST" "LABELS")
  foreach(test IN LISTS kradulf6_tests_TESTS)
    if(test MATCHES "${pattern}")
      if(arg_PROCESSORS)
        set_tests_properties("${test}" PROPERTIES PROCESSORS ${arg_PROCESSORS})
      endif()
      if(arg_COST)
        set_tests_properties("${test}" PROPERTIES COST ${arg_COST})
      endif()
      if(arg_LABELS)
        set_tests_properties("${test}" PROPERTIES LABELS "${arg_LABELS}")
      endif()
    endif()
  endforeach()
endfunction()

kradulf6_schedule("RealTerminalShow" PROCESSORS 2 LABELS e2e x11 COST 15)
kradulf6_schedule("^[A-Za-z]+/Window|^Window" PROCESSORS 2 LABELS e2e x11 COST 10)
kradulf6_schedule("^[A-Za-z]+/ExitWay|^Terminal\\.|TerminationSignal|ColourModeInTmux|PaletteReset|SignalTrial" LABELS e2e tmux COST 10)
kradulf6_schedule("^Capture\\." PROCESSORS 2 LABELS e2e ffmpeg COST 15)
kradulf6_schedule("^RecorderFiles\\.|^Recorder\\.|^CommandLine\\.|^TextureFiles\\." LABELS e2e)
kradulf6_schedule("^SlowTerminal\\." LABELS e2e COST 20)
# Three shows side by side for 45 s of wall time, whatever the build.
kradulf6_schedule("^SlowTerminal\\.LostOrLate" COST 50)
kradulf6_schedule("^FullRun\\." LABELS e2e COST 60)
kradulf6_schedule("^MusicMix\\.|^DocsPictures\\.PicturesCommand" COST 75)
kradulf6_schedule("^SceneRecording\\.|^RecordedShow\\." COST 35)
kradulf6_schedule("^DocsPictures\\.WebPage" LABELS e2e web COST 35)
kradulf6_schedule("^StartedAtAMoment\\." LABELS e2e COST 20)
