# Runs PROGRAM with ARGS (a ;-list) and no display named: it must stop at once with status 1 and
# one line starting with PREFIX that says it needs a display and how to run under a virtual X
# server, instead of running unseen.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER ${PROGRAM}
          ${ARGS}
  RESULT_VARIABLE result OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr TIMEOUT 30)
if(NOT result EQUAL 1)
  message(FATAL_ERROR "${PROGRAM} without a display exited with ${result}:\n${stdout}${stderr}")
endif()
if(NOT stderr MATCHES "^${PREFIX}[^\n]*needs a display[^\n]*xvfb-run[^\n]*\n$")
  message(FATAL_ERROR "not one line saying that a display is needed and how to run without one:\n${stderr}")
endif()
