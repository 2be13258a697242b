# The web build's toolchain: emscripten's own CMake platform, found through em-config so that
# `cmake --toolchain cmake/EmscriptenToolchain.cmake` works without emcmake.
find_program(KILN_EM_CONFIG em-config REQUIRED)
execute_process(COMMAND ${KILN_EM_CONFIG} EMSCRIPTEN_ROOT OUTPUT_VARIABLE KILN_EMSCRIPTEN_ROOT
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
include(${KILN_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
