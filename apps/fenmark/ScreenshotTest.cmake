# Runs fenmark under a virtual X server for a few frames with Start clicked, and checks that it ends
# in the main scene, shades the sea with its Kiln graph and writes an upright 640 x 360 PNG of it:
# sky at the top, sea at the bottom. Then checks that a sea graph that cannot be read is reported
# and the game plays on.
file(REMOVE ${OUTPUT} ${AUTH_FILE})
# An authority file of our own: xvfb-run then makes no temporary folder whose clean-up can fail.
execute_process(
  COMMAND ${XVFB_RUN} -a -f ${AUTH_FILE} -s "-screen 0 800x600x24" ${FENMARK} --width 640 --height 360
          --frames 4 --click start --screenshot ${OUTPUT} --stats
  RESULT_VARIABLE result OUTPUT_VARIABLE stdout TIMEOUT 120)
message("${stdout}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "fenmark exited with ${result}")
endif()
if(NOT stdout MATCHES "scene: main\n")
  message(FATAL_ERROR "the click on Start did not lead to the main scene")
endif()
if(NOT stdout MATCHES "sea ripples: [^\n]*sea.kiln\n")
  message(FATAL_ERROR "the sea is not shaded with the ripples of its graph")
endif()
if(NOT EXISTS ${OUTPUT})
  message(FATAL_ERROR "no screenshot at ${OUTPUT}")
endif()
# The PNG signature, then the IHDR chunk: width and height as big-endian 32-bit numbers.
file(READ ${OUTPUT} header LIMIT 24 HEX)
string(SUBSTRING "${header}" 0 16 signature)
string(SUBSTRING "${header}" 32 16 size)
if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT size STREQUAL "0000028000000168")
  message(FATAL_ERROR "not a 640 x 360 PNG: ${header}")
endif()

if(OIIOTOOL)
  # Mean red, green and blue of a band of rows, the top row of the file being y = 0.
  function(band_mean y out)
    execute_process(COMMAND ${OIIOTOOL} ${OUTPUT} --cut 640x20+0+${y} --printstats OUTPUT_VARIABLE stats
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT stats MATCHES "Stats Avg: ([0-9.]+) ([0-9.]+) ([0-9.]+)")
      message(FATAL_ERROR "cannot read the screenshot's colours: ${stats}")
    endif()
    set(${out} ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} PARENT_SCOPE)
  endfunction()
  band_mean(0 top)
  band_mean(340 bottom)
  list(GET top 0 top_r)
  list(GET top 2 top_b)
  list(GET bottom 2 bottom_b)
  if(NOT top_b GREATER bottom_b OR NOT top_b GREATER top_r)
    message(FATAL_ERROR "no blue sky above a darker sea: top ${top}, bottom ${bottom}")
  endif()
endif()

set(missing ${CMAKE_CURRENT_BINARY_DIR}/no-such-sea.kiln)
execute_process(
  COMMAND ${XVFB_RUN} -a -f ${AUTH_FILE} -s "-screen 0 800x600x24" ${FENMARK} --width 320 --height 180
          --frames 2 --click start --sea ${missing} --stats
  RESULT_VARIABLE result OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr TIMEOUT 120)
if(NOT result EQUAL 0 OR NOT stdout MATCHES "scene: main\nsea ripples: computed\n")
  message(FATAL_ERROR "with an unreadable sea graph fenmark exited with ${result}:\n${stdout}${stderr}")
endif()
if(NOT stderr MATCHES "error: [^\n]*no-such-sea.kiln")
  message(FATAL_ERROR "the unreadable sea graph was not reported: ${stderr}")
endif()
