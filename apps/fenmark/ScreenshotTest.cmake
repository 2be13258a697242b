# Checks that fenmark, run headless for a few frames with Start clicked, writes a 640 x 360 PNG.
file(REMOVE ${OUTPUT})
execute_process(
  COMMAND ${XVFB_RUN} -a -s "-screen 0 800x600x24" ${FENMARK} --width 640 --height 360 --frames 4
          --click start --screenshot ${OUTPUT}
  RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "fenmark exited with ${result}")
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
